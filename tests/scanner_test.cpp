#include "text/scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace yarshift {
namespace {

struct Read {
  int result;
  std::string line;
  int cursor;
};

std::vector<Read> ReadAll(std::string text) {
  TextReader file;
  file.OpenText(std::move(text));
  std::vector<Read> reads;
  Read r;
  while ((r.result = ReadLine(r.line, file, r.cursor)) != -1) reads.push_back(r);
  EXPECT_EQ(r.line, "");
  EXPECT_EQ(r.cursor, 0);
  return reads;
}

TEST(ScannerReadLine, TrimsOnlyAfterTheCursor) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    int result;
    const char* line;
    int cursor;
  };
  const Case cases[] = {
      {"   \t  \n", 0, "   \t  ", 6},
      {"  abc  \n", 3, "  abc", 2},
      {"\n", 0, "", 0},
      {"a\r \n", 2, "a\r", 0},                     // a lone return stays in the line
      {"ab\r\n", 2, "ab", 0},                      // text mode drops the return before \n
      {"x\ty \t", 3, "x\ty", 0},                   // last line without a line feed
      {"ab\0cd\n"s, 2, "ab", 0},                   // the text ends at its NUL
      {"\xEF\xBB\xBFLet, a\n", 6, "Let, a", 0},    // a byte-order mark is skipped
      {"x\xEF\xBB\xBF\n", 4, "x\xEF\xBB\xBF", 0},  // only at the start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Read> reads = ReadAll(c.text);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].result, c.result);
    EXPECT_EQ(reads[0].line, c.line);
    EXPECT_EQ(reads[0].cursor, c.cursor);
  }
}

TEST(ScannerReadLine, SaysWhereANulCutTextOff) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    int dropped;
  };
  const Case cases[] = {
      {"Say, ab\0cd\n"s, 7},      // text after the NUL is lost
      {"\0Say, hi\n"s, 0},        // all of it
      {"Say, ab\0 \t\0\n"s, -1},  // only NULs and blanks after it: nothing lost
      {"Say, ab\0"s, -1},         // a last line ending at its NUL
      {"Say, ab\n"s, -1},        {"S\0a\0y\0\n\0"s, 1},  // UTF-16 text without its mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextReader file;
    file.OpenText(c.text);
    std::string line;
    int cursor = 0;
    int dropped = -2;
    ASSERT_GE(ReadLine(line, file, cursor, dropped), 0);
    EXPECT_EQ(dropped, c.dropped);
  }
}

TEST(ScannerReadLine, EndOfFileLongLinesAndCtrlZ) {
  EXPECT_TRUE(ReadAll("").empty());

  std::vector<Read> reads = ReadAll(std::string(1500, 'x') + "\nnext\n");
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[0].line.size(), 1022u);
  EXPECT_EQ(reads[1].line, std::string(478, 'x'));
  EXPECT_EQ(reads[2].line, "next");

  reads = ReadAll("one\ntwo\x1athree\n");
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[1].line, "two");
}

