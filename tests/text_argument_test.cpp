#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "convert/text_argument_internal.h"
#include "e2e_support.h"

namespace yarshift {
namespace {

struct TextCase {
  uint32_t type;
  std::string source;
  std::optional<std::string> result;  // nullopt: nothing is bound
  int cursorAfter;                    // -1: the end of the line
};

// The converted text, or nullopt when the argument binds nothing; the
// result string starts with stale text, as a reused one does.
std::optional<std::string> Convert(Context& ctx, uint32_t type, std::string_view source,
                                   int& cursor) {
  std::string out = "stale text of an earlier line";
  if (!ConvertTextArgument(ctx, type, source, cursor, out)) return std::nullopt;
  return out;
}

class TextArgumentTest : public ::testing::TestWithParam<TextCase> {
 protected:
  testing::SystemHost host;
  Context ctx{host};
};

TEST_P(TextArgumentTest, Converts) {
  const TextCase& c = GetParam();
  int cursor = 0;
  std::optional<std::string> result = Convert(ctx, c.type, c.source, cursor);
  EXPECT_EQ(result, c.result) << "source: " << c.source;
  int expectedCursor = c.cursorAfter < 0 ? static_cast<int>(c.source.size()) : c.cursorAfter;
  EXPECT_EQ(cursor, expectedCursor) << "source: " << c.source;
}

const std::optional<std::string> kNothing = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, TextArgumentTest,
    ::testing::Values(
        TextCase{kString, "Hello world", "'Hello world'", -1},
        TextCase{kString, "Line1\\nLine2", "'Line1' & @LF & 'Line2'", -1},
        TextCase{kString, "Total: %count% items", "'Total: ' & $count & ' items'", -1},
        TextCase{kString, "a\\,b, next", "'a,b'", 5}, TextCase{kString, "it's", "'it\\'s'", -1},
        TextCase{kString, "%1%", "$CmdLine[1]", -1}, TextCase{kValue, "123", "123", -1},
        TextCase{kValue, "12a", "'12a'", -1}, TextCase{kValue, "%count%", "$count", -1},
        TextCase{kImmediat, "1+%x%", "1+$x", -1}, TextCase{kDefault, "default", kNothing, -1},
        TextCase{kEOLString, "a, b", "'a, b'", -1}, TextCase{kEOLValue, "1,2", "'1,2'", -1},
        TextCase{kString, "", "''", 0}, TextCase{kValue, ", x", "''", 1},
        TextCase{kImmediat, "", "''", 0}));

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, TextArgumentTest,
    ::testing::Values(
        // Every backslash escapes, paths included.
        TextCase{kString, "C:\\temp", "'C:' & @TAB & 'emp'", -1},
        TextCase{kString, "C:\\dir", "'C:dir'", -1}, TextCase{kString, "a\\\\b", "'a\\b'", -1},
        TextCase{kString, "\\tx", "@TAB & 'x'", -1}, TextCase{kString, "\\%x%", "'%x%'", -1},
        TextCase{kString, "it\\'s", "'it\\'s'", -1}, TextCase{kValue, "007", "007", -1},
        TextCase{kValue, "-5", "'-5'", -1}, TextCase{kValue, "1.5", "'1.5'", -1},
        TextCase{kEOLValue, "42", "42", -1}, TextCase{kDefault, "12", "12", -1},
        TextCase{kDefault, "DEFAULT", kNothing, -1},
        TextCase{kDefault, "'default'", "'\\'default\\''", -1},
        TextCase{kEndif, "abc", "'abc'", -1}, TextCase{kImmediat, "a b", "a b", -1},
        TextCase{kString, "%count%%x%", "$count & $x", -1},
        TextCase{kString, "a%x%", "'a' & $x", -1}, TextCase{kString, "abc  \t, z", "'abc'", 7},
        TextCase{kString, "a b", "'a b'", -1}, TextCase{kString, "abc\\ ", "'abc'", -1},
        TextCase{kString, "%  count  %", "$count", -1},
        // A string reads by the version-3 rule: a backslash escapes a quote or
        // a backslash after it, so one that would stand before either is
        // doubled, and any other stands alone.
        TextCase{kString, "C:\\\\Users\\\\%who%\\\\a.ini", "'C:\\Users\\\\' & $who & '\\a.ini'",
                 -1},
        TextCase{kString, "a\\\\", "'a\\\\'", -1},
        TextCase{kString, "a\\\\\\\\", "'a\\\\\\\\'", -1},
        TextCase{kString, "\\\\\\\\srv", "'\\\\\\\\srv'", -1},
        TextCase{kString, "a\\\\'b", "'a\\\\\\'b'", -1},
        TextCase{kString, "a\\\\\\ ", "'a\\\\'", -1}, TextCase{kImmediat, "a\\\\b", "a\\b", -1},
        TextCase{kImmediat, "\\'x\\'", "'x'", -1},
        // An EOL argument takes commas and blanks as they are.
        TextCase{kEOLString, "x , y ,", "'x , y ,'", -1}));

