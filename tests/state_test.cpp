/*
 * Checks the records that one conversion carries from line to line, building each by hand instead
 * of running a script. Links are appended to a chain that is then walked through its next
 * pointers, and each link's text is read from its target at the time of asking. A filled
 * conversion state is reset to see which fields are cleared and which stay. Stored role numbers
 * are sorted by range, and the tested lines and label sources must be found again whatever order
 * or number they were entered with.
 */
#include "model/state.h"

#include <gtest/gtest.h>

#include <vector>

#include "definitions/definitions.h"
#include "model/symbols.h"

namespace yarshift {
namespace {

TEST(ArgumentChain, AppendLinksBehindTheLastLink) {
  ArgumentChain chain;
  ArgumentLink* head = AppendLink(chain, {}, kLinkStatement);
  EXPECT_EQ(head->next, nullptr);
  EXPECT_EQ(head->kind, kLinkStatement);

  std::vector<ArgumentLink*> appended{head};
  // Enough links to fill many chunks: earlier links must stay
  // where they are, since heads are held across later appends.
  for (uint32_t i = 0; i < 5000; ++i)
    appended.push_back(AppendLink(chain, {}, LinkKind::Argument(i % 20)));

  ASSERT_EQ(chain.links.size(), appended.size());
  ArgumentLink* walk = head;
  // The walk, the returned pointers and the container's own elements must agree on the same
  // addresses. If growth moved a link, a returned head or a next pointer would refer to the old
  // place.
  for (size_t i = 0; i < appended.size(); ++i) {
    ASSERT_EQ(walk, appended[i]) << i;
    ASSERT_EQ(walk, &chain.links[i]) << i;
    walk = walk->next;
  }
  EXPECT_EQ(walk, nullptr);
  // The head takes position 0, so position 7 holds the link made with i = 6, and 6 % 20 = 6 is
  // stored unchanged as its kind.
  EXPECT_EQ(appended[7]->kind.value, 6u);
}

TEST(ArgumentChain, TargetTextIsTheTextOfTheTarget) {
  StatementDef def;
  def.name = "MsgBox";
  LabelEntry label;
  label.name = "Loop";
  VariableEntry variable;
  variable.name = "ERRORLEVEL";
  variable.text = "$__err";
  TextEntry text{"'hello'"};
  TemplateLine line{"#1 = #2"};

  ArgumentChain chain;
  // Each target type is linked once, and the second link has no target at all. A label gives its
  // name, but a variable gives its translated text, "$__err", and not "ERRORLEVEL". A link without
  // a target gives an empty text.
  AppendLink(chain, &def, kLinkStatement);
  AppendLink(chain, {}, kLinkEnd);
  AppendLink(chain, &label, LinkKind::Argument(3));
  AppendLink(chain, &variable, LinkKind::Argument(4));
  AppendLink(chain, &text, LinkKind::Argument(5));
  AppendLink(chain, &line, kLinkEnd);

  std::vector<std::string_view> texts;
  for (const ArgumentLink* link = &chain.links.front(); link; link = link->next) {
    texts.push_back(TargetText(*link));
  }
  EXPECT_EQ(texts,
            (std::vector<std::string_view>{"MsgBox", "", "Loop", "$__err", "'hello'", "#1 = #2"}));
  // A target's later text is what a template sees.
  variable.text = "$x";
  // Position 3 is the variable, after the statement, the empty link and the label. The link refers
  // to the entry and holds no copy, so the entry must outlive the chain's use of it.
  EXPECT_EQ(TargetText(chain.links[3]), "$x");
}

TEST(ConversionState, ResetRunStateKeepsProcessWideFields) {
  ConversionState state;
  TemplateLine line;
  ArgumentLink link;
  LabelEntry label;
  // Every field set here gets a value other than zero, false or null, so a field that the reset
  // misses shows up below.
  state.indent = state.blocks.openBlocks = state.blocks.openIfs = state.blocks.extraIfs =
      state.blocks.ifStackDepth = 3;
  state.blocks.openDoLoops = state.tempCounter = state.errorLevel.nestedStatements = 4;
  state.errorLevel.errorSources.lines = {4};
  state.errorLevel.returnErrorCursor = 5;
  state.errorLevel.returnErrorLines = {1, 2};
  state.blocks.inFunction = state.blocks.functionClosed = state.errorLevel.deferredPending = true;
  state.usesInit = state.usesCmp = state.usesErr = state.usesIdx = true;
  state.currentStatement = &link;
  state.blocks.currentFunction = &label;
  state.errorLevel.deferredLine = &line;
  state.blocks.elseCount = 2;
  state.errorLevel.deferredStatement = &link;
  state.globalsWritten = true;
  state.errorLevel.replaying = true;

  ResetRunState(state);

  // One sum is enough because all the values put in were positive: a single missed field, such as
  // indent with its 3, leaves the total above zero. The two lists count by their length.
  EXPECT_EQ(state.indent + state.blocks.openBlocks + state.blocks.openIfs + state.blocks.extraIfs +
                state.blocks.ifStackDepth + state.blocks.openDoLoops + state.tempCounter +
                state.errorLevel.nestedStatements +
                static_cast<int32_t>(state.errorLevel.errorSources.lines.size()) +
                static_cast<int32_t>(state.errorLevel.returnErrorLines.size()) +
                state.errorLevel.returnErrorCursor,
            0);
  EXPECT_FALSE(state.blocks.inFunction || state.blocks.functionClosed ||
               state.errorLevel.deferredPending || state.usesInit || state.usesCmp ||
               state.usesErr || state.usesIdx);
  EXPECT_EQ(state.currentStatement, nullptr);
  EXPECT_EQ(state.blocks.currentFunction, nullptr);
  EXPECT_EQ(state.errorLevel.deferredLine, nullptr);

  // These four keep their values through the reset. deferredStatement still points to the link
  // while deferredPending is false and deferredLine is null, so a set pointer alone does not mean
  // that an expansion is waiting.
  EXPECT_EQ(state.blocks.elseCount, 2);
  EXPECT_EQ(state.errorLevel.deferredStatement, &link);
  EXPECT_TRUE(state.globalsWritten);
  EXPECT_TRUE(state.errorLevel.replaying);
}

// The predicates read the stored numbers as the structuring rules do; the
// numbers between the named roles are if levels and loop levels.
TEST(Role, PredicatesByStoredValue) {
  // The columns stand in the order in which the loop below calls the predicates.
  struct Case {
    int32_t value;
    bool routine, shaped, ifOrWhile, loopHead, loopLevel, loopOrRoutine, untilCloses;
  };
  // The rows sit on both sides of each limit. 1000 still goes with the if levels although it also
  // counts as a loop, 1001 to 9998 are loop levels, and 9999 is a loop head without being a level.
  // Only -1003 and 9999 close with an until.
  const Case cases[] = {
      {0, false, false, false, false, false, false, false},
      {-1000, true, false, false, false, false, true, false},  // called function
      {-1001, true, false, false, false, false, true, false},  // listed function
      {-1002, true, true, false, false, false, true, false},   // assumed function
      {-1003, true, true, false, false, false, true, true},    // function with a do body
      {-1004, true, true, false, false, false, true, false},   // function with a while body
      {1, false, false, true, false, false, false, false},     // if level
      {999, false, false, true, false, false, false, false},
      {1000, false, false, true, false, false, true, false},  // while label
      {1001, false, false, false, true, true, true, false},   // loop level 1
      {9998, false, false, false, true, true, true, false},
      {9999, false, false, false, true, false, true, true},  // do-until label
  };
  for (const Case& c : cases) {
    const Role role{c.value};
    EXPECT_EQ(role.IsRoutine(), c.routine) << c.value;
    EXPECT_EQ(role.IsShapedRoutine(), c.shaped) << c.value;
    EXPECT_EQ(role.IsIfLevelOrWhile(), c.ifOrWhile) << c.value;
    EXPECT_EQ(role.IsLoopHead(), c.loopHead) << c.value;
    EXPECT_EQ(role.IsLoopLevel(), c.loopLevel) << c.value;
    EXPECT_EQ(role.IsLoopOrRoutine(), c.loopOrRoutine) << c.value;
    EXPECT_EQ(role.ClosesWithUntil(), c.untilCloses) << c.value;
  }
  // Level n is stored as 1000 + n, which keeps level 1 clear of the while label at 1000.
  EXPECT_EQ(Role::LoopLevel(3).value, 1003);
}

// The look-up index of the tested lines follows the list through every
// operation that changes it, not only appending.
TEST(ErrorLevelState, ListedLinesStayFoundAfterTheListChanges) {
  ErrorLevelState e;
  e.LoadListedLine(7);
  e.LoadListedLine(3);
  EXPECT_TRUE(e.TakeListedLine(7));
  EXPECT_FALSE(e.TakeListedLine(5));
  // As long as the list was: an index kept from before would still hold 7.
  e.ClearList();
  e.LoadListedLine(5);
  e.LoadListedLine(6);
  EXPECT_TRUE(e.TakeListedLine(5));
  EXPECT_FALSE(e.TakeListedLine(7));

  // A state into which no list was loaded collects lines itself. RecordLine tells by its result
  // whether the line was new.
  ErrorLevelState built;
  EXPECT_TRUE(built.Collecting());
  EXPECT_TRUE(built.RecordLine(9));
  EXPECT_FALSE(built.RecordLine(9));
  EXPECT_TRUE(built.RecordLine(2));
  built.SortList();
  EXPECT_EQ(built.returnErrorLines, (std::vector<int32_t>{2, 9}));
  // Sorting moved 9 from position 0 to position 1, so the cursor is set to where 9 now stands. A
  // position remembered from before the sort would miss it.
  built.returnErrorCursor = 1;
  EXPECT_TRUE(built.TakeListedLine(9));
}

TEST(ErrorLevelState, RecordsEachLineOnceWhateverItsNumber) {
  ErrorLevelState built;
  // Zero, a negative number and one above a billion rule out an index that is a plain array over
  // line numbers. The list keeps the order of recording, since nothing sorts it here.
  const std::vector<int32_t> lines{9, 0, 2, -1, int32_t{1} << 30, 1000000};
  for (int32_t line : lines) EXPECT_TRUE(built.RecordLine(line)) << line;
  for (int32_t line : lines) EXPECT_FALSE(built.RecordLine(line)) << line;
  EXPECT_EQ(built.returnErrorLines, lines);
  // The reset must empty the index along with the list, or 9 would be refused as a duplicate.
  built.Reset();
  EXPECT_TRUE(built.RecordLine(9));
}

TEST(LabelSources, EachLabelKeepsItsOwnSourcesWhateverItsNumber) {
  LabelTable table;
  LabelEntry* first = FindOrAddLabel(table, "first", true);
  LabelEntry* second = FindOrAddLabel(table, "second", true);
  // An entry of no table has number 0, as `first` has.
  LabelEntry stranger;
  stranger.name = "stranger";

  LabelSources sources;
  // Looking up a label without sources gives null, while the bracket operator below creates the
  // record it is asked for.
  EXPECT_EQ(sources.Find(first), nullptr);
  // The second label is filled before the first, so the records are not created in the order of
  // the label numbers.
  sources[second].lines = {2};
  sources[first].lines = {1};
  sources[&stranger].lines = {3};
  // A second use of the bracket operator must reach the existing record: 10 joins 1 instead of
  // starting a new list.
  sources[first].lines.push_back(10);

  ASSERT_NE(sources.Find(first), nullptr);
  EXPECT_EQ(sources.Find(first)->lines, (std::vector<int32_t>{1, 10}));
  EXPECT_EQ(sources.Find(second)->lines, (std::vector<int32_t>{2}));
  ASSERT_NE(sources.Find(&stranger), nullptr);
  EXPECT_EQ(sources.Find(&stranger)->lines, (std::vector<int32_t>{3}));
  sources.clear();
  EXPECT_EQ(sources.Find(second), nullptr);
}

}  // namespace
}  // namespace yarshift
