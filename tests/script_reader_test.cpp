// The script reader reads a long script ahead on a thread of its own; what
// it gives must be, line by line, what ReadLine and SelectLine give on the
// same file read plainly, whatever falls at a batch's edge.
#include "model/script_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>

#include "definitions/definitions.h"
#include "e2e_support.h"
#include "support/fault_files_host.h"
#include "text/scanner.h"

namespace yarshift {
namespace {

Definitions Statements() {
  Definitions defs;
  for (const char* token : {"Set", "Goto", "If#1x?", "If", "Next"}) AddStatementDef(defs, token);
  return defs;
}

// Lines of every kind the reader meets: statements known and unknown,
// labels, comments, blanks, tabs, a NUL, a lone "\r", "\r\n" ends and
// lines longer than a reader's piece; the last line has no line feed.
std::string MixedScript(int lines) {
  std::mt19937 random(7);
  const char* kinds[] = {"Set, a, 1\n",    "  Goto, L1  \n", "L1:\n",   "If, x, y\r\n",
                         "If, z\n",        "; a comment\n",  "\n",      "\tOdd\tline\n",
                         "Set, a\0b, 2\n", "Set, \r, 3\n",   "   \r\n", "Unknown, 1\n",
                         "Next:, label\n"};
  std::string script;
  for (int n = 0; n < lines; ++n) {
    const size_t kind = random() % (std::size(kinds) + 1);
    if (kind == std::size(kinds)) {
      script += "Set, " + std::string(1000 + random() % 3000, 'v') + "\n";
    } else {
      // The NUL kind holds its NUL: the length comes from the literal.
      script.append(kinds[kind], kind == 8 ? 12 : std::char_traits<char>::length(kinds[kind]));
    }
  }
  return script + "Set, last, 9";
}

void ExpectSameLines(const Definitions& defs, Host& host, const std::string& path) {
  TextReader plain;
  ASSERT_TRUE(plain.Open(host, path));
  ScriptReader reader(defs);
  ASSERT_TRUE(reader.Open(host, path));
  std::string expectedLine;
  std::string line;
  for (int n = 1;; ++n) {
    int expectedCursor = 0;
    int cursor = 0;
    const int expected = ReadLine(expectedLine, plain, expectedCursor);
    ASSERT_EQ(reader.Read(line, cursor), expected) << "line " << n;
    if (expected < 0) break;
    ASSERT_EQ(line, expectedLine) << "line " << n;
    ASSERT_EQ(cursor, expectedCursor) << "line " << n;
    const char first = CharAt(line, cursor);
    if (first == '\0' || first == ';') continue;
    const LineSelection want = SelectLine(defs, expectedLine, expectedCursor);
    const LineSelection& got = reader.selection();
    EXPECT_EQ(got.def, want.def) << "line " << n;
    EXPECT_EQ(got.label, want.label) << "line " << n;
    EXPECT_EQ(got.tokenStart, want.tokenStart) << "line " << n;
    EXPECT_EQ(got.tokenSize, want.tokenSize) << "line " << n;
    EXPECT_EQ(got.cursor, want.cursor) << "line " << n;
  }
  EXPECT_FALSE(reader.ReadFailed());
  // The end stays the end.
  int cursor = 5;
  EXPECT_EQ(reader.Read(line, cursor), -1);
  EXPECT_EQ(line, "");
  EXPECT_EQ(cursor, 0);
}

TEST(ScriptReader, ReadsAheadWhatALineReaderReads) {
  const Definitions defs = Statements();
  testing::TempFolder folder;
  testing::SystemHost host;
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"short", MixedScript(40)},
      {"long", MixedScript(20000)},
      // A Ctrl+Z ends the script, though the file reads on.
      {"ended", MixedScript(3000) + "\nSet, a, 1\x1A" + MixedScript(3000)},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.path() + "/" + c.name + ".yar";
    ASSERT_TRUE(testing::WriteFileBytes(path, c.bytes));
    ExpectSameLines(defs, host, path);
  }
  // Reads that keep the reader waiting (a slow disk, a share) give the
  // same lines, read ahead or not.
  auto plan = std::make_shared<testing::FaultPlan>();
  plan->slowRead = "slow.yar";
  plan->readDelay = std::chrono::milliseconds(2);
  std::unique_ptr<Host> slow = testing::CreateFaultHost(plan);
  const std::string path = folder.path() + "/slow.yar";
  ASSERT_TRUE(testing::WriteFileBytes(path, MixedScript(20000)));
  ExpectSameLines(defs, *slow, path);
}

TEST(ScriptReader, ClosedWhileReadingAhead) {
  const Definitions defs = Statements();
  testing::TempFolder folder;
  testing::SystemHost host;
  const std::string path = folder.path() + "/big.yar";
  ASSERT_TRUE(testing::WriteFileBytes(path, MixedScript(50000)));
  ScriptReader reader(defs);
  std::string line;
  int cursor = 0;
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(reader.Open(host, path));
    for (int n = 0; n < 1500; ++n) ASSERT_GE(reader.Read(line, cursor), 0);
    reader.Close();
    EXPECT_EQ(reader.Read(line, cursor), -1);
  }
  // Left open with the thread ahead: the reader's end stops it.
  ASSERT_TRUE(reader.Open(host, path));
  ASSERT_GE(reader.Read(line, cursor), 0);
}

// A read that fails ends the lines as the end of the file would, but the
// reader tells it apart, with the reason: in the first block, in a batch
// the thread reads ahead, and with no thread.
TEST(ScriptReader, FailedReadIsNoEnd) {
  const Definitions defs = Statements();
  testing::TempFolder folder;
  const std::string script = MixedScript(20000);
  ASSERT_GT(script.size(), 1000000u);
  ASSERT_TRUE(testing::WriteFileBytes(folder.path() + "/big.yar", script));
  struct Case {
    size_t after;
    bool readAhead;
  };
  for (const Case& c : {Case{0, true}, Case{100, true}, Case{700000, true}, Case{700000, false}}) {
    SCOPED_TRACE(std::to_string(c.after) + (c.readAhead ? " ahead" : " plain"));
    auto plan = std::make_shared<testing::FaultPlan>();
    plan->failRead = "big.yar";
    plan->failReadAfter = c.after;
    auto host = testing::CreateFaultHost(plan);
    ScriptReader reader(defs);
    reader.SetReadAhead(c.readAhead);
    ASSERT_TRUE(reader.Open(*host, folder.path() + "/big.yar"));
    std::string line;
    int cursor = 0;
    size_t taken = 0;
    while (reader.Read(line, cursor) >= 0) taken += line.size() + 1;
    EXPECT_LE(taken, c.after + 1);
    EXPECT_TRUE(reader.ReadFailed());
    EXPECT_EQ(reader.Failure(), "Input/output error");
    EXPECT_EQ(reader.Read(line, cursor), -1);
    reader.Close();
    EXPECT_FALSE(reader.ReadFailed());
  }
}

TEST(ScriptReader, MissingFileSaysWhy) {
  const Definitions defs = Statements();
  testing::TempFolder folder;
  testing::SystemHost host;
  ScriptReader reader(defs);
  EXPECT_FALSE(reader.Open(host, folder.path() + "/none.yar"));
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(reader.fault(), OpenFault::kMissing);
  EXPECT_FALSE(reader.Open(host, folder.path()));
  EXPECT_EQ(reader.fault(), OpenFault::kDirectory);
}

}  // namespace
}  // namespace yarshift
