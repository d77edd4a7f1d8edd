/*
 * Holds the bookkeeping one conversion run shares: the blocks open in the output, the sources of
 * ERRORLEVEL, the loop exits, and the chain of arguments that templates read their text from. Runs
 * in one process reuse the same ConversionState, so ResetRunState must come before each of them,
 * and it hands the grouped fields to their own Reset. Lines and labels are recorded without
 * duplicates while the ERRORLEVEL list is being built, and a later pass takes the listed lines
 * back through a cursor.
 */
#include "model/state.h"

#include <algorithm>

#include "definitions/definitions.h"
#include "model/symbols.h"

namespace yarshift {

// The view is no copy, so it holds only as long as the text the target points to. A pointer in the
// target must not be null, as the visitor reads through it; only the empty target gives empty
// text. A new alternative in Target needs an overload here, or std::visit does not compile.
std::string_view TargetText(const ArgumentLink::Target& target) {
  struct Visitor {
    std::string_view operator()(std::monostate) const { return {}; }
    std::string_view operator()(const StatementDef* def) const { return def->name; }
    std::string_view operator()(LabelEntry* label) const { return label->name; }
    std::string_view operator()(VariableEntry* variable) const { return variable->text; }
    std::string_view operator()(TextEntry* text) const { return text->text; }
    std::string_view operator()(const TemplateLine* line) const { return line->text; }
  };
  return std::visit(Visitor{}, target);
}

std::string_view TargetText(const ArgumentLink& link) { return TargetText(link.target); }

void ResetChain(ArgumentChain& chain) {
  chain.used = 0;
  // AppendLink hooks each new link behind `last`. Left set after a chain of one link, it would
  // make the reused first link its own successor, and a walk would never end.
  chain.last = nullptr;
}

void BlockState::Reset() {
  openBlocks = 0;
  openIfs = 0;
  // Depth 0 is enough to empty the stack: entries of ifStack at or above the depth are never read.
  ifStackDepth = 0;
  extraIfs = 0;
  openDoLoops = 0;
  inFunction = false;
  functionClosed = false;
  currentFunction = nullptr;
  ifTargets.clear();
}

bool BlockState::PushBlockIf() {
  if (ifStackDepth < 0) ifStackDepth = 0;
  if (ifStackDepth >= kIfStackLimit) return false;
  // The block count is the key for closing: an if pushed at 3 open blocks is popped only when
  // openBlocks is 3 again.
  ifStack[static_cast<size_t>(ifStackDepth++)] = openBlocks;
  return true;
}

bool BlockState::PopBlockIf() {
  // The depth never passes the stack's size; read nothing beyond it anyway.
  if (ifStackDepth > kIfStackLimit) ifStackDepth = kIfStackLimit;
  if (ifStackDepth <= 0 || ifStack[static_cast<size_t>(ifStackDepth - 1)] != openBlocks) {
    return false;
  }
  --ifStackDepth;
  return true;
}

namespace {

// The place (from 1) of `label` in `sources`, 0 when it has none there.
uint32_t PlaceOf(const LabelSources& sources, const LabelEntry* label) {
  const size_t n = label->number;
  // The first label filed under a number sets its place, so a place of 0 proves that no label with
  // this number was filed, and no search is needed.
  if (n >= sources.place.size() || sources.place[n] == 0) return 0;
  const uint32_t place = sources.place[n];
  if (sources.filed[place - 1].label == label) return place;
  // The number's place is another label's: this one, if filed, is in
  // `filed` alone.
  for (size_t i = 0; i < sources.filed.size(); ++i) {
    if (sources.filed[i].label == label) return static_cast<uint32_t>(i + 1);
  }
  return 0;
}

}  // namespace

// The reference holds only until another label is filed, since filed may then move its entries.
// Say A and B share number 7 and A was filed first, at place 3: place[7] stays 3, and B, filed
// fifth, is found by the search as 5.
ErrorLevelSources& LabelSources::operator[](const LabelEntry* label) {
  if (const uint32_t found = PlaceOf(*this, label)) return filed[found - 1].sources;
  const size_t n = label->number;
  // Grown by doubling at least, as label numbers mostly come in order.
  if (n >= place.size()) place.resize(std::max(n + 1, place.size() * 2), 0);
  filed.push_back({label, {}});
  // The first label filed under a number keeps its place.
  if (place[n] == 0) place[n] = static_cast<uint32_t>(filed.size());
  return filed.back().sources;
}

const ErrorLevelSources* LabelSources::Find(const LabelEntry* label) const {
  const uint32_t found = PlaceOf(*this, label);
  return found == 0 ? nullptr : &filed[found - 1].sources;
}

void ErrorLevelState::Reset() {
  returnErrorLines.clear();
  returnErrorCursor = 0;
  lastListedAt.clear();
  listedIndexed = 0;
  // A test before any setting statement reads the value the script starts with.
  errorSources = {};
  errorSources.start = true;
  recordedLineFlags.clear();
  recordedErrorLines.clear();
  returnSources.clear();
  testedCallees.clear();
  arrivalSources.clear();
  testedLabels.clear();
  testedCalleeSet.clear();
  testedLabelSet.clear();
  startTested = false;
  nestedStatements = 0;
  boundArguments = 0;
  deferredPending = false;
  deferredLine = nullptr;
  deferredAt = 0;
}

bool ErrorLevelState::RecordLine(int32_t line) {
  // Far more lines than any script holds go to the set, so that a stray
  // number cannot make the flags huge.
  constexpr int32_t kFlaggedLines = int32_t{1} << 26;
  if (line >= 0 && line < kFlaggedLines) {
    const size_t at = static_cast<size_t>(line);
    if (at >= recordedLineFlags.size()) {
      recordedLineFlags.resize(std::max(at + 1, recordedLineFlags.size() * 2), false);
    }
    if (recordedLineFlags[at]) return false;
    recordedLineFlags[at] = true;
  } else if (!recordedErrorLines.insert(line).second) {
    return false;
  }
  returnErrorLines.push_back(line);
  return true;
}

bool ErrorLevelState::RecordCallee(const LabelEntry* callee) {
  if (!testedCalleeSet.insert(callee).second) return false;
  testedCallees.push_back(callee);
  return true;
}

bool ErrorLevelState::RecordLabel(const LabelEntry* label) {
  if (!testedLabelSet.insert(label).second) return false;
  testedLabels.push_back(label);
  return true;
}

void ErrorLevelState::SortList() {
  std::sort(returnErrorLines.begin(), returnErrorLines.end());
  // Sorting moves positions but leaves the size as it was, so the size check in TakeListedLine
  // would not notice it.
  listedIndexed = 0;
}

bool ErrorLevelState::TakeListedLine(int32_t line) {
  // Every line of the script asks, so the list is not walked: the line is
  // there from the cursor on when its last position is.
  if (listedIndexed != returnErrorLines.size()) {
    lastListedAt.clear();
    for (size_t i = 0; i < returnErrorLines.size(); ++i) {
      lastListedAt[returnErrorLines[i]] = static_cast<int32_t>(i + 1);
    }
    listedIndexed = returnErrorLines.size();
  }
  auto last = lastListedAt.find(line);
  // With 10, 20, 30 listed and the cursor at 1, taking 10 moves the cursor to 2; asking for 10
  // again then fails, as its position 1 lies before the cursor. Taking 30 first also moves the
  // cursor only to 2, so 20 can still be taken.
  if (last == lastListedAt.end() || last->second < std::max(returnErrorCursor, 1)) return false;
  ++returnErrorCursor;
  return true;
}

void LoopExitState::Reset() {
  loopExitForm.clear();
  loopExitLines.clear();
  loopExitsFound.clear();
  openLoops.clear();
  closedLoopJumps.clear();
  closedLoopLine = 0;
  loopExitLabel = nullptr;
  loopExitLine = 0;
}

void LoopExitState::AddListedLine(int32_t line) {
  // Listed searches by halves and relies on this order.
  loopExitLines.insert(std::upper_bound(loopExitLines.begin(), loopExitLines.end(), line), line);
}

bool LoopExitState::Listed(int32_t line) const {
  return std::binary_search(loopExitLines.begin(), loopExitLines.end(), line);
}

// A field that must start afresh in each run needs a line here or in its group's Reset, or it
// keeps the last run's value.
void ResetRunState(ConversionState& state) {
  state.referenceLine = 0;
  state.unreadReference.clear();
  state.indent = 0;
  state.indentCapped = false;
  state.cutLinesReported = 0;
  state.tempCounter = 0;
  state.blocks.Reset();
  state.errorLevel.Reset();
  state.loopExits.Reset();
  state.usesInit = false;
  state.usesCmp = false;
  state.usesErr = false;
  state.usesIdx = false;
  state.currentStatement = nullptr;
  state.outputHasMarkers = false;
  state.outputLineOfSource.clear();
  state.firstLabelLines.clear();
  state.globalsHeadingWritten = false;
  state.foreignReferenceReported = false;
  state.arrayArguments.clear();
  state.partsArrays.clear();
  state.includesScripts = false;
  state.lastCodeLine = 0;
  state.conditionNotes.clear();
  state.outputOrigins.clear();
  state.flowLabels.clear();
  state.lineLabel = nullptr;
}

void ResetProgramState(ConversionState& state) {
  state.globalsWritten = false;
  state.errorLevel.replaying = false;
}

int ArgumentNumber(char digit) { return digit >= '1' && digit <= '9' ? digit - '0' : 0; }

const ArgumentLink* NthArgument(const ArgumentLink* slot, int n, bool headEnds) {
  if (slot == nullptr || n <= 0) return nullptr;
  // The slot itself is not counted: n = 1 is the link after it.
  const ArgumentLink* link = slot;
  for (int i = 0; i < n; ++i) {
    link = link->next;
    if (link == nullptr || link->kind.IsEnd()) return nullptr;
    if (headEnds && link->kind.IsStatement()) return nullptr;
  }
  return link;
}

std::string_view ArgumentText(const ArgumentLink* slot, char digit) {
  // A statement head does not stop this walk: it counts as an argument, and its text is the
  // statement's name. The digit "0" gives number 0, hence no link and empty text.
  const ArgumentLink* link = NthArgument(slot, ArgumentNumber(digit), false);
  return link == nullptr ? std::string_view() : TargetText(*link);
}

}  // namespace yarshift
