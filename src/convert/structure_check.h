// The block structure check of a version-3 script: if/else/endif,
// while/wend, do/until, for/next and Func/EndFunc must nest and balance.
// The program checks every script it writes with it; the tests check the
// example corpus with it, together with the error lines and the calls of
// functions the script does not define.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace yarshift {

enum class StructureFault {
  kCloserMismatch,   // a closing keyword meets another block, or none
  kNeverClosed,      // a block is still open at the end (or at the epilogue)
  kElseOutsideIf,    // an else whose innermost block is no if
  kSecondElse,       // a second else of the same if
  kFuncInsideBlock,  // Func while a block is open
  kErrorLine,        // a "*** FATAL ERROR" or "*** INTERNAL ERROR" line (on request)
  kUndefinedCall,    // a call of a function neither defined nor known (on request)
};

struct StructureProblem {
  StructureFault fault;
  int line;          // 1-based line of the script at which the fault shows
  std::string word;  // the keyword met, the function called or the error line
  std::string open;  // the innermost open block's keyword (lower case); empty for none
  int openLine = 0;  // the line of that block, 0 for none
};

struct StructureCheckOptions {
  // The 1-based line at which the support functions of the epilogue begin;
  // a single function still open there counts as closed (nothing closes the
  // last function of a script). 0 when the script has no epilogue.
  int epilogueLine = 0;
  // Also report error lines.
  bool errorLines = false;
  // When set, also report calls of functions that the script does not
  // define and that this set (lower-case names) does not hold.
  const std::set<std::string>* knownFunctions = nullptr;
};

// Lines end at "\n"; a "\r" before it is ignored. Problems come in the
// order of their lines, except that blocks never closed and undefined calls
// come last.
std::vector<StructureProblem> CheckStructure(std::string_view script,
                                             const StructureCheckOptions& options);

// The same check fed one line at a time, for a script read in pieces:
// CheckStructureLine for each line in order (without its "\n"), then
// FinishStructureCheck, which gives what CheckStructure gives for the
// script made of those lines.
struct StructureWalk {
  struct Open {
    std::string keyword;
    int line;
    bool hasElse = false;
  };
  StructureCheckOptions options;
  std::vector<StructureProblem> problems;
  std::vector<Open> open;  // the blocks open at the line walked last
  std::set<std::string> defined;
  std::multimap<std::string, int> called;
  int number = 0;    // lines walked so far
  std::string code;  // the code of the line walked last, its buffer kept
};
void CheckStructureLine(StructureWalk& walk, std::string_view line);
std::vector<StructureProblem> FinishStructureCheck(StructureWalk& walk);

// What is wrong, in words, with `openLine` as given: for instance "wend
// meets the if of line 4".
std::string DescribeFault(const StructureProblem& problem, int openLine);

// The problems as one text, one per line ("line N: " and DescribeFault with
// the script's own line numbers).
std::string DescribeProblems(const std::vector<StructureProblem>& problems);

// True when the line is one the conversion writes to say that something
// must be checked: an error line, a warning line or a structure marker
// ("*** FATAL ERROR", "*** INTERNAL ERROR", "*   Warning", among them "MUST
// BE CHECKED MANUALLY"). Comment lines never are.
bool IsMarkerLine(std::string_view line);

}  // namespace yarshift
