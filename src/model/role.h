// The role of a label: what label structuring made of it so far. The values
// are stored as they stand in the reference file, so they never change.
#pragma once

#include <cstdint>

namespace yarshift {

// A role is one number: 0 for none, negative for a routine (a function), 1
// to 999 the if level of the jumps that end at the label, 1000 a while
// label, 1000 + n the loop opened with n blocks open, 9999 a do-until
// label. Label structuring computes if levels from its counters, which
// badly nested jumps can leave anywhere, so any number may stand here; the
// predicates read it the way the structuring rules do.
struct Role {
  int32_t value = 0;

  static constexpr int32_t kWhileValue = 1000;
  static constexpr int32_t kDoUntilValue = 9999;
  static constexpr int32_t kAssumedFunctionValue = -1002;

  // The if level `level` (whatever the counters made of it).
  static constexpr Role IfLevel(int32_t level) { return Role{level}; }
  // The loop a label opens with `blocks` blocks open, itself included.
  static constexpr Role LoopLevel(int32_t blocks) { return Role{kWhileValue + blocks}; }

  constexpr bool IsNone() const { return value == 0; }
  // A function: called, listed, assumed, or one whose body is a loop.
  constexpr bool IsRoutine() const { return value < 0; }
  // A routine whose end or body the script's jumps shape: an assumed
  // function, or a function whose body is a do or a while loop.
  constexpr bool IsShapedRoutine() const { return value <= kAssumedFunctionValue; }
  constexpr bool IsWhile() const { return value == kWhileValue; }
  constexpr bool IsDoUntil() const { return value == kDoUntilValue; }
  // The head of a loop a jump back closes: a loop level or a do-until label.
  constexpr bool IsLoopHead() const { return value > kWhileValue; }
  // A loop opened by label structuring at a level (not a do-until label).
  constexpr bool IsLoopLevel() const { return value > kWhileValue && value < kDoUntilValue; }
  // An if level or the while role: what a first-argument jump can end.
  constexpr bool IsIfLevelOrWhile() const { return value >= 1 && value <= kWhileValue; }
  // Neither a routine nor any loop: a label a loop exit may land on.
  constexpr bool IsLoopOrRoutine() const { return value < 0 || value >= kWhileValue; }
  // The do-until label or the function with a do body an "until" closes.
  constexpr bool ClosesWithUntil() const;

  friend constexpr bool operator==(Role a, Role b) { return a.value == b.value; }
  friend constexpr bool operator!=(Role a, Role b) { return a.value != b.value; }
};

inline constexpr Role kRoleNone{0};
inline constexpr Role kRoleCalledFunction{-1000};
inline constexpr Role kRoleListedFunction{-1001};
inline constexpr Role kRoleAssumedFunction{Role::kAssumedFunctionValue};
inline constexpr Role kRoleFunctionDo{-1003};
inline constexpr Role kRoleFunctionWhile{-1004};
inline constexpr Role kRoleWhile{Role::kWhileValue};
inline constexpr Role kRoleDoUntil{Role::kDoUntilValue};

constexpr bool Role::ClosesWithUntil() const {
  return *this == kRoleDoUntil || *this == kRoleFunctionDo;
}

}  // namespace yarshift
