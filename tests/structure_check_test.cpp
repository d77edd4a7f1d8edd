/*
 * Runs CheckStructure over short version-3 scripts and compares the problems it reports, as one
 * text, with the text expected. The table covers balanced and crossed blocks, error lines,
 * undefined calls, the epilogue and strings, with error lines and calls asked for. Two smaller
 * tests show that default options leave both out, and which lines IsMarkerLine accepts.
 */
#include "convert/structure_check.h"

#include <gtest/gtest.h>

namespace yarshift {
namespace {

struct Case {
  const char* name;
  const char* script;
  const char* problems;  // DescribeProblems of the result
  int epilogueLine = 0;
};

const Case kCases[] = {
    {"balanced", "if $a then\n  x()\nelse\nendif\nwhile (1)\nwend\ndo\nuntil $b\n", ""},
    {"single line if opens nothing", "if $a = 0 then continueloop\n", ""},
    {"unclosed if", "if $a then\n", "line 2: if of line 1 never closed\n"},
    {"crossed blocks", "while (1)\nif $a then\nwend\nendif\n",
     "line 3: wend meets the if of line 2\nline 4: endif meets the while of line 1\n"},
    {"only EndFunc ends a function", "Func f ( )\nendif\nwhile (1)\nEndFunc\nwend\n",
     "line 2: endif meets the Func of line 1\nline 4: EndFunc meets the while of line 3\nline 5: "
     "wend without an open block\n"},
    {"closer without any block", "wend\r\n", "line 1: wend without an open block\n"},
    {"else outside an if", "while (1)\nelse\nwend\n", "line 2: else inside the while of line 1\n"},
    {"error lines", "*** FATAL ERROR x\n*** INTERNAL ERROR Impossible to Convert : y\n",
     "line 1: error line: *** FATAL ERROR x\nline 2: error line: *** INTERNAL ERROR Impossible to "
     "Convert : y\n"},
    {"calls", "Func f ( $a)\nEndFunc\nf ( 1)\ng(2)\nMsgBox(0, 'h(x)', $v)\n$x = $arr(1)\n",
     "line 4: call of undefined function g\n"},
    {"keywords and comments are no calls", "if ($a) then ; g(\nendif\n", ""},
    {"last function may stay open", "Func f ( )\n  x()\n", ""},
    {"epilogue closes the last function", "Func f ( )\n  x()\n; epilogue\nFunc g()\nEndFunc\n", "",
     3},
    {"epilogue closes no other block", "while (1)\n; epilogue\nFunc g()\nEndFunc\n",
     "line 3: Func inside the open while of line 1\n", 2},
    {"two else branches", "if $a then\nelse\nif $b then\nelse\nendif\nelse\nendif\n",
     "line 6: second else of the if of line 1\n"},
    // A backslash escapes only a quote or a backslash in a string: the
    // first if holds a string that ends with a backslash, the second one a
    // string that never closes, so its then is no code.
    {"strings by the version-3 rule",
     "if x('C:\\Users\\\\' & $who & '\\a.ini') then\nendif\n"
     "if x('C:\\Users\\' & $who) then\nendif\n",
     "line 4: endif without an open block\n"},
    {"for and next", "for $i = 1 to 3\n  x()\nnext\nnext\n",
     "line 4: next without an open block\n"},
};

TEST(StructureCheck, Cases) {
  // Names in lower case: `MsgBox(` in the case "calls" matches `msgbox`, while `g` is neither here
  // nor defined by the script and is reported.
  const std::set<std::string> known = {"x", "msgbox"};
  for (const Case& c : kCases) {
    StructureCheckOptions options;
    options.epilogueLine = c.epilogueLine;
    options.errorLines = true;
    // The options hold only a pointer, so the set must outlive their use.
    options.knownFunctions = &known;
    // The whole text is compared, so the order and number of the problems count as much as their
    // wording.
    EXPECT_EQ(DescribeProblems(CheckStructure(c.script, options)), c.problems) << c.name;
  }
}

// Under the options of the test above both lines would be reported.
TEST(StructureCheck, WithoutRequestNeitherErrorLinesNorCalls) {
  EXPECT_EQ(DescribeProblems(CheckStructure("*** FATAL ERROR x\ng(1)\n", {})), "");
}

TEST(StructureCheck, MarkerLines) {
  struct Marker {
    const char* line;
    bool marker;
  };
  // A marker counts behind leading blanks and straight after code, but not behind a `;` or within
  // quotes, where it is the script's own text.
  const Marker kMarkers[] = {
      {"*** FATAL ERROR in nesting If/Else/Endif : L1", true},
      {"    *** INTERNAL ERROR Impossible to Convert : x", true},
      {"*   Warning MUST BE CHECKED MANUALLY    L ( )", true},
      {"Say(1)*** FATAL ERROR While referenced by GOTO, L", true},
      {"; *** FATAL ERROR in a comment", false},
      {"$x = '*** not a marker'", false},
  };
  for (const Marker& m : kMarkers) EXPECT_EQ(IsMarkerLine(m.line), m.marker) << m.line;
}

}  // namespace
}  // namespace yarshift
