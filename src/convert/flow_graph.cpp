// The control-flow model of a whole script: statements classified by their
// templates, grouped into basic blocks with their edges.
#include "convert/flow_graph.h"

#include <algorithm>
#include <unordered_map>

#include "text/scanner.h"

namespace yarshift {

namespace {

bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }

bool TemplatesHold(const StatementDef& def, std::string_view directive) {
  for (const TemplateLine& line : def.templates) {
    if (line.text.find(directive) != std::string::npos) return true;
  }
  return false;
}

// The first template line begins with the label directive on a digit.
bool StartsWithLabelDirective(const StatementDef& def) {
  if (def.templates.empty()) return false;
  const std::string& text = def.templates.front().text;
  return text.size() >= 3 && text[0] == '#' && text[1] == '?' && text[2] >= '1' && text[2] <= '9';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlankChar(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankChar(text.back())) text.remove_suffix(1);
  return text;
}

bool EndsBlock(FlowLineKind kind) {
  return kind == FlowLineKind::kJump || kind == FlowLineKind::kBranch ||
         kind == FlowLineKind::kReturn || kind == FlowLineKind::kExit;
}

FlowEnd EndOf(FlowLineKind kind) {
  switch (kind) {
    case FlowLineKind::kJump:
      return FlowEnd::kJump;
    case FlowLineKind::kBranch:
      return FlowEnd::kBranch;
    case FlowLineKind::kReturn:
      return FlowEnd::kReturn;
    case FlowLineKind::kExit:
      return FlowEnd::kExit;
    default:
      return FlowEnd::kFall;
  }
}

// Cuts the lines into blocks: a block begins at a label (with the comments
// and empty lines right before it) and after a line that ends one.
void CutBlocks(FlowGraph& graph) {
  const int32_t count = static_cast<int32_t>(graph.lines.size());
  // Room for every block made at once (each label and each line that ends
  // one can begin one more): a vector doubled to its size would have each
  // page touched anew.
  size_t most = 1;
  for (const FlowLine& line : graph.lines) {
    if (line.kind == FlowLineKind::kLabel || EndsBlock(line.kind)) ++most;
  }
  graph.blocks.reserve(most);
  int32_t start = 0;       // where the block being filled begins
  int32_t textRun = -1;    // the first of the text lines right before this one
  bool holdsCode = false;  // the block being filled has a statement or label
  auto close = [&](int32_t last, FlowEnd end) {
    graph.blocks.push_back({.firstLine = start, .lastLine = last, .end = end});
    start = last + 1;
    holdsCode = false;
  };
  for (int32_t i = 0; i < count; ++i) {
    const FlowLine& line = graph.lines[static_cast<size_t>(i)];
    if (line.kind == FlowLineKind::kText) {
      if (textRun < 0) textRun = i;
      continue;
    }
    if (line.kind == FlowLineKind::kLabel && holdsCode) {
      close((textRun >= 0 ? textRun : i) - 1, FlowEnd::kFall);
    }
    textRun = -1;
    holdsCode = true;
    if (line.kind == FlowLineKind::kLabel) {
      // A label defined twice begins the block of its first definition.
      int32_t& block = graph.labelBlock[static_cast<size_t>(line.label)];
      if (block == kNoBlock) block = static_cast<int32_t>(graph.blocks.size());
    }
    if (EndsBlock(line.kind)) close(i, EndOf(line.kind));
  }
  if (start < count || graph.blocks.empty()) close(count - 1, FlowEnd::kFall);
}

// Gives every block its edges and lists the labels called, in the order of
// their definitions.
void LinkBlocks(FlowGraph& graph) {
  const int32_t count = static_cast<int32_t>(graph.blocks.size());
  std::vector<bool> called(graph.labels.size(), false);
  for (int32_t b = 0; b < count; ++b) {
    FlowBlock& block = graph.blocks[static_cast<size_t>(b)];
    if (block.end == FlowEnd::kJump || block.end == FlowEnd::kBranch) {
      const FlowLine& last = graph.lines[static_cast<size_t>(block.lastLine)];
      block.target = graph.labelBlock[static_cast<size_t>(last.label)];
      if (block.target == kNoBlock) {
        // Nothing after the jump is lost: the script goes on below it.
        block.end = FlowEnd::kFall;
        block.undefinedTarget = true;
      }
    }
    if (block.end == FlowEnd::kFall || block.end == FlowEnd::kBranch) {
      block.next = b + 1 < count ? b + 1 : kNoBlock;
    }
    for (int32_t i = block.firstLine; i <= block.lastLine; ++i) {
      const FlowLine& line = graph.lines[static_cast<size_t>(i)];
      if ((line.kind == FlowLineKind::kCall || line.kind == FlowLineKind::kTestCall) &&
          line.label >= 0) {
        called[static_cast<size_t>(line.label)] = true;
      }
    }
  }
  for (int32_t b = 0; b < count; ++b) {
    const FlowBlock& block = graph.blocks[static_cast<size_t>(b)];
    for (int32_t i = block.firstLine; i <= block.lastLine; ++i) {
      const FlowLine& line = graph.lines[static_cast<size_t>(i)];
      if (line.kind == FlowLineKind::kLabel && called[static_cast<size_t>(line.label)] &&
          graph.labelBlock[static_cast<size_t>(line.label)] == b) {
        graph.functions.push_back(line.label);
        called[static_cast<size_t>(line.label)] = false;
      }
    }
  }
}

}  // namespace

