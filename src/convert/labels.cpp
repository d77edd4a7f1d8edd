// Label structuring: labels, jumps, conditional jumps and subroutine calls of
// a version-2 script become Func/EndFunc, while/wend, do/until and
// if/else/endif blocks. The counters live in ctx.state.blocks; the role of every
// label lives in its LabelEntry and reaches the next phase through the
// reference file.
//
// The number of semicolons before the label name in a block keyword's
// comment tells which rule wrote the line; keep them as they are.
#include <algorithm>

#include "convert/errorlevel.h"
#include "convert/expansion.h"
#include "convert/flow_graph.h"
#include "convert/labels_internal.h"
#include "convert/loop_exits.h"
#include "convert/output.h"
#include "log/format.h"
#include "text/names.h"
#include "text/scanner.h"

namespace yarshift {

namespace {

// Closes the further ifs that end at `label` as well (conditional jumps to a
// label an open if already targets, counted in blocks.extraIfs): one
// "endif ... Force extra clausing" line each, one level out, one block and
// one if fewer each, stopping after the line that finds no block open.
// extraIfs becomes 0; nothing happens when it is 0 or less.
void CloseExtraIfs(Context& ctx, LabelEntry& label);

// True when the statement is the conditional jump that closes an open do
// loop, which its template writes as "until": its jump argument names a
// do-until label or a function whose body is a do loop. Any other
// conditional jump inside a do loop opens an if as it would outside one.
bool ClosesDoLoop(const ConversionState& s, const ArgumentLink* slot);

// Unwinds the block-ifs that templates opened with #[ and could not close
// because a label structure ended in between.
void UnwindIfStack(Context& ctx) {
  BlockState& b = ctx.state.blocks;
  // The stack has room for kIfStackLimit values; a depth beyond that (or
  // below 0) never reaches past the array.
  b.ifStackDepth = std::clamp(b.ifStackDepth, 0, kIfStackLimit);
  while (b.ifStackDepth > 0) {
    int32_t value = b.ifStack[static_cast<size_t>(--b.ifStackDepth)];
    if (value == b.openBlocks + 1) break;
    Outdent(ctx);
    Write(ctx, "endif\n");
  }
}

// An unconditional jump that becomes the end of a routine's while loop: the
// loop, the blocks still open in it and the function end here.
void CloseRoutineLoop(Context& ctx, std::string_view name) {
  CloseAllBlocks(ctx, CloseMode::kBlocks);
  WriteFormat(ctx, "EndFunc\t\t; %s\n", name);
  ctx.state.blocks.CloseFunction();
}

// `label` ends the innermost open if of a conditional jump. When that if was
// opened for another label, the jumps cross: their blocks balance, but the
// branches hold the wrong lines. The fault is marked where the label stands.
void EndIfOf(Context& ctx, LabelEntry& label) {
  std::vector<LabelEntry*>& targets = ctx.state.blocks.ifTargets;
  if (targets.empty()) return;
  if (targets.back() == &label) {
    targets.pop_back();
    return;
  }
  const std::string detail = label.name + " ends the if opened for " + targets.back()->name;
  ctx.state.flowFault = true;
  ReportInOutput(ctx, Severity::kError, MessageKind::kCrossedJumps, "Crossed jumps :", detail,
                 "*** FATAL ERROR Crossed jumps : " + detail + "\n", MarkerPlace::kOwnLine);
  // The label's own if (deeper down) is the one it ends: the if it closed
  // instead still ends at its own label, which reports nothing more.
  auto own = std::find(targets.rbegin(), targets.rend(), &label);
  if (own != targets.rend()) {
    targets.erase(std::prev(own.base()));
  } else {
    targets.pop_back();
  }
}

LabelEntry* TargetLabel(const ArgumentLink* head) {
  if (!head) return nullptr;
  LabelEntry* const* label = std::get_if<LabelEntry*>(&head->target);
  return label ? *label : nullptr;
}

// The label that argument `digit` names. A label link holds it already (a
// label of that name is that label: labels are made only where none of the
// name exists); any other text is looked up, and made a label when it is new.
LabelEntry* ArgumentLabel(Context& ctx, const ArgumentLink* slot, char digit) {
  const ArgumentLink* link = NthArgument(slot, ArgumentNumber(digit), false);
  if (link == nullptr) return nullptr;
  if (LabelEntry* label = TargetLabel(link)) return label;
  return FindOrAddLabel(ctx, TargetText(*link), true);
}

// Version 2 jumps to the first line that defines a label; a later one is
// reached only by falling through, and is most often a mistake.
void WarnSecondDefinition(Context& ctx, const std::string& name) {
  ReportInOutput(ctx, Severity::kWarning, MessageKind::kLabelDefinedTwice,
                 "Label defined a second time, jumps go to the first :", name,
                 Printf("*   Warning Label defined a second time, jumps go to the first : %s\n",
                        name.c_str()));
}

void MarkSecondDefinition(Context& ctx, const LabelEntry& label, const std::string& name) {
  const int32_t line = ctx.log.lineNumber;
  std::vector<int32_t>& firstLines = ctx.state.firstLabelLines;
  if (label.number >= firstLines.size()) {
    // Grown by doubling at least, as label numbers mostly come in order.
    firstLines.resize(std::max<size_t>(label.number + 1, firstLines.size() * 2),
                      ConversionState::kNoLabelLine);
  }
  int32_t& first = firstLines[label.number];
  if (first == ConversionState::kNoLabelLine) {
    first = line;
    // The same line converted again (a block written twice) is no second one.
  } else if (first != line) {
    WarnSecondDefinition(ctx, name);
  }
}

}  // namespace

void MarkHeldLabelDefinition(Context& ctx, const LabelEntry* entry, std::string_view name,
                             int32_t line) {
  // An entry of the name cut at a NUL is no label of the whole name.
  const LabelEntry* label = entry != nullptr && entry->name.size() == name.size()
                                ? entry
                                : FindLabel(ctx.symbols.labels, name);
  if (label == nullptr || label->definedLine == 0 || label->definedLine == line) return;
  ctx.log.lineNumber = line;
  WarnSecondDefinition(ctx, std::string(name));
}

int ConvertLabelLine(Context& ctx, std::string& line, int& cursor, const std::string& name,
                     bool topLevel) {
  if (ctx.options.traceDefinitions) LogFormat(ctx.log, "\t\tLabel : %s", name);

  bool failed = false;
  // A label line is the name and its colon and nothing else.
  if (CharAt(line, cursor) != '\0') {
    ReportError(ctx.log, MessageKind::kIllegalLabel, "Illegal label definition : ", name);
    failed = true;
  }
  LabelEntry* label = FindOrAddLabel(ctx, name, true);
  if (!label) {
    ReportError(ctx.log, MessageKind::kUnreferencedLabel, "Impossible to reference label : ", name);
    failed = true;
  }

  ArgumentLink::Target target;
  if (label) target = label;
  ArgumentLink* head = AppendLink(ctx.chain, target, kLinkLabel);
  AppendLink(ctx.chain, std::monostate{}, kLinkEnd);

  if (ctx.options.insertSource) {
    Write(ctx, Printf("\t\t\t; %d : %s:\n", ctx.log.lineNumber, name.c_str()));
  }
  if (label) MarkSecondDefinition(ctx, *label, name);
  if (label && !ctx.state.structured) DefineLabel(ctx, *label);

  if (failed) {
    // The counters have changed, but no terminator follows and nothing of
    // the label is expanded: no function header for a broken label line.
    WriteMarker(ctx, Printf("*** INTERNAL ERROR Impossible to Convert : %s\n", line.c_str()));
    return 1;
  }
  AppendLink(ctx.chain, std::monostate{}, kLinkEnd);
  if (!ctx.state.structured) ExpandStatement(ctx, head, topLevel);
  return 0;
}

void DefineLabel(Context& ctx, LabelEntry& label) {
  ConversionState& s = ctx.state;
  BlockState& b = s.blocks;
  const Role role = label.role;

  // Badly nested jumps can leave more closings than openings behind. For a
  // label without role that count means nothing is open: it must not keep
  // an assumed function from being recognised, and a new loop level must be
  // a loop level (above 1000), never an if level or the while role.
  if (role.IsNone() && b.openBlocks < 0) b.openBlocks = 0;
  if (LandLoopExits(ctx, label)) return;
  if (b.inFunction && role.IsNone() && b.openBlocks == 0 && b.functionClosed) {
    label.role = kRoleAssumedFunction;
    ReportInOutput(ctx, Severity::kWarning, MessageKind::kAssumedFunction, label.name,
                   " : can be a Function",
                   Printf("; TO BE CHECK Function assume : %s\n", label.name.c_str()));
    return;
  }
  if (role.IsNone()) {
    WriteIndent(ctx, 0);
    WriteFormat(ctx, "while (1)\t\t; %s", label.name);
    ++s.indent;
    if (!b.inFunction && b.openBlocks == 0) {
      WriteFormat(ctx, " : beginning of loop OR Func %s ()", label.name);
    }
    Write(ctx, "\n");
    ++b.openBlocks;
    label.role = Role::LoopLevel(b.openBlocks);
    OpenLoopOf(ctx, label);
    return;
  }
  if (role.IsDoUntil()) {
    WriteIndent(ctx, 0);
    WriteFormat(ctx, "do\t\t; %s\n", label.name);
    ++s.indent;
    ++b.openDoLoops;
    OpenLoopOf(ctx, label);
    return;
  }
  if (role.IsRoutine()) {
    // The function header follows in ExpandLabel.
    CloseAllBlocks(ctx, CloseMode::kBlocksAndFunction);
    return;
  }

  const int32_t level = b.openIfs + b.elseCount;
  if (role == Role::IfLevel(level) || role == Role::IfLevel(level + 1)) {
    EndIfOf(ctx, label);
    b.CloseIf();
    Outdent(ctx);
    WriteFormat(ctx, role == Role::IfLevel(level) ? "endif\t\t; %s\n" : "endif\t\t;; %s\n",
                label.name);
    CloseExtraIfs(ctx, label);
  } else if (role.value < level && b.elseCount > 0) {
    // The end of a then-branch whose else was written already.
    --b.elseCount;
  } else if (role.IsWhile()) {
    WriteIndent(ctx, 0);
    WriteFormat(ctx, "while(1)\t\t;;;;; %s\n", label.name);
    ++s.indent;
    OpenLoopOf(ctx, label);
  } else if (b.openBlocks == b.openIfs) {
    EndIfOf(ctx, label);
    b.CloseIf();
    Outdent(ctx);
    WriteFormat(ctx, "endif\t\t;;;; %s\n", label.name);
    CloseExtraIfs(ctx, label);
  } else {
    ctx.state.flowFault = true;
    ReportInOutput(ctx, Severity::kError, MessageKind::kIfElseNesting,
                   "ERROR in nesting If/Else/Endif : ", label.name,
                   Printf("*** FATAL ERROR in nesting If/Else/Endif : %s\n", label.name.c_str()));
    b.elseCount = 0;
  }
  UnwindIfStack(ctx);
}

namespace {

void CloseExtraIfs(Context& ctx, LabelEntry& label) {
  BlockState& b = ctx.state.blocks;
  if (b.extraIfs <= 0) return;
  for (int32_t i = 0; i < b.extraIfs; ++i) {
    Outdent(ctx);
    WriteFormat(ctx, "endif\t\t; %s Force extra clausing\n", label.name);
    if (!b.ifTargets.empty() && b.ifTargets.back() == &label) b.ifTargets.pop_back();
    if (b.openBlocks == 0) break;
    b.CloseIf();
  }
  b.extraIfs = 0;
}

}  // namespace

void CloseAllBlocks(Context& ctx, CloseMode mode) {
  ConversionState& s = ctx.state;
  BlockState& b = s.blocks;
  bool wrote = false;
  CloseEveryLoop(ctx);
  b.ifTargets.clear();
  if (b.openBlocks > 0) {
    // The ifs are the innermost blocks, the loops around them. Counters that
    // badly nested jumps left inconsistent (more ifs than blocks, or fewer
    // than none) never make this write more closings than blocks are open.
    const int32_t ifs = std::clamp(b.openIfs, 0, b.openBlocks);
    while (b.openBlocks > ifs) {
      --b.openBlocks;
      Outdent(ctx);
      Write(ctx, "wend\t\t; close all loops\n");
    }
    while (b.openBlocks > 0) {
      --b.openBlocks;
      Outdent(ctx);
      Write(ctx, "endif\t\t; close all if\n");
    }
    b.openIfs = 0;
    b.elseCount = 0;
    wrote = true;
  }
  if (mode == CloseMode::kBlocksAndFunction && b.FunctionOpen()) {
    // The function's end returns with whatever set ERRORLEVEL last.
    NoteReturn(ctx);
    Write(ctx, "\n");
    b.CloseFunction();
    Write(ctx, "EndFunc");
    if (b.currentFunction) WriteFormat(ctx, "\t\t; %s", b.currentFunction->name);
    Write(ctx, "\n");
  }
  if (wrote) Write(ctx, "\n");
  s.indent = 0;
}

LabelEntry* BindLabelArgument(Context& ctx, std::string& line, int& cursor, uint32_t typeIndex) {
  while (IsBlank(CharAt(line, cursor))) ++cursor;
  std::string_view rest;
  if (cursor >= 0 && static_cast<size_t>(cursor) < line.size()) {
    rest = std::string_view(line).substr(static_cast<size_t>(cursor));
  }
  cursor = static_cast<int>(line.size());
  LabelEntry* label = ctx.state.lineLabel;
  // The structurer names the label it found on the line; a name that is
  // not that label's is looked up as any other.
  if (label == nullptr || !EqualsNoCase(label->name, CutAtNul(rest)))
    label = FindOrAddLabel(ctx, rest, true);
  if (!label) return nullptr;

  if (typeIndex == kFunc) {
    if (label->role.IsNone()) label->role = kRoleCalledFunction;
    return label;
  }
  if (typeIndex != kElse || ctx.state.structured) return label;

  // A conditional jump: it opens an if unless its target tells otherwise.
  ConversionState& s = ctx.state;
  BlockState& b = s.blocks;
  if (BindLoopExit(ctx, *label)) return label;
  const int32_t blocksBefore = b.openBlocks;
  const int32_t ifsBefore = b.openIfs;
  b.OpenIf();
  Role& role = label->role;
  if (role.IsNone()) {
    role = Role::IfLevel(b.elseCount - b.extraIfs + b.openIfs);
    b.ifTargets.push_back(label);
  } else if (role.IsShapedRoutine()) {
    b.CloseIf();
    CloseAllBlocks(ctx, CloseMode::kBlocks);
    if (role != kRoleFunctionDo) {
      ctx.state.flowFault = true;
      ReportInOutput(
          ctx, Severity::kWarning, MessageKind::kRoutineToUntil,
          "Reference to a Routine label, translated to UNTIL : ", label->name,
          Printf("*   Warning DO must be inserted after Func %s ( )\n", label->name.c_str()));
      role = kRoleFunctionDo;
      ++b.openDoLoops;
    }
  } else if (role.IsWhile() || role.IsDoUntil()) {
    // The template writes "continueloop" or "until"; no block is opened.
    b.CloseIf();
    if (role.IsDoUntil()) CloseLoopOf(ctx, *label);
  } else if (role.IsLoopLevel()) {
    CloseLoopOf(ctx, *label);
    ctx.state.flowFault = true;
    ReportInOutput(ctx, Severity::kError, MessageKind::kWhileByGoto,
                   "Reference to a While label need to be changed to DO UNTIL : ", label->name,
                   Printf("*** FATAL ERROR While referenced by GOTO, %s\n", label->name.c_str()));
    if (blocksBefore > ifsBefore) {
      role = kRoleDoUntil;
      b.openDoLoops += blocksBefore - ifsBefore;
      b.openBlocks = ifsBefore;
    } else {
      b.openBlocks = blocksBefore;
    }
    b.openIfs = ifsBefore;
  } else {
    // A further if that ends at a label an open if already targets.
    ++b.extraIfs;
    role = Role::IfLevel(b.openIfs);
    b.ifTargets.push_back(label);
  }
  return label;
}

void ExpandLabel(Context& ctx, ArgumentLink* head) {
  LabelEntry* label = TargetLabel(head);
  if (!label) return;
  EnterLabelErrorLevel(ctx, *label);
  ConversionState& s = ctx.state;
  BlockState& b = s.blocks;
  const Role role = label->role;
  if (role.IsRoutine()) {
    b.EnterFunction(label);
    s.indent = 1;
    b.openBlocks = 0;
    WriteFormat(ctx, "Func %s\n", RenderSignature(ctx, *label, SignatureForm::DefinitionForm));
    if (role == kRoleFunctionDo) {
      WriteFormat(ctx, "Do\t\t; %s\n", label->name);
      ++b.openDoLoops;
      OpenLoopOf(ctx, *label);
    } else if (role == kRoleFunctionWhile) {
      WriteFormat(ctx, "While (1)\t\t; %s\n", label->name);
      OpenLoopOf(ctx, *label);
    }
    return;
  }
  if (role.value > 0 && (b.openIfs < 0 || b.openIfs < b.elseCount)) {
    ctx.state.flowFault = true;
    ReportInOutput(ctx, Severity::kError, MessageKind::kUnsupportedIf,
                   "Unsupported IF nesting : ", label->name,
                   Printf("*** FATAL ERROR Unsupported IF nesting : %s\n", label->name.c_str()));
    b.openIfs = 0;
    b.elseCount = 0;
  }
}

namespace {

// Reports `message` about the label `name` and repeats both in a marker
// line of their own ("*** FATAL ERROR Unsupported While nesting : top").
void MarkLabelLine(Context& ctx, Severity severity, MessageKind kind, std::string_view message,
                   std::string_view name) {
  std::string marker = severity == Severity::kError ? "*** FATAL ERROR " : "*   Warning ";
  marker.append(message).append(name).append("\n");
  ReportInOutput(ctx, severity, kind, message, name, marker, MarkerPlace::kOwnLine);
}

// A jump back to the loop whose head is `label` (a loop level or a do-until
// label): every block above and including it ends here.
LabelDirectiveResult JumpBackToLoop(Context& ctx, LabelEntry& label, std::string_view name) {
  BlockState& b = ctx.state.blocks;
  Role& role = label.role;
  // In the script the loop ends here whatever the counters say, so its
  // exits are found even where this run's blocks went wrong.
  CloseLoopOf(ctx, label);
  while (b.openBlocks > 0) {
    Outdent(ctx);
    WriteFormat(ctx, "wend\t\t\t; %s\n", name);
    const int32_t level = b.openBlocks--;
    if (role == Role::LoopLevel(level)) return LabelDirectiveResult::kStop;
  }
  if (role.IsDoUntil()) {
    ctx.state.flowFault = true;
    MarkLabelLine(ctx, Severity::kWarning, MessageKind::kDoUntilToWhile,
                  "Reference to a Do Until label changed to While label : ", name);
    role = kRoleWhile;
    Outdent(ctx);
    WriteFormat(ctx, "wend\t\t;;;;; %s\n", name);
  } else {
    ctx.state.flowFault = true;
    // The jump closes no loop: the reader must see where it stood.
    MarkLabelLine(ctx, Severity::kError, MessageKind::kUnsupportedWhile,
                  "Unsupported While nesting : ", name);
  }
  return LabelDirectiveResult::kStop;
}

}  // namespace

LabelDirectiveResult LabelDirective(Context& ctx, const ArgumentLink* slot, char digit) {
  ConversionState& s = ctx.state;
  BlockState& b = s.blocks;
  const std::string_view name = ArgumentText(slot, digit);
  const bool firstArgument = digit == '1';

  // The structurer writes what a jump does.
  if (s.structured) return LabelDirectiveResult::kStop;
  LabelEntry* label = ArgumentLabel(ctx, slot, digit);
  if (!label) {
    MarkLabelLine(ctx, Severity::kError, MessageKind::kUnreferencedLabel,
                  "Impossible to reference label : ", name);
    return LabelDirectiveResult::kStop;
  }
  Role& role = label->role;

  if (role.IsLoopHead()) return JumpBackToLoop(ctx, *label, name);
  if (role.IsNone() && firstArgument && b.openIfs > 0) {
    // A forward jump out of an open if: the end of its then-branch.
    ++b.elseCount;
    if (b.extraIfs != 0) CloseExtraIfs(ctx, *label);
    role = Role::IfLevel(b.elseCount + b.openIfs);
    // The if now ends at the else branch's label.
    if (!b.ifTargets.empty()) b.ifTargets.back() = label;
    WriteIndent(ctx, -1);
    WriteFormat(ctx, "else\t\t;; %s\n", name);
    return LabelDirectiveResult::kStop;
  }
  if (role.IsIfLevelOrWhile() && firstArgument) {
    if (role.IsWhile()) {
      Outdent(ctx);
      WriteFormat(ctx, "wend\t\t;;;;; %s\n", name);
      CloseLoopOf(ctx, *label);
      return LabelDirectiveResult::kStop;
    }
    if (b.openIfs > 0) {
      ++b.elseCount;
      role = Role::IfLevel(b.elseCount - b.extraIfs + b.openIfs);
      ++b.extraIfs;
      if (!b.ifTargets.empty()) b.ifTargets.back() = label;
      WriteIndent(ctx, -1);
      WriteFormat(ctx, "else\t\t;;; %s\n", name);
      return LabelDirectiveResult::kStop;
    }
  }
  if (role == kRoleFunctionWhile) {
    Outdent(ctx);
    WriteFormat(ctx, "wend\t\t\t; %s\n", name);
    CloseLoopOf(ctx, *label);
    CloseRoutineLoop(ctx, name);
    return LabelDirectiveResult::kStop;
  }
  if (role.IsShapedRoutine()) {
    WriteIndent(ctx, 0);
    WriteFormat(ctx, "wend\t\t\t; %s\n", name);
    ctx.state.flowFault = true;
    ReportInOutput(ctx, Severity::kWarning, MessageKind::kRoutineToWend,
                   "Reference to a Routine label, converted to WEND : ", name,
                   Printf("*   Warning WHILE(1) must be inserted after FUNC %s ();\t\twhile (1)\n",
                          std::string(name).c_str()));
    role = kRoleFunctionWhile;
    CloseRoutineLoop(ctx, name);
    return LabelDirectiveResult::kStop;
  }
  if (role.IsNone()) {
    b.openBlocks = 0;
    role = kRoleAssumedFunction;
    ctx.state.flowFault = true;
    ReportInOutput(ctx, Severity::kWarning, MessageKind::kUndefinedLabel,
                   "Not defined label, converted to GOSUB : ", name,
                   "*   Warning MUST BE CHECKED MANUALLY");
  }
  // The rest of the template line is written as a line of its own.
  return LabelDirectiveResult::kRestartSegments;
}

namespace {

bool ClosesDoLoop(const ConversionState& s, const ArgumentLink* slot) {
  if (s.blocks.openDoLoops <= 0 || slot == nullptr) return false;
  for (const ArgumentLink* link = slot->next; link != nullptr && !link->kind.EndsArguments();
       link = link->next) {
    if (!link->kind.IsArgumentOf(kElse)) continue;
    LabelEntry* const* label = std::get_if<LabelEntry*>(&link->target);
    if (label != nullptr && *label != nullptr && (*label)->role.ClosesWithUntil()) {
      return true;
    }
  }
  return false;
}

}  // namespace

void StartConditionLine(Context& ctx, const ArgumentLink* slot) {
  if (ctx.state.structured) return;  // the structurer sets the level
  // A line that closes a do loop as "until" stands one level out.
  if (ClosesDoLoop(ctx.state, slot)) --ctx.state.indent;
}

void WriteConditionKeyword(Context& ctx, const ArgumentLink* slot) {
  if (ctx.state.structured) {
    Write(ctx, ctx.state.flowKeyword);
    return;
  }
  Write(ctx, ClosesDoLoop(ctx.state, slot) ? "until" : "if");
}

namespace {

// The label of the statement's conditional jump argument, or nullptr.
const LabelEntry* ElseTarget(const ArgumentLink* slot) {
  for (const ArgumentLink* link = slot == nullptr ? nullptr : slot->next;
       link != nullptr && !link->kind.EndsArguments(); link = link->next) {
    LabelEntry* const* label = std::get_if<LabelEntry*>(&link->target);
    if (link->kind.IsArgumentOf(kElse) && label != nullptr) return *label;
  }
  return nullptr;
}

}  // namespace

void WriteThen(Context& ctx, const ArgumentLink* slot) {
  ConversionState& s = ctx.state;
  BlockState& b = s.blocks;
  // What follows "then" runs when the jump is not taken, except after the
  // "= 0" of the forms that do what the jump does.
  ConditionNote& note = s.conditionNotes.emplace_back(ConditionNote{ctx.log.lineNumber, false});
  if (s.structured) {
    note.taken = s.flowTaken;
    Write(ctx, s.flowThen);
    return;
  }
  if (ClosesDoLoop(s, slot)) {
    // The line closes a do loop: its "until" needs no "then".
    --b.openDoLoops;
    return;
  }
  if (IsLoopExitJump(ctx, ElseTarget(slot))) {
    // The test leaves the loop: it opens no block.
    note.taken = true;
    Write(ctx, s.loopExits.loopExitForm);
    return;
  }
  LabelEntry* label = ArgumentLabel(ctx, slot, '4');
  if (label != nullptr && label->role.IsWhile()) {
    note.taken = true;
    Write(ctx, " = 0 then continueloop");
    return;
  }
  Write(ctx, "then");
  ++s.indent;
}

void EndMainPart(Context& ctx, bool topLevel) {
  ConversionState& s = ctx.state;
  BlockState& b = s.blocks;
  if (s.structured) return;  // the structurer ends its functions itself
  if (ctx.symbols.labels.entries.empty()) {
    b.EndMainPart();
  } else if (b.openBlocks == 0 && topLevel) {
    CloseAllBlocks(ctx, CloseMode::kBlocksAndFunction);
    b.EndMainPart();
  }
}

bool WriteMainLevelReturn(Context& ctx, const StatementDef& def, std::string_view form) {
  if (ctx.state.blocks.FunctionOpen()) return false;
  // The check of the control flow takes only a return as the end there.
  int label = -1;
  if (ClassifyStatement(def, label) != FlowLineKind::kReturn) return false;
  // Version 3 has no return outside a function; the comment keeps what
  // the script meant to a reader.
  Write(ctx, "exit\t\t; ");
  Write(ctx, form);
  return true;
}

}  // namespace yarshift
