#include "support/structure_check.h"

#include <gtest/gtest.h>

namespace yarshift::testing {
namespace {

struct Case {
  const char* name;
  const char* script;
  const char* problems;  // DescribeProblems of the result
};

const Case kCases[] = {
    {"balanced", "if $a then\n  x()\nelse\nendif\nwhile (1)\nwend\ndo\nuntil $b\n", ""},
    {"single line if opens nothing", "if $a = 0 then continueloop\n", ""},
    {"unclosed if", "if $a then\n", "line 1: if never closed\n"},
    {"crossed blocks", "while (1)\nif $a then\nwend\nendif\n",
     "line 3: wend without while (open: if of line 2)\nline 1: while never closed\n"},
    {"error lines", "*** FATAL ERROR x\n*** INTERNAL ERROR Impossible to Convert : y\n",
     "line 1: error line: *** FATAL ERROR x\nline 2: error line: *** INTERNAL ERROR Impossible to "
     "Convert : y\n"},
    {"calls", "Func f ( $a)\nEndFunc\nf ( 1)\ng(2)\nMsgBox(0, 'h(x)', $v)\n$x = $arr(1)\n",
     "line 4: call of undefined function g\n"},
    {"keywords and comments are no calls", "if ($a) then ; g(\nendif\n", ""},
    {"last function may stay open", "Func f ( )\n  x()\n", ""},
    {"epilogue closes the last function",
     "Func f ( )\n  x()\n; ==== Support functions added by the conversion ====\nFunc "
     "g()\nEndFunc\n",
     ""},
    {"epilogue closes no other block",
     "while (1)\n; ==== Support functions added by the conversion ====\nFunc g()\nEndFunc\n",
     "line 3: Func inside an open while\nline 1: while never closed\n"},
    {"two else branches", "if $a then\nelse\nif $b then\nelse\nendif\nelse\nendif\n",
     "line 6: second else of the if of line 1\n"},
    {"for and next", "for $i = 1 to 3\n  x()\nnext\nnext\n", "line 4: next without for\n"},
};

TEST(StructureCheck, Cases) {
  for (const Case& c : kCases) {
    EXPECT_EQ(DescribeProblems(CheckStructure(c.script, {"x", "msgbox"})), c.problems) << c.name;
  }
}

}  // namespace
}  // namespace yarshift::testing
