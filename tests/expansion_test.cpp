/*
 * Feeds template lines and hand-built argument chains to statement expansion, then compares the
 * text written to memory and the conversion state left behind. Tests that use the fixture's shared
 * context see output, indent, block counters and the name counter carry on from one expansion to
 * the next, so a later expectation repeats the earlier text and the order of calls matters. The
 * tests that run tables of cases build a context per case instead. Some tests set state by hand
 * first, standing in for labels, loops or functions that a real script would have opened.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "convert/expansion_internal.h"
#include "e2e_support.h"

namespace yarshift {
namespace {

// One process with an in-memory output, and helpers that bind statements
// the way statement conversion lays them out in the chain.
class ExpansionTest : public ::testing::Test {
 protected:
  // The output is opened before the test body runs, so a body can write and read memory() at once.
  // gtest builds a new fixture for each test, so no text passes from one test to another.
  ExpansionTest() { ctx.output.OpenMemory(); }

  // Callers keep the returned reference, and the chain keeps its address, across later calls of
  // Define. statementDefs therefore has to leave its elements in place when it grows.
  StatementDef& Define(const std::vector<std::string>& lines) {
    StatementDef& def = ctx.ownDefinitions.statementDefs.emplace_back();
    def.name = "Stmt";
    for (const std::string& line : lines) AddTemplateLine(def, line);
    return def;
  }

  // Head, slot, one String argument per text, terminator.
  ArgumentLink* Bind(StatementDef& def, const std::vector<std::string>& args) {
    // The head is returned because the tests reach the rest from it: head->next is the slot and
    // head->next->next the first argument. Without arguments the terminator follows the slot
    // directly.
    ArgumentLink* head = AppendLink(ctx.chain, &def, kLinkStatement);
    AppendLink(ctx.chain, std::monostate{}, kLinkEnd);
    for (const std::string& arg : args)
      AppendLink(ctx.chain, AddText(ctx, arg), LinkKind::Argument(kString));
    AppendLink(ctx.chain, std::monostate{}, kLinkEnd);
    return head;
  }

  // Returns everything written since the output was opened, not just the text of this call. A
  // second call in the same test must expect the first call's text in front of its own.
  std::string Expand(const std::vector<std::string>& lines, const std::vector<std::string>& args,
                     bool topLevel = true) {
    ExpandStatement(ctx, Bind(Define(lines), args), topLevel);
    return ctx.output.memory();
  }

  // host stands before ctx because members are built in declaration order and ctx is constructed
  // from it; destruction runs the other way, so the host outlives the context.
  testing::SystemHost host;
  Context ctx{host};
};

// One expansion from a known indent. Both indents count levels, and a level is four spaces in the
// output; indentAfter catches directives that write the right text but leave the wrong level for
// the next statement.
struct DirectiveCase {
  const char* what;
  std::vector<std::string> lines;
  std::vector<std::string> args;
  int indent;
  const char* expected;
  int indentAfter;
};

// Text before an argument is held back until the argument is known to exist. In the worked example
// "Show(" goes out with $msg and ", " with 'Title', but the ", " before #3 is dropped with the
// missing argument, and the closing ")" is written as the rest of the line. The same rule makes
// "a(#0)" come out as ")".
TEST_F(ExpansionTest, DirectiveTable) {
  const DirectiveCase cases[] = {
      {"plain line at the current level", {"Hello"}, {}, 1, "    Hello\r\n", 1},
      {"empty line", {""}, {}, 2, "\r\n", 2},
      {"worked example, third argument missing",
       {"Show(#1, #2, #3)"},
       {"$msg", "'Title'"},
       1,
       "    Show($msg, 'Title')\r\n",
       1},
      {"no argument keeps the text before #1", {"Show(#1, #2, #3)"}, {}, 1, "    Show()\r\n", 1},
      {"second character - writes one level less", {"a-b"}, {}, 2, "    a-b\r\n", 2},
      {"second character + gets no indentation", {"a+b"}, {}, 2, "a+b\r\n", 2},
      {"second character ? gets no indentation", {"a?b"}, {}, 2, "a?b\r\n", 2},
      {"second character [ gets no indentation", {"a[b"}, {}, 2, "a[b\r\n", 2},
      {"second character ] gets no indentation", {"a]b"}, {}, 2, "a]b\r\n", 2},
      {"one-character line", {"x"}, {}, 1, "    x\r\n", 1},
      {"#- lowers this line and the next", {"#-Next", "X"}, {}, 2, "    Next\r\n    X\r\n", 1},
      {"#+ at the end raises the next line", {"Loop#+", "Body"}, {}, 0, "Loop\r\n    Body\r\n", 1},
      {"negative indent is written as 0", {"x"}, {}, -3, "x\r\n", 0},
      {"lower-case letter after # is text", {"#include <a>"}, {}, 0, "#include <a>\r\n", 0},
      {"## is text", {"a##1"}, {"$x"}, 0, "a##1\r\n", 0},
      {"# at the end of a line is text", {"abc#"}, {}, 0, "abc#\r\n", 0},
      {"digits beyond the arguments", {"f(#1,#2,#9)"}, {"$a", "$b"}, 0, "f($a,$b)\r\n", 0},
      {"#0 names no argument", {"a(#0)"}, {"$x"}, 0, ")\r\n", 0},
      {"#_ helper call with blanks before (", {"#_foo  (#1)"}, {"$x"}, 0, "_foo($x)\r\n", 0},
      {"#_ without ( takes the rest of the line", {"x = #_foo  "}, {}, 0, "x = _foo(\r\n", 0},
      {"#I outside do loops", {"#I #1 #T"}, {"$x"}, 1, "    if $x then\r\n", 2},
      {"#? at the end of the line", {"x#?"}, {}, 0, "x\r\n", 0},
      {"#?A at the end of the line", {"x#?A"}, {"'a.b'"}, 0, "x\r\n", 0},
      {"#?A0 names no argument", {"(#?A0)"}, {"'a.b'"}, 0, "()\r\n", 0},
      {"#?A with a non-digit leaves it as text", {"(#?Ax)"}, {"'a.b'"}, 0, "(x)\r\n", 0},
      {"include without a dot", {"#?A1"}, {"'sub'"}, 0, "\r\n", 0},
      {"include with the dot first", {"#?A1"}, {".yar"}, 0, "\r\n", 0},
      {"#N yields a new name", {"#N = #1"}, {"$x"}, 0, "$__n1_ = $x\r\n", 0},
      // No call to go back to: the return ends the script there.
      {"#R outside a function", {"Return#R#)"}, {}, 0, "exit\t\t; Return\r\n", 0},
      {"#R of a line that ends nothing", {"Return#R"}, {}, 0, "Return\r\n", 0},
      {"#F with no argument", {"x#F"}, {}, 0, "x\r\n", 0},
      {"# at the end after a directive", {"(#1#"}, {"$x"}, 0, "($x#\r\n", 0},
      {"#_ with its ( ending the line", {"x = #_f("}, {}, 0, "x = _f(\r\n", 0},
      {"text goes on after an include", {"#?A1; #1"}, {"a.b"}, 0, "a.YA3; a.b\r\n", 0},
  };
  // Loaded lines are cut when they are added, lines made by hand when they
  // are expanded: both must write the same.
  for (bool loaded : {true, false}) {
    for (const DirectiveCase& c : cases) {
      // A new context per case and per pass keeps the cases independent: the #N case expects
      // $__n1_ both times, which a shared counter would give only once, and an indent or block
      // left open would shift the cases after it.
      testing::SystemHost caseHost;
      Context fresh(caseHost);
      fresh.output.OpenMemory();
      fresh.state.indent = c.indent;
      StatementDef& def = fresh.ownDefinitions.statementDefs.emplace_back();
      for (const std::string& line : c.lines) {
        if (loaded) {
          AddTemplateLine(def, line);
        } else {
          // Only the raw text is given here, so expansion has to cut the line itself.
          def.templates.push_back(TemplateLine{line});
        }
      }
      // The layout is that of Bind, repeated because Bind appends to the fixture's chain and this
      // statement belongs to the fresh context.
      ArgumentLink* head = AppendLink(fresh.chain, &def, kLinkStatement);
      AppendLink(fresh.chain, std::monostate{}, kLinkEnd);
      for (const std::string& arg : c.args)
        AppendLink(fresh.chain, AddText(fresh, arg), LinkKind::Argument(kString));
      AppendLink(fresh.chain, std::monostate{}, kLinkEnd);
      ExpandStatement(fresh, head, true);
      EXPECT_EQ(fresh.output.memory(), c.expected) << c.what << (loaded ? "" : " (by hand)");
      EXPECT_EQ(fresh.state.indent, c.indentAfter) << c.what << (loaded ? "" : " (by hand)");
    }
  }
}

// The same template gives two results depending on whether a function is open: a plain Return
// inside one, and exit with the return as its comment at the main level.
TEST_F(ExpansionTest, ReturnFormStaysInsideAFunction) {
  ctx.state.blocks.EnterFunction(nullptr);
  ctx.state.indent = 1;
  EXPECT_EQ(Expand({"Return#R#)"}, {}), "    Return\r\n");
  // Once the function has ended, the same line stands at the main level.
  ctx.state.blocks.CloseFunction();
  // The indent is set by hand so that the second line starts at column 0. The expectation still
  // begins with the indented Return of the first expansion.
  ctx.state.indent = 0;
  EXPECT_EQ(Expand({"Return#R#)"}, {}), "    Return\r\nexit\t\t; Return\r\n");
}

// Only the part after the dot is exchanged, so the folder and both quotes survive: 'lib\sub.yar'
// becomes 'lib\sub.YA3'. The leading #include stays text because a lower-case letter follows its
// #.
TEST_F(ExpansionTest, IncludeWritesTheVersion3Name) {
  EXPECT_EQ(Expand({"#include #?A1"}, {"'lib\\sub.yar'"}), "#include 'lib\\sub.YA3'\r\n");
}

// Looking up an argument's text and writing it treat a nested statement differently: the lookup
// gives the nested statement's name, while writing by digit stops at its head.
TEST_F(ExpansionTest, NestedHeadEndsDigitsButNotArgumentText) {
  StatementDef& outer = Define({"x"});
  StatementDef& inner = Define({"y"});
  inner.name = "Inner";
  // Bind returns the head, so this steps to the slot, from which the argument functions count:
  // slot->next is argument 1.
  ArgumentLink* slot = Bind(outer, {"$a"})->next;
  // The link after argument 1 becomes the head of a nested statement.
  ArgumentLink* nestedHead = slot->next->next;
  // With one argument, the link after it is the terminator. Turning it into a head leaves the
  // chain with no terminator, which is what the lookup of '3' below runs into.
  nestedHead->kind = kLinkStatement;
  nestedHead->target = &inner;
  EXPECT_EQ(ArgumentText(slot, '1'), "$a");
  EXPECT_EQ(ArgumentText(slot, '2'), "Inner");
  EXPECT_EQ(ArgumentText(slot, '3'), "");  // walks off the end of the chain
  EXPECT_EQ(ArgumentText(slot, '0'), "");
  // True means the character was taken as an argument number, even when no argument was there. For
  // '2' the held text "lost" is dropped, for '1' "f(" is written before $a, and 'x' is no digit,
  // so "kept" is written alone and the result is false.
  EXPECT_TRUE(EmitArgument(ctx, slot, '2', "lost"));
  EXPECT_TRUE(EmitArgument(ctx, slot, '1', "f("));
  EXPECT_FALSE(EmitArgument(ctx, slot, 'x', "kept"));
  EXPECT_EQ(ctx.output.memory(),
            "f($a"
            "kept");
}

// A kAlphanum argument ends the list just as a terminator does, so $c behind it is never reached.
// "f(" and $a are written, both ", " are dropped with #2 and #3, and ")" closes the line.
TEST_F(ExpansionTest, ArgumentOfTypeZeroEndsTheList) {
  StatementDef& def = Define({"f(#1, #2, #3)"});
  ArgumentLink* head = AppendLink(ctx.chain, &def, kLinkStatement);
  AppendLink(ctx.chain, std::monostate{}, kLinkEnd);
  AppendLink(ctx.chain, AddText(ctx, "$a"), LinkKind::Argument(kString));
  AppendLink(ctx.chain, AddText(ctx, ""), LinkKind::Argument(kAlphanum));
  AppendLink(ctx.chain, AddText(ctx, "$c"), LinkKind::Argument(kString));
  AppendLink(ctx.chain, std::monostate{}, kLinkEnd);
  ExpandStatement(ctx, head, true);
  EXPECT_EQ(ctx.output.memory(), "f($a)\r\n");
}

// Expansion must return quietly both for a head whose kind is not a statement and for a null head.
TEST_F(ExpansionTest, HeadsOfOtherKindsWriteNothing) {
  ArgumentLink* head = Bind(Define({"Text"}), {});
  head->kind = kLinkEnd;  // a statement that bound "$?Done?"
  ExpandStatement(ctx, head, true);
  ExpandStatement(ctx, nullptr, true);
  EXPECT_EQ(ctx.output.memory(), "");
}

// The trace shows the template before arguments are put in, so #1 appears in the comment and $x in
// the line below it. An empty template line is traced too, as a bare "\t;".
TEST_F(ExpansionTest, TraceWritesEachRawLine) {
  ctx.options.traceStatements = true;
  EXPECT_EQ(Expand({"X#1", ""}, {"$x"}), "\t;X#1\r\nX$x\r\n\t;\r\n\r\n");
}

// Numbers must not start again with each statement, or two statements would share a helper
// variable. The first statement takes 1, the second 2 and 3, and the counter holds the last number
// given.
TEST_F(ExpansionTest, CounterRunsThroughTheConversion) {
  Expand({"#N"}, {});
  Expand({"#N + #N"}, {});
  EXPECT_EQ(ctx.output.memory(), "$__n1_\r\n$__n2_ + $__n3_\r\n");
  EXPECT_EQ(ctx.state.tempCounter, 3);
}

// Each helper name sets its own flag: after __err alone usesCmp is still false. Blanks inside the
// parentheses are kept, unlike blanks before the opening one.
TEST_F(ExpansionTest, HelperNamesSetTheirFlags) {
  EXPECT_EQ(Expand({"#__err(#1)"}, {"$x"}), "__err($x)\r\n");
  EXPECT_TRUE(ctx.state.usesErr);
  EXPECT_FALSE(ctx.state.usesCmp);
  EXPECT_EQ(Expand({"#__Cmp( #1 )"}, {"$x"}), "__err($x)\r\n__Cmp( $x )\r\n");
  EXPECT_TRUE(ctx.state.usesCmp);
}

// A conditional jump: its condition as a text argument and its target label
// as the Else argument.
ArgumentLink* BindJump(Context& ctx, StatementDef& def, LabelEntry* target) {
  ArgumentLink* head = AppendLink(ctx.chain, &def, kLinkStatement);
  AppendLink(ctx.chain, std::monostate{}, kLinkEnd);
  AppendLink(ctx.chain, AddText(ctx, "$x"), LinkKind::Argument(kString));
  // The target is the label entry itself, not its name, so the expansion can read the role that
  // the caller gives the label before expanding.
  AppendLink(ctx.chain, target, LinkKind::Argument(kElse));
  AppendLink(ctx.chain, std::monostate{}, kLinkEnd);
  return head;
}

TEST_F(ExpansionTest, UntilClosesADoLoop) {
  struct Case {
    const char* what;
    Role role;
    const char* expected;
    int openDoLoopsAfter;
    int indentAfter;
  };
  const Case cases[] = {
      {"jump back to a do-until label", kRoleDoUntil, "    until $x \r\n", 0, 1},
      {"jump back to a function with a do body", kRoleFunctionDo, "    until $x \r\n", 0, 1},
      // A forward jump inside the loop opens an if; the loop stays open.
      {"forward jump inside the loop", 1, "        if $x then\r\n", 1, 3},
  };
  for (const Case& c : cases) {
    // Each case needs its own context because the expansion changes openDoLoops and indent, both
    // of which are checked afterwards.
    Context local{host};
    local.output.OpenMemory();
    local.state.blocks.openDoLoops = 1;
    // Level 2 stands for a line in the loop's body. The until is written one level lower, at four
    // spaces, and leaves the indent at 1; the if is written at eight spaces and raises it to 3.
    local.state.indent = 2;
    StatementDef& def = local.ownDefinitions.statementDefs.emplace_back();
    AddTemplateLine(def, "#I #1 #T");
    LabelEntry* label = FindOrAddLabel(local, "L", true);
    label->role = c.role;
    ExpandStatement(local, BindJump(local, def, label), true);
    EXPECT_EQ(local.output.memory(), c.expected) << c.what;
    EXPECT_EQ(local.state.blocks.openDoLoops, c.openDoLoopsAfter) << c.what;
    EXPECT_EQ(local.state.indent, c.indentAfter) << c.what;
  }
}

// #C breaks the expansion off without a line end, and the slot's target remembers the template
// line to go on with. The second call with the same head starts there, so the nested text lands
// between "Outer(" and "$x)".
TEST_F(ExpansionTest, ContinueTwoCallsAroundANestedStatement) {
  StatementDef& def = Define({"Outer(#C", "#1)", "Done"});
  ArgumentLink* head = Bind(def, {"$x"});
  ExpandStatement(ctx, head, false);
  EXPECT_EQ(ctx.output.memory(), "Outer(");
  ASSERT_TRUE(std::holds_alternative<const TemplateLine*>(head->next->target));
  EXPECT_EQ(std::get<const TemplateLine*>(head->next->target), &def.templates[1]);
  ctx.output.Write("[nested]");
  ExpandStatement(ctx, head, true);
  EXPECT_EQ(ctx.output.memory(), "Outer([nested]$x)\r\nDone\r\n");
}

// After #C on the last line there is no line to remember, so the slot stays empty and the next
// call begins with "A" again. The text behind #C is dropped, and no line end comes between "B" and
// the second "A".
TEST_F(ExpansionTest, ContinueOnTheLastLineStartsOverNextTime) {
  ArgumentLink* head = Bind(Define({"A", "B#Clost"}), {});
  ExpandStatement(ctx, head, true);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(head->next->target));
  ExpandStatement(ctx, head, true);
  EXPECT_EQ(ctx.output.memory(), "A\r\nBA\r\nB");
}

// #[ raises the indent for the lines that follow, and #] lowers it again and writes the endif.
// Depth and indent must both return to 0, or later statements would be written inside a block that
// is closed.
TEST_F(ExpansionTest, BlockIfOpenAndClose) {
  EXPECT_EQ(Expand({"If #1 Then#[", "Body", "#]"}, {"$x"}), "If $x Then\r\n    Body\r\nendif\r\n");
  EXPECT_EQ(ctx.state.blocks.ifStackDepth, 0);
  EXPECT_EQ(ctx.state.indent, 0);
}

// #] closes an if only when the block count stored with it equals the present one.
TEST_F(ExpansionTest, BlockIfCloseStopsOnMismatchOrEmptyStack) {
  // A label opened a block since the template's if: the if stays open.
  ctx.state.blocks.ifStackDepth = 1;
  // The stored count is 0 and the present one 1, so expansion stops at #]: "a" is out at level 2,
  // while "b" and the line "c" are never written.
  ctx.state.blocks.ifStack[0] = 0;
  ctx.state.blocks.openBlocks = 1;
  ctx.state.indent = 2;
  EXPECT_EQ(Expand({"a#]b", "c"}, {}), "        a");
  EXPECT_EQ(ctx.state.blocks.ifStackDepth, 1);
  EXPECT_EQ(ctx.state.indent, 2);

  ctx.state.blocks.ifStackDepth = 0;
  ctx.state.blocks.openBlocks = 0;
  // With an empty stack the expansion stops before writing anything, so the memory still holds
  // just the text of the first call.
  EXPECT_EQ(Expand({"#]x", "c"}, {}), "        a");
}

// With the stack full, #[ must neither push nor raise the indent, since no endif will match it.
// The error goes both into the output and into the log, quoting the raw template line with #1
// still in it.
TEST_F(ExpansionTest, BlockIfBeyondTheStackIsReported) {
  ctx.state.blocks.ifStackDepth = kIfStackLimit;
  ctx.state.indent = 1;
  ctx.log.lineNumber = 7;
  EXPECT_EQ(Expand({"If #1#["}, {"$x"}),
            "    If $x\r\n*** FATAL ERROR Too many nested block IF : If #1#[\r\n\r\n");
  EXPECT_EQ(ctx.state.blocks.ifStackDepth, kIfStackLimit);
  EXPECT_EQ(ctx.state.indent, 1);
  EXPECT_NE(ctx.log.text.find("ERROR at line : 7\r\n\tToo many nested block IF :  If #1#["),
            std::string::npos)
      << ctx.log.text;
}

TEST_F(ExpansionTest, NoLineStartForgetsWhereErrorLevelComesFrom) {
  // A statement without a result of its own leaves ERRORLEVEL as it was.
  ctx.state.errorLevel.errorSources.lines = {12};
  Expand({"#+", "#-", "#[", "#]"}, {});
  Expand({"#1"}, {});
  EXPECT_EQ(ctx.state.errorLevel.errorSources.lines, (std::vector<int32_t>{12}));
}

// The first #) closes the main part although three blocks count as open, because the label table
// is empty. With a label in it, the two remaining conditions are then tried one at a time.
TEST_F(ExpansionTest, EndOfMainPart) {
  // No label yet: the main part ends whatever the counters say.
  ctx.state.blocks.openBlocks = 3;
  Expand({"#)"}, {});
  EXPECT_TRUE(ctx.state.blocks.inFunction);
  EXPECT_TRUE(ctx.state.blocks.functionClosed);

  // With labels it ends only at top level with no block open.
  ctx.symbols.labels.entries.emplace_back().name = "L";
  // The first part set both flags, so they are cleared before the test can see whether #) sets
  // them again. openBlocks is still 3 here, which must hold the end back.
  ctx.state.blocks.inFunction = ctx.state.blocks.functionClosed = false;
  Expand({"#)"}, {});
  EXPECT_FALSE(ctx.state.blocks.functionClosed);
  ctx.state.blocks.openBlocks = 0;
  // The 0 is the topLevel argument: no block is open now, but a nested statement must not end the
  // main part. The next call differs only in topLevel and does end it.
  Expand({"#)"}, {}, 0);
  EXPECT_FALSE(ctx.state.blocks.functionClosed);
  Expand({"#)"}, {}, 1);
  EXPECT_TRUE(ctx.state.blocks.inFunction);
  EXPECT_TRUE(ctx.state.blocks.functionClosed);
}

// The directives below look symbols up in the tables.

TEST_F(ExpansionTest, ThenOfAJumpToAWhileLoopContinues) {
  LabelEntry* top = FindOrAddLabel(ctx, "Top", true);
  ASSERT_NE(top, nullptr);
  top->role = kRoleWhile;
  ctx.state.indent = 1;
  // Arguments 2 and 3 are empty just to put the label name in fourth place. As the target is a
  // while loop, the jump becomes a one-line continueloop on the reversed condition, and "x" stays
  // at the same level because no block was opened.
  EXPECT_EQ(Expand({"#I #1#T", "x"}, {"$c", "", "", "Top"}),
            "    if $c = 0 then continueloop\r\n    x\r\n");

  // The fourth argument bound as the label itself, in another case.
  StatementDef& def = Define({"#I #1#T"});
  ArgumentLink* head = AppendLink(ctx.chain, &def, kLinkStatement);
  AppendLink(ctx.chain, std::monostate{}, kLinkEnd);
  for (const char* text : {"$d", "", ""})
    AppendLink(ctx.chain, AddText(ctx, text), LinkKind::Argument(kString));
  AppendLink(ctx.chain, FindOrAddLabel(ctx, "TOP", true), LinkKind::Argument(kGoto));
  AppendLink(ctx.chain, std::monostate{}, kLinkEnd);
  ExpandStatement(ctx, head, true);
  EXPECT_EQ(ctx.output.memory(),
            "    if $c = 0 then continueloop\r\n    x\r\n"
            "    if $d = 0 then continueloop\r\n");

  // A name that is no label yet becomes one, as any label reference does.
  ctx.state.indent = 0;
  // The memory already holds the lines above, so its length is taken first and cut off the result.
  const size_t before = ctx.output.memory().size();
  // An ordinary then is written without a blank of its own, so "#1#T" runs together as "$ethen".
  // The continueloop form above brings its own leading blank.
  EXPECT_EQ(Expand({"#I #1#T"}, {"$e", "", "", "Fresh"}).substr(before), "if $ethen\r\n");
  EXPECT_NE(FindLabel(ctx.symbols.labels, "fresh"), nullptr);
}

// The called name is entered as a label by the expansion. A later lookup in another case finds
// that entry, which keeps the spelling it was first given.
TEST_F(ExpansionTest, CallOfASubroutine) {
  EXPECT_EQ(Expand({"#F"}, {"Sub3"}), "Sub3 ( )\r\n");
  LabelEntry* sub = FindOrAddLabel(ctx, "sub3", true);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->name, "Sub3");
}

// The value a constant captured, or nullopt.
std::optional<std::string> CapturedValue(const VariableEntry* variable) {
  if (!variable->constantValue) return std::nullopt;
  return *variable->constantValue;
}

// When the first argument names a constant, the value is stored with the variable and the
// expansion stops, so the template's second line "next" is not written either.
TEST_F(ExpansionTest, AssignmentToAConstantParameterCapturesItsValue) {
  VariableEntry* n = FindOrAddVariable(ctx, "n", VariableKind::kDefined, true);
  ASSERT_NE(n, nullptr);
  n->kind = VariableKind::kConstant;
  EXPECT_EQ(Expand({"#?P#1 = #2", "next"}, {"$n", "'x'"}), "");
  EXPECT_EQ(CapturedValue(n), "'x'");

  // A plain variable, or /G, writes the assignment.
  ctx.state.indent = 1;
  EXPECT_EQ(Expand({"#?P#1 = #2"}, {"$v", "'y'"}), "    $v = 'y'\r\n");
  ctx.options.forceErrorLevel = true;
  EXPECT_EQ(Expand({"#?P#1 = #2"}, {"$n", "'z'"}), "    $v = 'y'\r\n    $n = 'z'\r\n");
  // The forced assignment was written as code and must not also replace the value captured
  // earlier.
  EXPECT_EQ(CapturedValue(n), "'x'");
}

// The captured value goes to the variable that the link's output text names, not to the linked
// entry. For n the two are the same; m is written as $k, so its value lands in k and m keeps none.
TEST_F(ExpansionTest, AssignmentThroughAVariableLinkFindsTheVariableItsTextNames) {
  VariableEntry* n = FindOrAddVariable(ctx, "n", VariableKind::kDefined, true);
  VariableEntry* k = FindOrAddVariable(ctx, "k", VariableKind::kDefined, true);
  VariableEntry* m = FindOrAddVariable(ctx, "m", VariableKind::kDefined, true);
  ASSERT_TRUE(n && k && m);
  n->kind = k->kind = m->kind = VariableKind::kConstant;
  m->text = "$k";  // m stands for k in the output
  for (VariableEntry* variable : {n, m}) {
    StatementDef& def = Define({"#?P#1 = #2"});
    ArgumentLink* head = AppendLink(ctx.chain, &def, kLinkStatement);
    AppendLink(ctx.chain, std::monostate{}, kLinkEnd);
    AppendLink(ctx.chain, variable, LinkKind::Argument(kVariable));
    // The assigned value is the variable's own name, which shows afterwards which of the two
    // statements filled an entry: k ends up holding "m".
    AppendLink(ctx.chain, AddText(ctx, variable->name), LinkKind::Argument(kString));
    AppendLink(ctx.chain, std::monostate{}, kLinkEnd);
    ExpandStatement(ctx, head, true);
  }
  EXPECT_EQ(ctx.output.memory(), "");
  EXPECT_EQ(CapturedValue(n), "n");
  EXPECT_EQ(CapturedValue(k), "m");
  EXPECT_EQ(CapturedValue(m), std::nullopt);
}

// The hooks into ERRORLEVEL translation and label structuring.

TEST_F(ExpansionTest, ErrorLevelPrefixAndSuffixEncloseTheStatement) {
  ctx.options.forceErrorLevel = true;
  ctx.state.indent = 1;
  EXPECT_EQ(Expand({"#EStart(#1)#E"}, {"'x'"}),
            "    $__err = __err( Start('x') )\t; for ERRORLEVEL translation ckecking\r\n");
  EXPECT_TRUE(ctx.state.usesErr);
}

// #?E puts the line off before any of it is written, and the state records the head and the
// template line so that a caller can come back to it.
TEST_F(ExpansionTest, DeferredLineStopsAndIsReplayedFromItsStart) {
  StatementDef& def = Define({"First", "#?EIf #1"});
  ArgumentLink* head = Bind(def, {"$x"});
  ExpandStatement(ctx, head, true);
  EXPECT_EQ(ctx.output.memory(), "First\r\n");
  EXPECT_TRUE(ctx.state.errorLevel.deferredPending);
  EXPECT_EQ(ctx.state.errorLevel.deferredStatement, head);
  EXPECT_EQ(ctx.state.errorLevel.deferredLine, &def.templates[1]);

  ctx.state.indent = 1;
  // From here the test acts as that caller. The replaying flag lets the line pass #?E this time,
  // and the slot's target makes expansion start at that line, so "First" is not written twice.
  ctx.state.errorLevel.replaying = true;
  head->next->target = ctx.state.errorLevel.deferredLine;
  ExpandStatement(ctx, head, false);
  EXPECT_EQ(ctx.output.memory(), "First\r\n    If $x\r\n");
}

TEST_F(ExpansionTest, JumpToAnUnknownLabelRestartsTheLineStart) {
  // Outside any if, the jump becomes a call and the rest of the line is
  // indented again after the warning.
  ctx.state.indent = 1;
  EXPECT_EQ(Expand({"x#?1y"}, {"Far"}), "    x*   Warning MUST BE CHECKED MANUALLY    y\r\n");
  // Far was not in the table before the expansion, so the role read here was given to it by the
  // jump.
  LabelEntry* far = FindOrAddLabel(ctx, "Far", true);
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->role, kRoleAssumedFunction);
}

}  // namespace
}  // namespace yarshift