TEST(ScannerScan, TokenAndUntilCursorRules) {
  struct Case {
    bool until;  // ScanUntil with the first delimiter, else ScanToken
    const char* text;
    const char* delimiters;
    int result;
    const char* out;
    int cursor;
  };
  const Case cases[] = {
      {false, "a , b", ",", 1, "a", 4},     {false, "   ", ",", 0, "", 3},
      {false, " , b", ",", 0, "", 3},       {false, "a b  ", ",", -5, "a b  ", 5},
      {false, "", ",", 0, "", 0},           {false, "x=1;y", "=;", 1, "x", 2},
      {true, "abc\" x", "\"", 3, "abc", 3}, {true, "abc", "\"", -3, "abc", 3},
      {true, "  ab  \"", "\"", 2, "ab", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out = "old";
    int cursor = 0;
    int result = c.until ? ScanUntil(out, c.text, cursor, c.delimiters[0])
                         : ScanToken(out, c.text, cursor, c.delimiters);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(cursor, c.cursor);
    // The viewing forms read the same token, inside the text.
    std::string_view text = c.text;
    std::string_view view = "old";
    cursor = 0;
    result = c.until ? ScanUntil(view, text, cursor, c.delimiters[0])
                     : ScanToken(view, text, cursor, c.delimiters);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(view, c.out);
    EXPECT_EQ(cursor, c.cursor);
    EXPECT_TRUE(view.empty() || (view.data() >= text.data() &&
                                 view.data() + view.size() <= text.data() + text.size()));
  }
}

// The scanner's rules read one character at a time, as the header states
// them: the reference for the word-wide search.
int NaiveScanToken(std::string& out, const std::string& text, int& cursor,
                   const std::string& delimiters) {
  auto at = [&text](int i) { return i < static_cast<int>(text.size()) ? text[i] : '\0'; };
  while (at(cursor) == ' ' || at(cursor) == '\t') ++cursor;
  out.clear();
  while (at(cursor) != '\0' && delimiters.find(at(cursor)) == std::string::npos) {
    out += at(cursor++);
  }
  if (at(cursor) == '\0') return -static_cast<int>(out.size());
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
  ++cursor;
  while (at(cursor) == ' ' || at(cursor) == '\t') ++cursor;
  return static_cast<int>(out.size());
}

TEST(ScannerScan, AgreesWithTheRulesAtEveryPlaceOfALongText) {
  using namespace std::string_literals;
  std::mt19937 random(5);
  const std::string alphabet = "ab ,:\t\0\xC0\x80~"s;
  const std::string delimiterSets[] = {",", ",: \t", " ,", "\xC0,", "~", "\x80"};
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    size_t length = random() % 40;
    for (size_t i = 0; i < length; ++i) {
      // Mostly letters, so that stops fall at every place of a word.
      text += random() % 4 ? 'a' : alphabet[random() % alphabet.size()];
    }
    const std::string& delimiters = delimiterSets[random() % 6];
    int start = static_cast<int>(random() % (length + 1));
    std::string expected;
    int expectedCursor = start;
    int expectedResult = NaiveScanToken(expected, text, expectedCursor, delimiters);
    std::string_view got;
    int cursor = start;
    ASSERT_EQ(ScanToken(got, text, cursor, delimiters), expectedResult) << round;
    ASSERT_EQ(got, expected) << round;
    ASSERT_EQ(cursor, expectedCursor) << round;
  }
}

TEST(ScannerExpectLiteral, MovesOnlyOnSuccess) {
  struct Case {
    const char* literal;
    const char* text;
    bool result;
    int cursor;
  };
  const Case cases[] = {
      {">", "  > x", true, 4},  {">", "  >x", true, 3}, {">", "  x", false, 0},
      {"ab", " a b", false, 0},  // the stop character splits the literal
      {"ab", "ab", true, 2},    {"ab", "a", false, 0},  {"A", "a", false, 0},  // case counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.literal) + " on " + c.text);
    int cursor = 0;
    EXPECT_EQ(ExpectLiteral(c.literal, c.text, cursor, ' '), c.result);
    EXPECT_EQ(cursor, c.cursor);
  }
}

TEST(ScannerTests, IdentifierAndDigits) {
  EXPECT_TRUE(IsIdentifier(""));
  EXPECT_TRUE(IsIdentifier("9a_b"));
  EXPECT_FALSE(IsIdentifier("a-b"));
  EXPECT_FALSE(IsIdentifier("a\xe9"));
  for (const char* neighbour : {"@", "[", "`", "{", "/", ":", " "}) {
    EXPECT_FALSE(IsIdentifier(neighbour)) << neighbour;
  }
  EXPECT_TRUE(IsIdentifier(std::string("azAZ09_\0-", 9)));  // the text ends at its NUL
  EXPECT_FALSE(IsIdentifier(std::string("a-\0b", 4)));
  EXPECT_TRUE(IsDigits(""));
  EXPECT_TRUE(IsDigits("012"));
  EXPECT_FALSE(IsDigits("-1"));
  EXPECT_TRUE(EqualsNoCase("MyVar", "myvAR"));
  EXPECT_FALSE(EqualsNoCase("a\xc9", "a\xe9"));         // ASCII letters only
  EXPECT_EQ(LowerAscii("@AbZ[_9\xc9"), "@abz[_9\xc9");  // ASCII capitals only
}

}  // namespace
}  // namespace yarshift
