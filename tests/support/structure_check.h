// Checks the block structure of a version-3 script: if/else/endif,
// while/wend, do/until, for/next and Func/EndFunc balanced, no "*** FATAL ERROR" or
// "*** INTERNAL ERROR" lines, and no call of a function that the script does
// not define and that is not among the known built-in functions.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace yarshift::testing {

// The first line of the epilogue that the shipped definitions write before
// the support functions. A function still open there (nothing closes the
// last function of a script) counts as closed.
inline constexpr std::string_view kEpilogueMarker =
    "; ==== Support functions added by the conversion ====";

struct StructureProblem {
  int line;             // 1-based line of the script
  std::string message;  // what is wrong
};

// `knownFunctions` holds the names (lower case) of the version-3 built-in
// functions the script may call without defining them.
std::vector<StructureProblem> CheckStructure(std::string_view script,
                                             const std::set<std::string>& knownFunctions);

// The problems as one text, one per line ("line N: message").
std::string DescribeProblems(const std::vector<StructureProblem>& problems);

}  // namespace yarshift::testing