FlowLineKind ClassifyStatement(const StatementDef& def, int& labelParameter) {
  labelParameter = -1;
  int label = -1;
  int func = -1;
  int branch = -1;
  bool word = false;  // the word of a test's nested jump or call stands before the label
  for (size_t p = 0; p < def.parameters.size(); ++p) {
    const uint32_t index = def.parameters[p]->index;
    if (index == kElse && branch < 0) branch = static_cast<int>(p);
    if (index == kFunc && func < 0) {
      func = static_cast<int>(p);
      word = p > 0 && def.parameters[p - 1]->index == kGoto;
    }
    if (index == kLabel && label < 0) label = static_cast<int>(p);
  }
  if (branch >= 0) {
    labelParameter = branch;
    return FlowLineKind::kBranch;
  }
  if (label >= 0 && StartsWithLabelDirective(def)) {
    labelParameter = label;
    return FlowLineKind::kJump;
  }
  if (func >= 0) {
    labelParameter = func;
    return word ? FlowLineKind::kTestCall : FlowLineKind::kCall;
  }
  if (TemplatesHold(def, "#)")) {
    return TemplatesHold(def, "#R") ? FlowLineKind::kReturn : FlowLineKind::kExit;
  }
  return FlowLineKind::kStatement;
}

int NestedStatementParameter(const StatementDef& def) {
  if (def.parameters.empty() || def.parameters.back()->index != kCommand) return -1;
  if (!TemplatesHold(def, "#[") || !TemplatesHold(def, "#C")) return -1;
  return static_cast<int>(def.parameters.size()) - 1;
}

std::string_view LabelArgumentOf(std::string_view line, int cursor, int parameter) {
  size_t at = cursor < 0 ? 0 : static_cast<size_t>(cursor);
  for (int skipped = 0; skipped < parameter && at < line.size(); ++skipped) {
    // An argument ends at a comma that no backslash escapes.
    while (at < line.size() && line[at] != ',') {
      if (line[at] == '\\') ++at;
      ++at;
    }
    if (at < line.size()) ++at;
  }
  if (at >= line.size()) return {};
  return TrimBlanks(line.substr(at));
}

uint32_t FlowGraphBuilder::FoldedHash(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return hash;
}

void FlowGraphBuilder::Grow() {
  // Kept at most half full, so a probe ends soon at a free slot.
  slots_.assign(slots_.empty() ? 1024 : slots_.size() * 2, Slot{});
  const size_t mask = slots_.size() - 1;
  for (size_t label = 0; label < hashes_.size(); ++label) {
    size_t at = hashes_[label] & mask;
    while (slots_[at].label >= 0) at = (at + 1) & mask;
    slots_[at] = {static_cast<int32_t>(label), hashes_[label]};
  }
}

int32_t FlowGraphBuilder::LabelOf(std::string_view name) {
  if ((hashes_.size() + 1) * 2 > slots_.size()) Grow();
  const uint32_t hash = FoldedHash(name);
  const size_t mask = slots_.size() - 1;
  size_t at = hash & mask;
  for (; slots_[at].label >= 0; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.hash == hash && EqualsNoCase(graph_.labels[static_cast<size_t>(slot.label)], name)) {
      return slot.label;
    }
  }
  const int32_t label = static_cast<int32_t>(graph_.labels.size());
  slots_[at] = {label, hash};
  hashes_.push_back(hash);
  graph_.labels.push_back(name);
  graph_.labelBlock.push_back(kNoBlock);
  return label;
}

