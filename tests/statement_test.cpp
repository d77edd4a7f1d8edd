/*
 * Converts single script lines against a small definitions file and compares what each one leaves
 * behind: the links added to the argument chain, the output text and the log. The fixture loads
 * the definitions and adds their variables before it clears the log, so a test sees only its own
 * messages. Chain, symbols and log carry over between lines converted in one test, which is why
 * later lines are read from a remembered chain length or after clearing the log. The last test
 * resolves symbols directly, in a context without loaded definitions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/statement_internal.h"
#include "e2e_support.h"
#include "text/scanner.h"

namespace yarshift {
namespace {

// Statement definitions without template lines, so that the output holds
// only what statement conversion itself writes.
constexpr const char* kDefinitions =
    "Statement tests\n"
    "free text\n"
    "<Mode>\n"
    "fast -> 'F'\n"
    "skip -> $?Done?\n"
    "bad -> $???\n"
    "%ERR -> $__err\n"
    "\n"
    "Echo, <String>\n"
    "\n"
    "Pair, <String>, <EOLValue>\n"
    "\n"
    "Set, <Variable>\n"
    "\n"
    "Clip, <ClipBoard>, <Variable>\n"
    "\n"
    "Def, <Default>, <String>\n"
    "\n"
    "Outer, <String>, <String>, <Command>, <String>\n"
    "\n"
    "Next, <NLCommand>, <String>, <Value>\n"
    "\n"
    "Run, <Mode>\n"
    "\n"
    "Check, <Variable>\n"
    "\n"
    "Kinds, <Alphanum>, <VariableDef>, <Immediat>\n";

class StatementTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so no test works with definitions
  // that were not loaded.
  void SetUp() override {
    std::string path = folder.path() + "/Yarshift.dat";
    ASSERT_TRUE(testing::WriteFileBytes(path, kDefinitions));
    ASSERT_EQ(LoadContextDefinitions(ctx, path), 0);
    // What a conversion run does first.
    AddDefinedVariables(ctx);
    ctx.log.text.clear();
    // This number appears in the expected messages and in the source comment.
    ctx.log.lineNumber = 7;
    ctx.output.OpenMemory();
  }

  // Converts `line` as a script line.
  int Convert(std::string line) {
    // The line is passed whole with the position of its first character that is not a blank or
    // tab, so messages can still quote the leading blanks.
    int cursor = 0;
    while (cursor < static_cast<int>(line.size()) && (line[cursor] == ' ' || line[cursor] == '\t'))
      ++cursor;
    return ConvertLine(ctx, line, cursor, true);
  }

  // The chain as "kind:text" items, from link `from` on.
  std::vector<std::string> Chain(size_t from = 0) {
    // In the expected lists, kind 6 opens a statement and a kind 0 link follows it. Then come the
    // arguments, each under the number of its type, and another kind 0 link closes the group.
    std::vector<std::string> items;
    for (size_t i = from; i < ctx.chain.links.size(); ++i) {
      const ArgumentLink& link = ctx.chain.links[i];
      items.push_back(std::to_string(link.kind.value) + ":" + std::string(TargetText(link)));
    }
    return items;
  }

  std::string Output() { return ctx.output.memory(); }

  testing::TempFolder folder;
  // Must be declared before ctx, which is constructed from it.
  testing::SystemHost host;
  Context ctx{host};
};

using Items = std::vector<std::string>;

TEST_F(StatementTest, UnknownStatementIsReportedAndAppendsNothing) {
  EXPECT_EQ(Convert("  Nothing, a"), 1);
  EXPECT_TRUE(ctx.chain.links.empty());
  EXPECT_EQ(ctx.log.text, "\r\nERROR at line : 7\r\n\tStatement unknown :  Nothing\r\n");
  // The failed line is quoted with its own two leading blanks, hence three blanks after the colon.
  EXPECT_EQ(Output(), "*** INTERNAL ERROR Impossible to Convert :   Nothing, a\r\n");
  // A colon followed by a blank makes no label: the name is "name:".
  ctx.log.text.clear();
  EXPECT_EQ(Convert("name: x"), 1);
  EXPECT_NE(ctx.log.text.find("Statement unknown :  name\r\n"), std::string::npos);
}

TEST_F(StatementTest, SelectsWhatSelectionChoosesHoweverTheNameEnds) {
  // The line's first token ends at a blank, comma, tab, colon or the end;
  // selection reads the name up to a blank or comma only.
  for (const char* line : {"Echo x", "Echo, x", "  Echo , x", "Echo\t, x", "Echo\tx", "Echo: x",
                           "Echo", "Echo,", "Run\t, fast", "Run , fast"}) {
    std::string text = line;
    int start = 0;
    while (text[start] == ' ') ++start;
    // The expected result comes from selection itself, so the test holds the two ways of reading a
    // name together. "Echo\t, x" finds its definition, while "Echo\tx" and "Echo: x" find none and
    // must give 1.
    const StatementDef* expected = SelectStatement(ctx.definitions, text, start);
    size_t from = ctx.chain.links.size();
    EXPECT_EQ(Convert(text), expected ? 0 : 1) << line;
    if (!expected) continue;
    ASSERT_LT(from, ctx.chain.links.size()) << line;
    // The first new link is the head of the statement, and it must point to the very definition
    // selected, not to an equal one.
    EXPECT_EQ(std::get<const StatementDef*>(ctx.chain.links[from].target), expected) << line;
  }
}

TEST_F(StatementTest, BindsArgumentsByType) {
  EXPECT_EQ(Convert("Kinds, anything, v, 1+2"), 0);
  // The text "anything" is dropped, but its Alphanum parameter still leaves a link of kind 0
  // without text. Kind 0 therefore does not by itself mark the end of a group.
  EXPECT_EQ(Chain(), (Items{"6:Kinds", "0:", "0:", "17:$v", "5:1+2", "0:"}));
  // The defined variable is of kind "D".
  // After ERR of the definitions file.
  ASSERT_EQ(ctx.symbols.variables.entries.size(), 2u);
  EXPECT_EQ(ctx.symbols.variables.entries[1].kind, VariableKind::kDefined);
  EXPECT_EQ(ctx.symbols.variables.entries[1].name, "v");
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(ctx.log.text, "");
}

TEST_F(StatementTest, NestedCommandIsBoundInPlace) {
  ctx.options.traceParameters = true;
  EXPECT_EQ(Convert("Outer, a, b, Echo, c"), 0);
  // The nested group sits between the outer arguments and the outer
  // terminator; the fourth outer parameter finds the end of the line.
  EXPECT_EQ(Chain(),
            (Items{"6:Outer", "0:", "4:'a'", "4:'b'", "6:Echo", "0:", "4:'c'", "0:", "0:"}));
  // The head at position 4 is the nested Echo: once the line is converted, the current statement
  // is the innermost one and not Outer at position 0.
  EXPECT_EQ(ctx.state.currentStatement, &ctx.chain.links[4]);
  EXPECT_EQ(Output(),
            "\t\t\t\t;String = 'a'\r\n"
            "\t\t\t\t;String = 'b'\r\n"
            "\t\t\t\t;Command = Echo\r\n"
            "\t\t\t\t;String = 'c'\r\n");
}

TEST_F(StatementTest, EolValueNeedsItsArgumentOrATrailingComma) {
  // The trailing comma supplies an empty last argument, which is bound as '' under kind 16.
  // Without the comma the parameter gets no link and the line is reported.
  EXPECT_EQ(Convert("Pair, a,"), 0);
  EXPECT_EQ(Chain(), (Items{"6:Pair", "0:", "4:'a'", "16:''", "0:"}));
  EXPECT_EQ(ctx.log.text, "");

  size_t from = ctx.chain.links.size();
  // The result is 0 in spite of the fatal message, because the statement itself was found. Only
  // the log and the output tell of the missing argument.
  EXPECT_EQ(Convert("Pair, a"), 0);
  EXPECT_EQ(Chain(from), (Items{"6:Pair", "0:", "4:'a'", "0:"}));
  EXPECT_EQ(ctx.log.text,
            "\r\nERROR at line : 7\r\n\tMissing Parameter conversion impossible :  Pair, a\r\n");
  EXPECT_EQ(Output(), "*** FATAL ERROR Missing Parameter conversion impossible : Pair, a\r\n");
}

TEST_F(StatementTest, SurplusTextIsReportedAndTheStatementStillBound) {
  EXPECT_EQ(Convert("Echo, a, b,c"), 0);
  EXPECT_EQ(Chain(), (Items{"6:Echo", "0:", "4:'a'", "0:"}));
  // A text argument leaves the blank after its comma: the surplus starts there.
  EXPECT_EQ(ctx.log.text, "\r\nERROR at line : 7\r\n\tToo Many parameters :   b,c\r\n");
  EXPECT_EQ(Output(), "*** FATAL ERROR Too Many parameters : Echo, a, b,c\r\n");
}

TEST_F(StatementTest, UnresolvableVariableBindsTheFailureMarker) {
  EXPECT_EQ(Convert("Set, a b"), 0);
  EXPECT_EQ(Chain(), (Items{"6:Set", "0:", "2:$???", "0:"}));
  EXPECT_EQ(ctx.log.text,
            "\r\nERROR at line : 7\r\n\tParameter conversion impossible :  Set, a b\r\n");
  EXPECT_EQ(Output(), "*** FATAL ERROR Impossible to Convert : Set, a b\r\n");
}

TEST_F(StatementTest, ClipboardRejectsOnlyTheClipboardWord) {
  // A word other than the clipboard's is not used up by the first parameter. It stays for the
  // Variable parameter, so one argument serves a statement with two parameters.
  EXPECT_EQ(Convert("Clip, x"), 0);
  EXPECT_EQ(Chain(), (Items{"6:Clip", "0:", "2:$x", "0:"}));
  EXPECT_EQ(ctx.log.text, "");

  size_t from = ctx.chain.links.size();
  EXPECT_EQ(Convert("Clip, ClipBoard"), 0);
  // Here the first parameter takes the word and binds the failure marker under kind 11. Nothing is
  // left for the Variable parameter, which adds no link.
  EXPECT_EQ(Chain(from), (Items{"6:Clip", "0:", "11:$???", "0:"}));
  EXPECT_NE(ctx.log.text.find("Parameter conversion impossible :  Clip, ClipBoard"),
            std::string::npos);
}

TEST_F(StatementTest, ClipboardThatBindsNothingLeavesItsTraceOpen) {
  ctx.options.traceParameters = true;
  Convert("Clip, x");
  // The type's name is written before it is known whether something gets bound, and the line break
  // comes only with a bound value. The Variable trace therefore continues on the same line.
  EXPECT_EQ(Output(), "\t\t\t\t;ClipBoard = \t\t\t\t;Variable = $x\r\n");
}

TEST_F(StatementTest, DefaultWordBindsNothing) {
  // The word is recognised in capitals too and is used up, so "s" goes to the String parameter.
  EXPECT_EQ(Convert("Def, DEFAULT, s"), 0);
  EXPECT_EQ(Chain(), (Items{"6:Def", "0:", "4:'s'", "0:"}));
}

TEST_F(StatementTest, NlCommandTakesItsArgumentsFromTheNextLine) {
  ctx.input.OpenText("  hello, 12\nlater\n");
  EXPECT_EQ(Convert("Next"), 0);
  // The blanks at the start of the next line are skipped, so the first argument is 'hello' and not
  // '  hello'.
  EXPECT_EQ(Chain(), (Items{"6:Next", "0:", "4:'hello'", "3:12", "0:"}));
  // Messages name the line the arguments stand on; the reference file's
  // numbering does not count it.
  EXPECT_EQ(ctx.log.lineNumber, 8);
  EXPECT_EQ(ctx.state.referenceLine, 0);
  // The line after it is still there for the run to read.
  std::string line;
  int cursor = 0;
  ASSERT_EQ(ReadLine(line, ctx.input, cursor), 5);
  EXPECT_EQ(line, "later");
}

TEST_F(StatementTest, NlCommandAtTheEndOfTheScriptBindsNothing) {
  ctx.input.OpenText("");
  // The rest of the statement's own line is dropped without a message about surplus text, and the
  // two parameters that find no next line are not reported as missing.
  EXPECT_EQ(Convert("Next, ignored"), 0);
  EXPECT_EQ(Chain(), (Items{"6:Next", "0:", "0:"}));
  EXPECT_EQ(ctx.log.text, "");
}

TEST_F(StatementTest, MappedMarkers) {
  struct Case {
    std::string line;
    LinkKind headKind;
    std::string marker;  // the output's first line
  };
  // A value mapped to $?Done? turns the head of its group from a statement into an end link, and
  // the group keeps its four links. A value missing from the table only gives a warning and is
  // bound without text.
  for (const Case& c : {Case{"Run, FAST", kLinkStatement, ""}, Case{"Run, skip", kLinkEnd, ""},
                        Case{"Run, bad", kLinkStatement, "*** FATAL ERROR Impossible to Convert"},
                        Case{"Run, unknown", kLinkStatement,
                             "*   Warning Value not in table Mode : unknown\r\n"}}) {
    size_t from = ctx.chain.links.size();
    // The output starts anew for each case. Otherwise the fourth case would still begin with the
    // third one's message.
    ctx.output.OpenMemory();
    Convert(c.line);
    EXPECT_EQ(ctx.chain.links[from].kind, c.headKind) << c.line;
    EXPECT_EQ(ctx.chain.links.size(), from + 4) << c.line;
    EXPECT_EQ(Output().substr(0, c.marker.size()), c.marker) << c.line;
    // Comparing with an empty marker passes for every output, so this line checks that the first
    // two cases really write nothing.
    EXPECT_EQ(Output().empty(), c.marker.empty()) << c.line;
  }
  // Each case adds four links, with its argument third: position 2 belongs to the first case and 3
  // * 4 + 2 = 14 to the fourth.
  EXPECT_EQ(TargetText(ctx.chain.links[2]), "'F'");
  EXPECT_EQ(TargetText(ctx.chain.links[14]), "");
}

TEST_F(StatementTest, ErrorLevelTestResolvesUnlessForced) {
  // A prefix line was expanded on line 5 without a list of tested lines.
  ctx.state.errorLevel.errorSources.lines = {5};
  Convert("Check, ERR");
  EXPECT_NE(ctx.log.text.find("Rerun Yarshift with /R to generate correct code"),
            std::string::npos);
  EXPECT_EQ(ctx.state.errorLevel.returnErrorLines, (std::vector<int32_t>{5}));

  ctx.log.text.clear();
  ctx.options.forceErrorLevel = true;
  ctx.state.errorLevel.errorSources.lines = {6};
  ctx.state.errorLevel.deferredPending = true;
  Convert("Check, err");
  EXPECT_EQ(ctx.log.text, "");
  EXPECT_EQ(ctx.state.errorLevel.returnErrorLines, (std::vector<int32_t>{5}));
  EXPECT_TRUE(ctx.state.errorLevel.deferredPending);

  // Any other bound text drops a held-back expansion.
  Convert("Check, other");
  EXPECT_FALSE(ctx.state.errorLevel.deferredPending);
}

TEST_F(StatementTest, SourceCommentAndDefinitionTrace) {
  ctx.options.insertSource = true;
  ctx.options.traceDefinitions = true;
  Convert("  Echo, hi there");
  // The source comment goes to the output and begins at the statement, without the leading blanks.
  // The definition trace goes to the log.
  EXPECT_EQ(Output(), "\t\t\t; 7 : Echo, hi there\r\n");
  EXPECT_EQ(ctx.log.text, "\t\tStatement : Echo\r\n");
}

TEST(ResolveSymbol, DispatchesByCode) {
  testing::SystemHost host;
  Context ctx(host);
  EXPECT_TRUE(std::holds_alternative<LabelEntry*>(ResolveSymbol(ctx, kLabel, "L1", true)));
  auto variable = ResolveSymbol(ctx, kVariable, "v", true);
  ASSERT_TRUE(std::holds_alternative<VariableEntry*>(variable));
  EXPECT_EQ(std::get<VariableEntry*>(variable)->kind, VariableKind::kPlain);
  auto text = ResolveSymbol(ctx, kValue, "t", true);
  ASSERT_TRUE(std::holds_alternative<TextEntry*>(text));
  EXPECT_EQ(std::get<TextEntry*>(text)->text, "t");
  auto defined = ResolveSymbol(ctx, kVariableDef, "d", true);
  ASSERT_TRUE(std::holds_alternative<VariableEntry*>(defined));
  EXPECT_EQ(std::get<VariableEntry*>(defined)->kind, VariableKind::kDefined);
  // The last code is one past the built-in types. Like the types that have no symbol table entry,
  // it must give an empty result.
  for (BuiltinType code : {kAlphanum, kString, kEOLValue, BuiltinType(kBuiltinTypeCount)}) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(ResolveSymbol(ctx, code, "x", true)));
  }
  // Refused names bind nothing.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(ResolveSymbol(ctx, kLabel, "a b", true)));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(ResolveSymbol(ctx, kVariable, "a.b", true)));
}

}  // namespace
}  // namespace yarshift
