#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/structurer.h"
#include "definitions/definitions.h"
#include "e2e_support.h"
#include "text/scanner.h"

namespace yarshift {
namespace {

// The held script gives back every line, cursor and selection as it was
// added: lines across the end of a chunk, a line longer than a chunk, and a
// selection whose offsets do not fit its few bytes (made again from the line).
// A cursor is read again from the line's blanks unless it was given elsewhere,
// and a statement beyond the index a line holds is made again too.
TEST(HeldScript, GivesBackWhatItHolds) {
  Definitions defs;
  AddStatementDef(defs, "Show");
  AddStatementDef(defs, "Jump");
  const std::string chunkFill(size_t{1} << 20, 'x');
  std::vector<std::string> lines = {
      "Show, a",
      "",
      "; a comment",
      "  Jump, top",
      "top:",
      "Show, " + chunkFill.substr(0, (size_t{1} << 20) - 40),  // fills the first chunk
      "Show, over the end of the first chunk",
      "Show, " + chunkFill + chunkFill,  // a chunk of its own
      "Jump, after the long line",
      std::string(70000, ' ') + "Show, far in",
      "Show, " + std::string(70000, 'y') + ", a long token's cursor",
      "Show" + std::string(70000, ' ') + ", far after",
  };
  // More statements than a held line can name by index: the last are made
  // again from their lines.
  for (int i = 0; i < 1100; ++i) {
    AddStatementDef(defs, "S" + std::to_string(i));
    lines.push_back("S" + std::to_string(i) + ", one of many");
  }
  HeldScript script;
  std::vector<int> cursors;
  std::vector<LineSelection> selections;
  for (const std::string& line : lines) {
    int cursor = 0;
    while (IsBlank(CharAt(line, cursor))) ++cursor;
    const char first = CharAt(line, cursor);
    const LineSelection selection =
        first == '\0' || first == ';' ? LineSelection{} : SelectLine(defs, line, cursor);
    script.Add(line, cursor, selection);
    cursors.push_back(cursor);
    selections.push_back(selection);
  }
  ASSERT_EQ(script.Count(), lines.size());
  // The line's selection reads its cursor far past the token.
  const LineSelection& far = selections[11];
  ASSERT_GT(far.cursor - far.tokenStart - far.tokenSize, 0xFFFF);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(script.Line(i), lines[i]) << "line " << i;
    EXPECT_EQ(script.Cursor(i), cursors[i]) << "line " << i;
    const LineSelection got = script.Selection(i, defs);
    EXPECT_EQ(got.tokenStart, selections[i].tokenStart) << "line " << i;
    EXPECT_EQ(got.tokenSize, selections[i].tokenSize) << "line " << i;
    EXPECT_EQ(got.cursor, selections[i].cursor) << "line " << i;
    EXPECT_EQ(got.label, selections[i].label) << "line " << i;
    EXPECT_EQ(got.def, selections[i].def) << "line " << i;
  }
  // A cursor that is not where the line's blanks end is kept as given.
  script.Add("  ; inside the blanks", 1, LineSelection{});
  EXPECT_EQ(script.Cursor(lines.size()), 1);
  EXPECT_EQ(script.Cursor(lines.size() - 1), cursors.back());
}

// A script held with its graph built beside it on a thread, in batches,
// has the graph of one built line by line: every line's kind and label,
// the blocks and their edges, the labels and the functions. The script is
// long enough for several batches, with jumps and calls back and forward.
TEST(HeldScript, GraphBuiltOnAThreadIsTheGraphBuiltInLine) {
  const std::string path = (std::filesystem::path(YARSHIFT_SOURCE_DIR) / "tests" / "e2e" /
                            "flow_menu_dispatch" / "Yarshift.dat")
                               .string();
  Definitions defs;
  MessageLog log;
  testing::SystemHost host;
  ASSERT_EQ(LoadDefinitions(host, defs, log, false, path), 0);
  std::string text;
  for (int i = 0; i < 5000; ++i) {
    const std::string n = std::to_string(i);
    text += "top" + n + ":\n; comment " + n + "\nSay, x" + n + "\n\n";
    text += "IfEq, a, " + n + ", Jump, top" + std::to_string(i / 2) + "\n";
    text += i % 7 == 0 ? "Call, sub" + n + "\nsub" + n + ":\nReturn\n" : "Jump, top" + n + "\n";
  }
  auto graphOf = [&](bool threaded) {
    Context ctx{host, defs};
    ctx.input.SetReadAhead(threaded);
    ctx.input.OpenText(text);
    FlowGraphBuilder builder;
    const HeldScript script = HoldScript(ctx, builder);
    EXPECT_GT(script.Count(), size_t{20000});
    return builder.Finish();
  };
  const FlowGraph threaded = graphOf(true);
  const FlowGraph inLine = graphOf(false);
  ASSERT_EQ(threaded.lines.size(), inLine.lines.size());
  for (size_t i = 0; i < inLine.lines.size(); ++i) {
    EXPECT_EQ(threaded.lines[i].kind, inLine.lines[i].kind) << "line " << i;
    EXPECT_EQ(threaded.lines[i].label, inLine.lines[i].label) << "line " << i;
  }
  ASSERT_EQ(threaded.blocks.size(), inLine.blocks.size());
  for (size_t b = 0; b < inLine.blocks.size(); ++b) {
    const FlowBlock& x = threaded.blocks[b];
    const FlowBlock& y = inLine.blocks[b];
    EXPECT_EQ(std::vector<int32_t>(
                  {x.firstLine, x.lastLine, static_cast<int32_t>(x.end), x.target, x.next}),
              std::vector<int32_t>(
                  {y.firstLine, y.lastLine, static_cast<int32_t>(y.end), y.target, y.next}))
        << "block " << b;
  }
  EXPECT_EQ(threaded.labels, inLine.labels);
  EXPECT_EQ(threaded.labelBlock, inLine.labelBlock);
  EXPECT_EQ(threaded.functions, inLine.functions);
  EXPECT_EQ(threaded.hasJumps, inLine.hasJumps);
}

}  // namespace
}  // namespace yarshift
