#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/errorlevel_internal.h"
#include "convert/expansion.h"
#include "definitions/definitions.h"
#include "model/context.h"
#include "support/forwarding_host.h"

namespace yarshift {
namespace {

constexpr const char* kPrefix = "$__err = __err( ";
constexpr const char* kSuffix = " )\t; for ERRORLEVEL translation ckecking";
constexpr const char* kFatal =
    "*** FATAL ERROR Rerun Yarshift with /R to generate correct code \r\n";

class ErrorLevelTest : public ::testing::Test {
 protected:
  ErrorLevelTest() : ctx_(host_) { ctx_.output.OpenMemory(); }

  void SetList(std::vector<int32_t> lines) {
    ctx_.state.errorLevel.returnErrorLines = lines;
    ctx_.state.errorLevel.listedIndexed = 0;
    ctx_.state.errorLevel.returnErrorCursor = lines.empty() ? 0 : 1;
  }

  // A statement whose template lines are `lines`, with one text argument
  // `x`, converted on source line `lineNumber`.
  ArgumentLink* Statement(std::vector<const char*> lines, int32_t lineNumber) {
    StatementDef& def = defs_.emplace_back();
    def.name = "Stmt";
    for (const char* line : lines) AddTemplateLine(def, line);
    ArgumentLink* head = AppendLink(ctx_.chain, &def, kLinkStatement);
    AppendLink(ctx_.chain, std::monostate{}, kLinkEnd);
    TextEntry* text = &texts_.emplace_back(TextEntry{"'x'"});
    AppendLink(ctx_.chain, text, LinkKind::Argument(kString));
    AppendLink(ctx_.chain, std::monostate{}, kLinkEnd);
    AtLine(lineNumber);
    return head;
  }

  std::string Output() { return ctx_.output.memory(); }

  // The conversion stands on source line `line`, counted alike for the
  // messages and for the reference file.
  void AtLine(int32_t line) {
    ctx_.log.lineNumber = line;
    ctx_.state.referenceLine = line;
  }