void FlowGraphBuilder::Add(std::string_view text, const LineSelection& selection) {
  FlowLine& line = graph_.lines.emplace_back();
  if (arguments_) {
    // Whatever it reads like, the statement before takes this line whole.
    arguments_ = false;
    line.kind = FlowLineKind::kArguments;
    graph_.argumentLines.push_back(static_cast<int32_t>(graph_.lines.size() - 1));
    return;
  }
  size_t first = 0;
  while (first < text.size() && IsBlankChar(text[first])) ++first;
  if (first == text.size() || text[first] == ';') return;
  if (selection.label) {
    // A label line with text after its colon is no label definition.
    if (static_cast<size_t>(selection.cursor) < text.size()) {
      line.kind = FlowLineKind::kStatement;
      return;
    }
    const int32_t label = LabelOf(text.substr(static_cast<size_t>(selection.tokenStart),
                                              static_cast<size_t>(selection.tokenSize)));
    graph_.lines.back() = {FlowLineKind::kLabel, label};
    return;
  }
  line.kind = FlowLineKind::kStatement;
  if (selection.def == nullptr) return;
  const std::vector<const ParameterType*>& parameters = selection.def->parameters;
  arguments_ = !parameters.empty() && parameters.front()->index == kNLCommand;
  const DefKind& def = KindOf(*selection.def);
  if (def.nested >= 0) {
    AddNested(text, selection.cursor, def.nested);
    return;
  }
  const FlowLineKind kind = def.kind;
  if (def.label < 0) {
    line.kind = kind;
    return;
  }
  std::string_view name = LabelArgumentOf(text, selection.cursor, def.label);
  if (name.empty()) return;  // no label: converted as a statement, with its error
  const int32_t label = LabelOf(name);
  graph_.lines.back() = {kind, label};
  if (kind == FlowLineKind::kJump || kind == FlowLineKind::kBranch) graph_.hasJumps = true;
}

const FlowGraphBuilder::DefKind& FlowGraphBuilder::KindOf(const StatementDef& def) {
  auto [at, added] = kinds_.try_emplace(&def);
  if (added) {
    DefKind& kind = at->second;
    kind.kind = ClassifyStatement(def, kind.label);
    if (kind.kind == FlowLineKind::kStatement && definitions_ != nullptr) {
      kind.nested = NestedStatementParameter(def);
    }
  }
  return at->second;
}

// The line is a test: what its nested statement does makes its kind. A
// nested statement that neither ends nor calls (or one nested deeper)
// leaves it a statement that goes on.
void FlowGraphBuilder::AddNested(std::string_view text, int cursor, int parameter) {
  const std::string_view nested = LabelArgumentOf(text, cursor, parameter);
  if (nested.empty()) return;
  const LineSelection inner = SelectLine(*definitions_, nested, 0);
  if (inner.label || inner.def == nullptr) return;
  const DefKind& def = KindOf(*inner.def);
  FlowLine& line = graph_.lines.back();
  switch (def.kind) {
    case FlowLineKind::kReturn:
      line.kind = FlowLineKind::kTestReturn;
      return;
    case FlowLineKind::kExit:
      line.kind = FlowLineKind::kTestExit;
      return;
    case FlowLineKind::kCall: {
      const std::string_view name = LabelArgumentOf(nested, inner.cursor, def.label);
      if (name.empty()) return;  // no label: converted as a statement, with its error
      const int32_t label = LabelOf(name);
      graph_.lines.back() = {FlowLineKind::kTestCall, label};
      return;
    }
    default:
      return;
  }
}

FlowGraph FlowGraphBuilder::Finish() {
  FlowGraph graph = std::move(graph_);
  graph_ = FlowGraph{};
  // The tables that found the labels are of no more use: given back now,
  // not when the builder goes, since the graph is written while it lives.
  // (Swapped out: assigning {} would keep their storage.)
  std::vector<Slot>().swap(slots_);
  std::vector<uint32_t>().swap(hashes_);
  decltype(kinds_)().swap(kinds_);
  CutBlocks(graph);
  LinkBlocks(graph);
  return graph;
}

int32_t ReferenceLineOf(const FlowGraph& graph, int32_t line) {
  auto above = std::lower_bound(graph.argumentLines.begin(), graph.argumentLines.end(), line);
  return line + 1 - static_cast<int32_t>(above - graph.argumentLines.begin());
}

FlowGraph BuildFlowGraph(const std::vector<std::string>& lines,
                         const std::vector<LineSelection>& selections,
                         const Definitions* definitions) {
  FlowGraphBuilder builder(definitions);
  for (size_t i = 0; i < lines.size(); ++i) builder.Add(lines[i], selections[i]);
  return builder.Finish();
}

}  // namespace yarshift
