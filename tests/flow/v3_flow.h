// The version-3 side of the flow harness: the block forms the converter
// writes (Func/EndFunc and calls, while/wend, do/until, if/elseif/else/endif
// and one-line ifs, for/next, exitloop, continueloop, return, exit, and
// variables assigned and tested, such as helper variables) read into a tree
// and run with the answers of the script's tests.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "flow/flow.h"

namespace yarshift::flow {

enum class V3Kind { kSimple, kIf, kWhile, kDo, kFor };

struct V3Node {
  V3Kind kind = V3Kind::kSimple;
  int line = 0;
  std::string text;  // the statement, or the condition of if, while and until
  std::vector<V3Node> body;
  std::vector<V3Node> orElse;  // if: the else branch (an elseif is an if in it)
  std::string forVariable, forFrom, forTo;
};

struct V3Function {
  std::vector<std::string> parameters;
  std::vector<V3Node> body;
};

struct V3Program {
  std::vector<V3Node> main;
  std::map<std::string, V3Function> functions;  // lower-case name
  int markers = 0;                              // lines beginning with "*"
  std::set<std::string> helpers;                // $__ variables of the structuring
  std::string error;                            // "" when the blocks balance
  int errorLine = 0;
};

// Reads an output up to the support functions' line; the blocks must nest
// and balance, else `error` says where they do not.
V3Program ReadV3(const std::string& text);

// Runs the main part. `tests` gives the kind of every test key.
Trace RunV3(const V3Program& program, const TestTable& tests, const Answers& answers,
            const Limits& limits);

}  // namespace yarshift::flow