  testing::SystemHost host_;
  Context ctx_;
  std::deque<StatementDef> defs_;
  std::deque<TextEntry> texts_;
};

TEST_F(ErrorLevelTest, PrefixFollowsTheListOrForce) {
  struct Case {
    bool force;
    std::vector<int32_t> list;
    int32_t line;
    bool written;
    bool flag;
    int32_t cursorAfter;
    int32_t pendingAfter;
  };
  const Case cases[] = {
      {true, {}, 10, true, false, 0, 0},      // /G: written, the flag stays clear
      {true, {10}, 12, true, false, 1, 0},    // /G does not consult the list
      {false, {10}, 10, true, true, 2, 0},    // on the list
      {false, {10}, 12, false, false, 1, 0},  // list loaded, line not on it
      {false, {}, 12, false, false, 0, 12},   // no list: remembered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.force << " line " << c.line);
    ctx_.output.OpenMemory();
    ctx_.state = ConversionState{};
    ctx_.options.forceErrorLevel = c.force;
    SetList(c.list);
    AtLine(c.line);
    bool flag = false;
    WriteErrorLevelPrefix(ctx_, flag);
    EXPECT_EQ(Output(), c.written ? kPrefix : "");
    EXPECT_EQ(ctx_.state.usesErr, c.written);
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(ctx_.state.errorLevel.returnErrorCursor, c.cursorAfter);
    EXPECT_EQ(ctx_.state.errorLevel.errorSources.lines,
              c.pendingAfter ? std::vector<int32_t>{c.pendingAfter} : std::vector<int32_t>{});
  }
}

TEST_F(ErrorLevelTest, ListSearchRunsFromTheCursorToTheEnd) {
  struct Step {
    int32_t line;
    bool found;
    int32_t cursorAfter;
  };
  struct Run {
    std::vector<int32_t> list;
    std::vector<Step> steps;
  };
  const Run runs[] = {
      // Line 10 is never reached (the script changed): 30 is still found,
      // and the cursor moves by one, not past the entry found.
      {{10, 30, 40}, {{30, true, 2}, {40, true, 3}, {30, false, 3}, {40, true, 4}, {40, false, 4}}},
      // A list kept by hand may repeat a line or be out of order: a line is
      // found as long as one of its entries stands at or after the cursor.
      {{30, 10, 30}, {{30, true, 2}, {30, true, 3}, {10, false, 3}, {30, true, 4}, {30, false, 4}}},
  };
  for (const Run& run : runs) {
    SetList(run.list);
    for (const Step& s : run.steps) {
      SCOPED_TRACE(::testing::Message() << run.list[0] << " then line " << s.line);
      bool flag = false;
      AtLine(s.line);
      WriteErrorLevelPrefix(ctx_, flag);
      EXPECT_EQ(flag, s.found);
      EXPECT_EQ(ctx_.state.errorLevel.returnErrorCursor, s.cursorAfter);
    }
  }
}

TEST_F(ErrorLevelTest, SuffixNeedsPositionAndFlagOrForce) {
  struct Case {
    int hashPosition;
    bool force;
    bool flag;
    bool written;
  };
  const Case cases[] = {
      {0, true, true, false},  // the #E that begins a line
      {1, true, true, false}, {2, false, true, true},
      {2, true, false, true}, {9, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hashPosition);
    ctx_.output.OpenMemory();
    ctx_.options.forceErrorLevel = c.force;
    WriteErrorLevelSuffix(ctx_, c.hashPosition, c.flag);
    EXPECT_EQ(Output(), c.written ? kSuffix : "");
  }
}

TEST_F(ErrorLevelTest, WorkedExampleOverBothPhases) {
  // First phase, no list: line 10 writes plainly, the test on line 11
  // records it and asks for a rerun.
  ArgumentLink* head = Statement({"#EStart(#1)#E"}, 10);
  ExpandStatement(ctx_, head, true);
  EXPECT_EQ(Output(), "Start('x')\r\n");
  EXPECT_EQ(ctx_.state.errorLevel.errorSources.lines, (std::vector<int32_t>{10}));
  AtLine(11);
  EXPECT_FALSE(ResolveErrorLevel(ctx_, "If $__err"));
  EXPECT_EQ(Output(), std::string("Start('x')\r\n") + kFatal);
  EXPECT_EQ(ctx_.log.text,
            "\r\nERROR at line : 11\r\n\tRerun Yarshift with /R to generate correct code "
            "If $__err\r\n");
  EXPECT_EQ(ctx_.state.errorLevel.returnErrorLines, (std::vector<int32_t>{10}));
  // A second test finds nothing new: the line is recorded once.
  EXPECT_FALSE(ResolveErrorLevel(ctx_, "If $__err"));
  EXPECT_EQ(ctx_.state.errorLevel.returnErrorLines.size(), 1u);

  // Second phase, the list holds 10.
  ctx_.output.OpenMemory();
  ctx_.state = ConversionState{};
  SetList({10});
  head = Statement({"#EStart(#1)#E"}, 10);
  ExpandStatement(ctx_, head, true);
  EXPECT_EQ(Output(), std::string(kPrefix) + "Start('x')" + kSuffix + "\r\n");
  EXPECT_EQ(ctx_.state.errorLevel.returnErrorCursor, 2);
  EXPECT_TRUE(ctx_.state.usesErr);
  AtLine(11);
  EXPECT_FALSE(ResolveErrorLevel(ctx_, "If $__err"));
  EXPECT_EQ(Output(), std::string(kPrefix) + "Start('x')" + kSuffix + "\r\n");
}

TEST_F(ErrorLevelTest, DeferredLineIsReplayedFromItsStart) {
  ctx_.state.indent = 1;
  ArgumentLink* head = Statement({"Run(#1)", "#?E$r = Code(#1)", "Done()"}, 5);
  ExpandStatement(ctx_, head, true);
  EXPECT_EQ(Output(), "    Run('x')\r\n");
  EXPECT_TRUE(ctx_.state.errorLevel.deferredPending);
  EXPECT_EQ(ctx_.state.errorLevel.deferredStatement, head);

  AtLine(6);
  EXPECT_TRUE(ResolveErrorLevel(ctx_, "If $__err"));
  EXPECT_EQ(Output(), "    Run('x')\r\n    $r = Code('x')\r\n    Done()\r\n");
  EXPECT_FALSE(ctx_.state.errorLevel.deferredPending);
  EXPECT_FALSE(ctx_.state.errorLevel.replaying);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(head->next->target));
  EXPECT_EQ(ctx_.log.text, "");
}

TEST_F(ErrorLevelTest, ForceWritesEverythingAndDefersNothing) {
  ctx_.options.forceErrorLevel = true;
  ArgumentLink* head = Statement({"#EStart(#1)#E", "#?ECode()"}, 5);
  ExpandStatement(ctx_, head, true);
  EXPECT_EQ(Output(), std::string(kPrefix) + "Start('x')" + kSuffix + "\r\nCode()\r\n");
  EXPECT_FALSE(ctx_.state.errorLevel.deferredPending);
  EXPECT_TRUE(ctx_.state.errorLevel.errorSources.lines.empty());
}

TEST_F(ErrorLevelTest, RecordingWinsOverAPendingDeferral) {
  // Prefix line and held-back line in one statement, no list: the test
  // records the line, and the held-back line waits for the next test.
  ArgumentLink* head = Statement({"#EStart(#1)#E", "#?ECode()"}, 10);
  ExpandStatement(ctx_, head, true);
  AtLine(11);
  EXPECT_FALSE(ResolveErrorLevel(ctx_, "t"));
  EXPECT_EQ(ctx_.state.errorLevel.returnErrorLines.size(), 1u);
  EXPECT_TRUE(ctx_.state.errorLevel.deferredPending);
  EXPECT_TRUE(ResolveErrorLevel(ctx_, "t"));
  EXPECT_EQ(Output(), std::string("Start('x')\r\n") + kFatal + "Code()\r\n");
}

TEST_F(ErrorLevelTest, TestReadsTheLastStatementThatMaySetIt) {
  // Line 10 sets ERRORLEVEL; line 12 sets it only as the command of
  // another statement, so the test on line 13 may read either.
  ExpandStatement(ctx_, Statement({"#EStart(#1)#E"}, 10), true);
  ctx_.state.errorLevel.nestedStatements = 1;
  ExpandStatement(ctx_, Statement({"#EStart(#1)#E"}, 12), true);
  ctx_.state.errorLevel.nestedStatements = 0;
  AtLine(13);
  EXPECT_FALSE(ResolveErrorLevel(ctx_, "t"));
  EXPECT_EQ(ctx_.state.errorLevel.returnErrorLines, (std::vector<int32_t>{10, 12}));

  // A held-back line that a statement between drops is the one a later
  // test reads; it replaces what came before it.
  ExpandStatement(ctx_, Statement({"#?ECode()"}, 14), true);
  AtLine(15);
  DropDeferral(ctx_);
  AtLine(16);
  EXPECT_FALSE(ResolveErrorLevel(ctx_, "t"));
  EXPECT_EQ(ctx_.state.errorLevel.returnErrorLines, (std::vector<int32_t>{10, 12, 14}));
  // Nothing new for a second test: no second rerun message.
  ctx_.log.text.clear();
  EXPECT_FALSE(ResolveErrorLevel(ctx_, "t"));
  EXPECT_EQ(ctx_.log.text, "");
}

TEST_F(ErrorLevelTest, ListTakesEveryTestedLine) {
  SetList(std::vector<int32_t>(1200, 7));
  ctx_.state.errorLevel.returnErrorCursor = 0;  // still collecting
  ctx_.state.errorLevel.errorSources.lines = {2400};
  AtLine(2401);
  ResolveErrorLevel(ctx_, "If $__err");
  ASSERT_EQ(ctx_.state.errorLevel.returnErrorLines.size(), 1201u);
  EXPECT_EQ(ctx_.state.errorLevel.returnErrorLines.back(), 2400);
  EXPECT_EQ(Output(), kFatal);
}

}  // namespace
}  // namespace yarshift
