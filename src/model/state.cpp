#include "model/state.h"

#include "definitions/definitions.h"
#include "model/symbols.h"

namespace yarshift {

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
  chain.last = nullptr;
}

void ResetRunState(ConversionState& state) {
  state.referenceLine = 0;
  state.unreadReference.clear();
  state.indent = 0;
  state.indentCapped = false;
  state.openBlocks = 0;
  state.openIfs = 0;
  state.ifStackDepth = 0;
  state.extraIfs = 0;
  state.openDoLoops = 0;
  state.tempCounter = 0;
  // A test before any setting statement reads the value the script starts with.
  state.errorSources = {};
  state.errorSources.start = true;
  state.recordedErrorLines.clear();
  state.returnSources.clear();
  state.testedCallees.clear();
  state.arrivalSources.clear();
  state.testedLabels.clear();
  state.testedCalleeSet.clear();
  state.testedLabelSet.clear();
  state.startTested = false;
  state.nestedStatements = 0;
  state.boundArguments = 0;
  state.deferredAt = 0;
  state.returnErrorLines.clear();
  state.returnErrorCursor = 0;
  state.lastListedAt.clear();
  state.listedIndexed = 0;
  state.inFunction = false;
  state.functionClosed = false;
  state.deferredPending = false;
  state.usesInit = false;
  state.usesCmp = false;
  state.usesErr = false;
  state.usesIdx = false;
  state.currentStatement = nullptr;
  state.currentFunction = nullptr;
  state.deferredLine = nullptr;
  state.outputHasMarkers = false;
  state.outputLineOfSource.clear();
  state.globalsHeadingWritten = false;
  state.foreignReferenceReported = false;
  state.ifTargets.clear();
  state.arrayArguments.clear();
  state.partsArrays.clear();
  state.includesScripts = false;
  state.loopExitForm.clear();
  state.loopExitLines.clear();
  state.loopExitsFound.clear();
  state.openLoops.clear();
  state.closedLoopJumps.clear();
  state.closedLoopLine = 0;
  state.lastCodeLine = 0;
  state.loopExitLabel = nullptr;
  state.loopExitLine = 0;
  state.conditionNotes.clear();
  state.outputOrigins.clear();
}

int ArgumentNumber(char digit) { return digit >= '1' && digit <= '9' ? digit - '0' : 0; }

const ArgumentLink* NthArgument(const ArgumentLink* slot, int n, bool headEnds) {
  if (slot == nullptr || n <= 0) return nullptr;
  const ArgumentLink* link = slot;
  for (int i = 0; i < n; ++i) {
    link = link->next;
    if (link == nullptr || link->kind.IsEnd()) return nullptr;
    if (headEnds && link->kind.IsStatement()) return nullptr;
  }
  return link;
}

std::string_view ArgumentText(const ArgumentLink* slot, char digit) {
  const ArgumentLink* link = NthArgument(slot, ArgumentNumber(digit), false);
  return link == nullptr ? std::string_view() : TargetText(*link);
}

}  // namespace yarshift
