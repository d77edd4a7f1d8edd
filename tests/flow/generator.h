// Random version-2 scripts in the shipped language, built from the jump
// patterns that real scripts use (error exits at the end, retry loops, loops
// left from two levels, menus, ...) and from arbitrary and irreducible jump
// graphs. Every test has a key of its own and every Say a text of its own,
// so that the flow harness can match a script's runs with its output's.
#pragma once

#include <string>
#include <vector>

#include "flow/flow.h"

namespace yarshift::flow {

enum class Shape {
  kStraight,          // no jumps: Say, tests of command and call form, Call, Repeat
  kErrorExits,        // error exits collected at the end, in the order of their tests
  kRetryFar,          // a retry loop that leaves to a label further down
  kTwoLevelExit,      // a loop left from two levels at once
  kMenu,              // a head, tests dispatching to handlers after it, each jumping back
  kMultiBack,         // several jumps back to one head
  kSkipContinue,      // a one-operand skip test used as continue
  kSubRetry,          // a subroutine that retries by jumping to its own head
  kSharedErrorExit,   // subroutines jumping to one shared error exit
  kQuitBeforeLabel,   // Quit inside a test before the first label
  kGuardsIfElse,      // two guards to one label, then an if/else chain of jumps
  kJumpIntoIf,        // a jump back into an if
  kDeadAfterJump,     // code after the jump that ends a then-branch
  kUnnamedLabelLoop,  // a label that nothing names, inside a loop
  kForwardJump,       // a forward jump outside any test
  kArbitrary,         // an arbitrary jump graph
  kIrreducible,       // a loop entered at two places
  kCount,
};

const char* ShapeName(Shape shape);

struct GeneratedScript {
  std::string text;
  std::vector<Shape> shapes;
};

// A script of one to three parts, mostly patterns, some arbitrary graphs.
GeneratedScript GenerateScript(Random& random);

// A script of the given shapes, in that order (filler between them).
GeneratedScript GenerateShapes(Random& random, const std::vector<Shape>& shapes);

}  // namespace yarshift::flow
