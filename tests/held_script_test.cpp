#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/structurer.h"
#include "definitions/definitions.h"
#include "text/scanner.h"

namespace yarshift {
namespace {

// The held script gives back every line, cursor and selection as it was
// added: lines across the end of a chunk, a line longer than a chunk, and a
// selection whose offsets do not fit its few bytes (made again from the line).
TEST(HeldScript, GivesBackWhatItHolds) {
  Definitions defs;
  AddStatementDef(defs, "Show");
  AddStatementDef(defs, "Jump");
  const std::string chunkFill(size_t{1} << 20, 'x');
  const std::vector<std::string> lines = {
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
  // The last line's selection reads its cursor far past the token.
  const LineSelection& far = selections.back();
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
}

}  // namespace
}  // namespace yarshift