// The cases the converter decides for itself: each stays within its line.
INSTANTIATE_TEST_SUITE_P(
    OpenCases, TextArgumentTest,
    ::testing::Values(
        // A "%" that nothing closes is a plain percent sign.
        TextCase{kString, "50%", "'50%'", -1}, TextCase{kString, "a%b, c", "'a%b'", 4},
        TextCase{kString, "%x% is 5%", "$x & ' is 5%'", -1},
        // A backslash at the end of the line escapes nothing and is dropped.
        TextCase{kString, "ab\\", "'ab'", -1}, TextCase{kString, "\\", "''", -1},
        // A name that is no variable stays literal text, quoted.
        TextCase{kString, "%a b% x", "'%a b% x'", -1},
        TextCase{kString, "n=%a.b%", "'n=%a.b%'", -1},
        TextCase{kString, "%x%%a b%", "$x & '%a b%'", -1},
        // Literal text after a reference continues an Immediat expression.
        TextCase{kImmediat, "%x%+1", "$x+1", -1}, TextCase{kImmediat, "1+%x%*2", "1+$x*2", -1},
        // Command-line parameters keep every digit.
        TextCase{kString, "%123456789012345678901234%", "$CmdLine[123456789012345678901234]", -1}));

TEST(TextArgument, LongResultIsKeptWhole) {
  testing::SystemHost host;
  Context ctx(host);
  std::string source;
  std::string expected;
  for (int i = 0; i < 500; ++i) {
    source += "\\n";
    expected += i == 0 ? "@LF" : " & @LF";
  }
  int cursor = 0;
  std::optional<std::string> result = Convert(ctx, kString, source, cursor);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, expected);
  EXPECT_GT(result->size(), 1023u);
  EXPECT_EQ(cursor, static_cast<int>(source.size()));
}

TEST(TextArgument, DigitReferenceIsCommandLineParameter) {
  testing::SystemHost host;
  Context ctx(host);
  int cursor = 0;
  Convert(ctx, kString, "%1% and %count%", cursor);
  VariableEntry* one = FindOrAddVariable(ctx, "1", VariableKind::kUntyped, true);
  VariableEntry* count = FindOrAddVariable(ctx, "count", VariableKind::kUntyped, true);
  ASSERT_TRUE(one && count);
  EXPECT_EQ(one->scope, VariableScope::kParameter);
  EXPECT_EQ(count->scope, VariableScope::kGlobal);
  EXPECT_EQ(count->text, "$count");
}

TEST(PercentReference, ResolvesOrLeavesTheNameAsRead) {
  testing::SystemHost host;
  Context ctx(host);
  struct Case {
    std::string line;  // starts after the opening "%"
    std::string out;
    bool resolved;
    int cursorAfter;
  };
  for (const Case& c :
       {Case{"count% x", "pre$count", true, 5}, Case{" 7 %", "pre$CmdLine[7]", true, 3},
        Case{"a b%", "prea b", false, 3}, Case{"open end", "preopen end", false, 8}}) {
    std::string out = "pre";
    int cursor = 0;
    EXPECT_EQ(ConvertPercentReference(ctx, out, c.line, cursor), c.resolved) << c.line;
    EXPECT_EQ(out, c.out) << c.line;
    EXPECT_EQ(cursor, c.cursorAfter) << c.line;
  }
  // A reference that does not close names no variable.
  EXPECT_EQ(ctx.symbols.variables.entries.size(), 2u);
}

}  // namespace
}  // namespace yarshift
