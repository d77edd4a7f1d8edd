// One conversion run: the script is read line by line and the version-3
// script is written beside it, between a header and the epilogue of helper
// functions and global declarations.
#include "convert/conversion_run.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "convert/errorlevel.h"
#include "convert/flow_check.h"
#include "convert/flow_graph.h"
#include "convert/labels.h"
#include "convert/loop_exits.h"
#include "convert/name_checks.h"
#include "convert/output.h"
#include "convert/statement.h"
#include "convert/structure_check.h"
#include "convert/structurer.h"
#include "log/format.h"
#include "reference/reference.h"
#include "text/scanner.h"
#include "text/text_file.h"

namespace yarshift {

namespace {

constexpr const char* kHeaderNotice = "Converted from Yarvik V2 to Yarvik V3 script syntax";

// Writes the template lines of a named block as stored, without expanding
// them; a block the definitions file lacks writes nothing.
void WriteBlock(Context& ctx, std::string_view name) {
  const StatementDef* block = FindStatementDef(ctx.definitions, name);
  if (!block) return;
  for (const TemplateLine& line : block->templates) {
    WriteLine(ctx, line.text);
  }
}

void WriteHeader(Context& ctx) {
  if (!ctx.options.neutralHeader) {
    WriteFormat(ctx, ";\t%s\n", ctx.definitions.definitionsTitle);
    WriteFormat(ctx, ";\tConverted with Yarshift [Version %s]", ctx.versionText);
  } else {
    Write(ctx, ";\tConverted with Yarshift [Version x.x.x]");
  }
  Write(ctx, "\n");
  WriteFormat(ctx, ";\t%s\n", kHeaderNotice);
  Write(ctx, "\n");
}

// Variables that the process environment holds, or that are standard
// environment variables, become environment bindings, except command-line
// parameters, defined variables, substituted names, arrays and variables
// that the script assigns: those are the script's own (an environment
// binding would write the assignment to EnvGet('temp'), and an array that
// a Split fills would lose its declaration).
void CheckEnvironment(Context& ctx) {
  for (VariableEntry& v : ctx.symbols.variables.entries) {
    if (v.kind == VariableKind::kMacro || v.kind == VariableKind::kDefined ||
        v.kind == VariableKind::kSubstituted || v.kind == VariableKind::kArray || v.assigned)
      continue;
    if (v.name.empty()) continue;
    if (ReadFromEnvironment(ctx, v.name)) v.scope = VariableScope::kEnvironment;
  }
}

void WriteInitBody(Context& ctx) {
  for (const VariableEntry& v : ctx.symbols.variables.entries) {
    if (v.scope == VariableScope::kGlobal) {
      if (v.kind == VariableKind::kArray) {
        Write(
            ctx,
            Printf("global $%s[ 0 ]\t; dimension must be set according to __idx() implementation\n",
                   v.name.c_str()));
      } else if (v.kind == VariableKind::kSubstituted) {
        // A substituted name is declared under its version-3 name: the
        // version-2 name is no valid variable name there.
        WriteFormat(ctx, "global %s\n", v.text);
      } else {
        WriteFormat(ctx, "global $%s\n", v.name);
      }
    } else if (v.scope == VariableScope::kEnvironment && !v.text.empty() && v.text.front() == '$') {
      // A variable read from the environment once. An entry of the reference
      // file's [Environment] section is written EnvGet('X') wherever it is
      // used and needs no line here.
      Write(ctx, Printf("%s = envget('%s')\n", v.text.c_str(), v.name.c_str()));
    }
  }
  Write(ctx, "endfunc\n");
}

// Ends a run whose output could not be written: the old output stays, and
// the reference file a first phase passed on goes.
// A conversion the user stopped leaves the old output and no reference
// file of its own; the log says so.
int StopConversion(Context& ctx, const std::string& scriptPath, const std::string& outputPath) {
  ctx.output.Abort();
  ctx.input.Close();
  RemovePassedReferenceFile(ctx, scriptPath);
  LogFormat(ctx.log, "\r\nConversion stopped, the output is left as it was : %s", outputPath);
  return 1;
}

bool Stopped(Context& ctx) { return ctx.stopRequested && ctx.stopRequested(); }

int FailOutput(Context& ctx, const std::string& scriptPath, const std::string& outputPath) {
  ctx.output.Abort();
  ctx.input.Close();
  RemovePassedReferenceFile(ctx, scriptPath);
  ReportError(ctx.log, MessageKind::kOutputCannotWrite,
              "Cannot write Output script file : ", outputPath);
  return 1;
}

// Ends a run whose script, or a reference file it read, could not be read
// to its end: the lines read would pass for the whole file. The old output
// stays.
int FailInput(Context& ctx, const std::string& scriptPath) {
  const bool script = ctx.input.ReadFailed();
  const std::string name =
      script ? WithReadFailure(scriptPath, ctx.input.Failure()) : ctx.state.unreadReference;
  ctx.output.Abort();
  ctx.input.Close();
  RemovePassedReferenceFile(ctx, scriptPath);
  if (script) {
    ReportError(ctx.log, MessageKind::kScriptCannotRead, "Cannot read script file : ", name);
  } else {
    ReportError(ctx.log, MessageKind::kReferenceUnreadable, "Cannot read Reference file : ", name);
  }
  return 1;
}

// The source line whose conversion wrote output line `outputLine` (from 1),
// by the line counts noted before each source line; 0 for the header before
// the first source line.
int SourceLineOf(const std::vector<int32_t>& before, int outputLine) {
  auto after = std::upper_bound(before.begin(), before.end(), outputLine - 1);
  return static_cast<int>(after - before.begin());
}

// The message kind a block structure fault is logged as.
MessageKind KindOf(StructureFault fault) {
  switch (fault) {
    case StructureFault::kCloserMismatch:
      return MessageKind::kBlockCloserMismatch;
    case StructureFault::kNeverClosed:
      return MessageKind::kBlockNeverClosed;
    case StructureFault::kElseOutsideIf:
      return MessageKind::kBlockElseOutsideIf;
    case StructureFault::kSecondElse:
      return MessageKind::kBlockSecondElse;
    case StructureFault::kFuncInsideBlock:
    case StructureFault::kErrorLine:
    case StructureFault::kUndefinedCall:
      // The last two are found only on request, which the written script's
      // check never makes.
      break;
  }
  return MessageKind::kBlockFuncInsideBlock;
}

// The block structure check of the script being written, fed by the writer
// line by line: the lines exactly as the file reads back (without the
// byte-order mark a reader skips, and ending at a Ctrl+Z), so the script is
// never read again nor held whole. Checks up to the epilogue, and notes
// whether the script holds marker lines. Each fault is marked by a line
// the writer puts before the line where it shows; it is logged once the
// script is in place.
struct WrittenScriptWalk {
  struct Fault {
    int sourceLine;
    MessageKind kind;
    std::string what;
  };
  const std::vector<int32_t>* lineCounts = nullptr;  // the writer's
  StructureWalk walk;
  OutputFlow flow;  // the lines as the check of the control flow reads them
  // A control-flow marker to put before this output line (from 1), once.
  int32_t markBefore = -1;
  std::string mark;
  std::vector<Fault> faults;
  // False for an output nobody checks, and from the epilogue on (the
  // definitions file's text).
  bool checking = true;
  bool firstLine = true;
  bool ended = false;
  bool holdsMarkers = false;
  // The lines observed so far, and where marker lines were put before one:
  // the observed line's number and how many.
  int32_t observed = 0;
  std::vector<std::pair<int32_t, int32_t>> inserted;

  // The structurer's origins of the line-count notes; nullptr when the
  // notes are the script's lines in order.
  const std::vector<int32_t>* origins = nullptr;

  int SourceOf(int outputLine) const {
    const int note = SourceLineOf(*lineCounts, outputLine);
    if (origins == nullptr) return note;
    // A line of the structurer's own (a loop's head) belongs to the script
    // line written next: the notes so far are all the observer may read.
    const size_t from = note <= 0 ? 0 : static_cast<size_t>(note) - 1;
    for (size_t k = from; k < lineCounts->size(); ++k) {
      if ((*origins)[k] > 0) return (*origins)[k];
    }
    // At the end, the last line written.
    for (size_t k = std::min(from, lineCounts->size()); k-- > 0;) {
      if ((*origins)[k] > 0) return (*origins)[k];
    }
    return 0;
  }

  // Describes `problems`, each as a marker line appended to `markers`.
  void Mark(const std::vector<StructureProblem>& problems, std::string& markers) {
    for (const StructureProblem& problem : problems) {
      std::string what = DescribeFault(problem, SourceOf(problem.openLine));
      markers += "*** FATAL ERROR Block structure : " + what + "\n";
      faults.push_back({SourceOf(problem.line), KindOf(problem.fault), std::move(what)});
    }
  }

  void operator()(std::string_view line, std::string& before) {
    ++observed;
    if (ended) return;
    if (firstLine && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    firstLine = false;
    if (size_t eof = line.find('\x1A'); eof != std::string_view::npos) {
      ended = true;
      line = line.substr(0, eof);
      if (line.empty()) return;
    }
    if (checking) {
      CheckStructureLine(walk, line);
      ReadOutputLine(flow, line, walk.number);
      if (walk.number == markBefore) before += mark;
      if (!walk.problems.empty()) {
        inserted.emplace_back(observed, static_cast<int32_t>(walk.problems.size()));
        Mark(walk.problems, before);
        walk.problems.clear();
      }
    }
    if (!holdsMarkers && line.find('*') != std::string_view::npos && IsMarkerLine(line)) {
      holdsMarkers = true;
    }
  }
};

// Ends the check where the script's own lines end (at the epilogue or the
// end of the script): the blocks still open there are marked after the
// last line checked.
void FinishCheck(Context& ctx, WrittenScriptWalk& check) {
  if (!check.checking) return;
  ctx.output.ProcessLines();
  check.checking = false;
  std::string markers;
  check.Mark(FinishStructureCheck(check.walk), markers);
  if (markers.empty()) return;
  if (!ctx.output.AtLineStart()) ctx.output.Write("\n");
  ctx.output.Write(markers);
}

// Logs each fault of the script now in place as an error at its source
// line, and notes whether the output holds marker lines.
void ReportStructure(Context& ctx, const WrittenScriptWalk& check) {
  if (check.holdsMarkers || !check.faults.empty()) ctx.state.outputHasMarkers = true;
  const int32_t lineNumber = ctx.log.lineNumber;
  for (const WrittenScriptWalk::Fault& fault : check.faults) {
    ctx.log.lineNumber = fault.sourceLine;
    ReportError(ctx.log, fault.kind, "Block structure :", fault.what);
  }
  ctx.log.lineNumber = lineNumber;
}

// Where each source line's output begins in the written script, from the
// line counts noted before each source line and the marker lines the check
// put in; `scriptEnd` is the number of lines the script's own lines wrote.
std::vector<int32_t> MapSourceLines(const std::vector<int32_t>& before,
                                    const WrittenScriptWalk& check, int32_t scriptEnd) {
  std::vector<int32_t> starts;
  starts.reserve(before.size() + 1);
  size_t marks = 0;
  int32_t markLines = 0;
  auto startOf = [&](int32_t firstWritten) {
    // Markers put before this line belong to it, and so to its source line.
    while (marks < check.inserted.size() && check.inserted[marks].first < firstWritten) {
      markLines += check.inserted[marks++].second;
    }
    return firstWritten + markLines;
  };
  for (int32_t count : before) starts.push_back(startOf(count + 1));
  starts.push_back(startOf(scriptEnd + 1));
  return starts;
}

// The line counts before each source line of a structured output, which is
// not written in script order: each line's first output line, kept in
// order (a line written before the one above it, or not at all, starts
// where that one does, with an empty range).
std::vector<int32_t> StructuredLineCounts(const std::vector<int32_t>& counts,
                                          const std::vector<int32_t>& origins, size_t lines,
                                          int32_t scriptEnd) {
  std::vector<int32_t> before(lines, -1);
  for (size_t k = 0; k < counts.size() && k < origins.size(); ++k) {
    const int32_t origin = origins[k];
    if (origin <= 0 || static_cast<size_t>(origin) > lines) continue;
    int32_t& at = before[static_cast<size_t>(origin) - 1];
    if (at < 0 || counts[k] < at) at = counts[k];
  }
  int32_t last = counts.empty() ? scriptEnd : counts.front();
  for (int32_t& at : before) {
    at = std::max(at, last);
    last = at;
  }
  return before;
}

// Keeps the writer's observer only as long as the conversion runs.
struct ObserverGuard {
  TextWriter& writer;
  ~ObserverGuard() { writer.ObserveLines({}); }
};

// Writes what follows the converted lines: the epilogue with its support
// functions (where the structure check stops: it is the definitions
// file's text and the declarations), the reference file and the init body.
void WriteEpilogue(Context& ctx, const std::string& scriptPath, WrittenScriptWalk& check) {
  const ConversionState& s = ctx.state;
  bool epilogue = s.usesCmp || s.usesErr || s.usesInit || s.usesIdx;
  if (epilogue) {
    FinishCheck(ctx, check);
    WriteBlock(ctx, "#EndCode");
    if (s.usesCmp) WriteBlock(ctx, "#Func__cmp");
    if (s.usesErr) WriteBlock(ctx, "#Func__err");
    if (s.usesIdx) WriteBlock(ctx, "#Func__idx");
    if (s.usesInit) WriteBlock(ctx, "#Func__init");
    CheckEnvironment(ctx);
  }
  WriteReferenceFile(ctx, scriptPath);
  if (ctx.state.usesInit) WriteInitBody(ctx);
  if (epilogue) Write(ctx, "; End Epilogue\n");
}

// How a pass over the script writes its blocks: by the label counters alone;
// by them unless they fail, when the pass gives up for the structurer; or
// by the structurer.
enum class PassMode { kLabels, kLabelsOrStructure, kStructured };

// The result of ConvertScript, or kRestructure.
constexpr int kRestructure = -1;

// Reads the script line by line, each line converted as it comes; returns
// the script's flow graph when `graphed`. With `giveUp`, stops at the first
// jump the label counters cannot follow.
FlowGraph ConvertLines(Context& ctx, bool graphed, bool giveUp, bool& stopped) {
  FlowGraphBuilder builder(&ctx.definitions);
  std::string line;
  int cursor = 0;
  // After a failed write nothing more can make the output whole: going on
  // would only spend the time of the rest of the script. Nor when the pass
  // will be given up for the structurer.
  while (!ctx.output.Failed() && !(giveUp && ctx.state.flowFault) && !(stopped = Stopped(ctx)) &&
         ReadLine(line, ctx.input, cursor) != -1) {
    // What a line binds is read again only while that line is converted,
    // unless an ERRORLEVEL expansion held back for a later line still needs
    // its links and texts: then nothing is given back yet.
    if (!ctx.state.errorLevel.deferredPending) {
      ResetChain(ctx.chain);
      ResetTexts(ctx.symbols.texts);
    }
    ++ctx.log.lineNumber;
    ++ctx.state.referenceLine;
    ctx.output.NoteLineCount();
    if (graphed) builder.Add(line, ctx.input.selection());
    ReportCutLine(ctx, std::string_view(line).substr(static_cast<size_t>(cursor)));
    char first = CharAt(line, cursor);
    if (first == '\0' || first == ';') {
      if (ctx.options.traceDefinitions) LogFormat(ctx.log, "No conversion : %s", line);
      WriteLine(ctx, line);
    } else {
      if (ctx.options.traceDefinitions) {
        LogFormat(ctx.log, "Conversion of : %s", std::string_view(line).substr(cursor));
      }
      const int32_t lineNumber = ctx.log.lineNumber;
      ConvertSelected(ctx, line, cursor, ctx.input.selection(), true);
      ctx.state.lastCodeLine = ctx.state.referenceLine;
      // A statement that read its arguments from the next line took it.
      if (graphed && ctx.log.lineNumber > lineNumber) builder.Add({}, LineSelection{});
    }
  }
  return graphed ? builder.Finish() : FlowGraph{};
}

// The whole script held, its flow graph built and written by the structurer.
FlowGraph ConvertStructured(Context& ctx) {
  FlowGraphBuilder builder(&ctx.definitions);
  HeldScript script = HoldScript(ctx, builder);
  FlowGraph graph = builder.Finish();
  WriteStructured(ctx, script, graph);
  return graph;
}

// Compares the control flow of the script part written so far with the
// script's: each output line is given the script line whose conversion
// wrote it, from the line counts noted as it was written.
FlowDifference CheckFlow(const Context& ctx, const FlowGraph& graph,
                         const WrittenScriptWalk& check) {
  const std::vector<int32_t>& counts = *check.lineCounts;
  const std::vector<int32_t>& noted = ctx.state.outputOrigins;
  std::vector<int32_t> origins;
  origins.reserve(check.flow.lines.size());
  size_t notes = 0;  // the notes made before the line
  for (const OutputLine& line : check.flow.lines) {
    while (notes < counts.size() && counts[notes] <= line.line - 1) ++notes;
    if (!ctx.state.structured) {
      origins.push_back(static_cast<int32_t>(notes));
    } else {
      origins.push_back(notes == 0 || notes > noted.size() ? 0 : noted[notes - 1]);
    }
  }
  if (!ctx.state.structured)
    return CompareFlow(graph, check.flow, origins, ctx.state.conditionNotes);
  // The structurer converts only what it reaches, and a statement it lost
  // must not pass for one that writes nothing.
  std::vector<bool> converted(graph.lines.size(), false);
  for (int32_t line : noted) {
    if (line > 0 && static_cast<size_t>(line) <= converted.size()) converted[line - 1] = true;
  }
  return CompareFlow(graph, check.flow, origins, ctx.state.conditionNotes, &converted);
}

std::string FlowMarker(const FlowDifference& difference) {
  return "*** FATAL ERROR Control flow differs from the script : " + difference.detail + "\n";
}

// Opens the script and the output of a pass; 1 (logged) when either
// cannot be, or the output would replace the script or the definitions.
int OpenPassFiles(Context& ctx, const std::string& scriptPath, std::string& outputPath) {
  if (!ctx.input.Open(ctx.host, scriptPath)) {
    ReportError(ctx.log, MessageKind::kScriptCannotOpen,
                ctx.input.fault() == OpenFault::kNotRegular ? "Script file is not a regular file : "
                                                            : "Cannot open script file : ",
                WithReason(ctx.host, ctx.input.fault(), scriptPath));
    return 1;
  }

  std::string fullScript = ctx.host.FullPath(scriptPath);
  PathParts parts = SplitPath(fullScript);
  // Writing the output over the script itself would destroy it.
  bool outputIsScript = EqualsNoCase(parts.extension, "ya3");
  parts.extension = "ya3";
  outputPath = JoinPath(parts);
  if (outputIsScript || ctx.host.SamePath(fullScript, outputPath)) {
    ReportError(ctx.log, MessageKind::kScriptHasOutputExtension,
                "Script file has the output extension, not converted : ", scriptPath);
    ctx.input.Close();
    return 1;
  }
  // Nor may it replace the definitions file it was converted with.
  if (!ctx.definitionsPath.empty() && ctx.host.SamePath(ctx.definitionsPath, outputPath)) {
    ReportError(ctx.log, MessageKind::kDefinitionsHasOutputName,
                "Definitions file has the output name, not converted : ", ctx.definitionsPath);
    ctx.input.Close();
    return 1;
  }
  if (ctx.options.outputReplaced) {
    ctx.output.OpenDiscard();
  } else if (!ctx.output.Open(ctx.host, outputPath)) {
    ReportError(ctx.log, MessageKind::kOutputCannotOpen,
                ctx.output.fault() == OpenFault::kNotRegular
                    ? "Output script file is not a regular file : "
                    : "Cannot open Output script file : ",
                WithReason(ctx.host, ctx.output.fault(), outputPath));
    ctx.input.Close();
    return 1;
  }
  return 0;
}

// Checks the control flow of the script part just written. A written
// script whose flow is not the script's is never kept silently: without
// `mark` the pass is to be given up (true), for the structurer or its
// next form; with it (the pass that writes the marker where the two part)
// the error is logged at its line and the output kept.
bool FlowDiffers(Context& ctx, const FlowGraph& graph, const WrittenScriptWalk& check,
                 FlowDifference& found, const FlowDifference* mark) {
  found = CheckFlow(ctx, graph, check);
  if (!found.differs) return false;
  if (mark == nullptr) return true;
  if (mark->outputLine <= 0) Write(ctx, FlowMarker(*mark));
  const int32_t lineNumber = ctx.log.lineNumber;
  ctx.log.lineNumber = found.scriptLine;
  ReportError(ctx.log, MessageKind::kFlowDiffers,
              "Control flow differs from the script : ", found.detail);
  ctx.log.lineNumber = lineNumber;
  ctx.state.outputHasMarkers = true;
  return false;
}

// Has the writer show `check` every line it writes: the written script's
// block structure and control flow are checked as it is written, with
// the marker of `mark` (if any) put where the script and output part.
void StartCheck(Context& ctx, WrittenScriptWalk& check, PassMode mode, const FlowDifference* mark) {
  check.lineCounts = &ctx.output.LineCounts();
  if (mode == PassMode::kStructured) check.origins = &ctx.state.outputOrigins;
  if (mark != nullptr) {
    check.markBefore = mark->outputLine;
    check.mark = FlowMarker(*mark);
  }
  ctx.output.ObserveLines(
      [&check](std::string_view line, std::string& before) { check(line, before); });
}

// Writes what comes before the script's lines: the header, and the start
// code unless the reference file of the script's first phase is read.
void WriteStart(Context& ctx, const std::string& scriptPath) {
  StartLoopExits(ctx);
  StartArrayStatements(ctx);
  WriteHeader(ctx);
  if (!ReadReferenceFile(ctx, scriptPath, kReadOwnScript)) {
    ctx.state.usesInit = true;
    WriteBlock(ctx, "#StartCode");
    Write(ctx, "\n");
  }
  StartErrorLevel(ctx);
  StartOwnSystemNames(ctx);
}

int ConvertPass(Context& ctx, const std::string& scriptPath, PassMode mode, FlowDifference& found,
                const FlowDifference* mark) {
  ResetRunState(ctx.state);
  ctx.log.lineNumber = 0;
  // The variables of the definitions file come first in the table, before
  // the reference file or the script names any other.
  AddDefinedVariables(ctx);

  std::string outputPath;
  if (OpenPassFiles(ctx, scriptPath, outputPath) != 0) return 1;

  // The first phase's output is replaced by the second's: only a final
  // output is checked.
  WrittenScriptWalk check;
  const bool checked = ctx.options.phase != Phase::kPhaseOne;
  check.checking = checked;
  ObserverGuard observing{ctx.output};
  if (checked) StartCheck(ctx, check, mode, mark);
  WriteStart(ctx, scriptPath);

  bool stopped = false;
  const FlowGraph graph =
      mode == PassMode::kStructured
          ? ConvertStructured(ctx)
          : ConvertLines(ctx, checked, mode == PassMode::kLabelsOrStructure, stopped);
  if (mode == PassMode::kStructured) stopped = Stopped(ctx);
  // A failed write shows a few blocks late: nothing more is written (the
  // reference file neither) unless the lines so far reached the file.
  if (stopped) return StopConversion(ctx, scriptPath, outputPath);
  if (ctx.input.ReadFailed() || !ctx.state.unreadReference.empty()) {
    return FailInput(ctx, scriptPath);
  }
  // A function the script runs into its end is still open: without its
  // EndFunc the support functions would stand inside it.
  if (mode == PassMode::kLabelsOrStructure && ctx.state.blocks.FunctionOpen()) {
    CloseAllBlocks(ctx, CloseMode::kBlocksAndFunction);
  }
  ctx.output.ProcessLines();
  if (ctx.output.Failed()) return FailOutput(ctx, scriptPath, outputPath);
  // Every line written so far has been observed: what follows begins here.
  const int32_t scriptEnd = check.observed;
  MarkUndefinedNames(ctx);
  Write(ctx, "\n");
  FinishErrorLevel(ctx);

  // The blocks are all written: a pass whose label counters failed, or whose
  // blocks do not balance, leaves the script to the structurer, before any
  // of its files is touched.
  FinishCheck(ctx, check);
  const bool giveUp =
      mode == PassMode::kLabelsOrStructure && (ctx.state.flowFault || !check.faults.empty());
  if (giveUp || (checked && check.faults.empty() && FlowDiffers(ctx, graph, check, found, mark))) {
    ctx.output.Abort();
    ctx.input.Close();
    return kRestructure;
  }
  WriteEpilogue(ctx, scriptPath, check);
  FinishCheck(ctx, check);

  ctx.input.Close();
  if (ctx.options.outputReplaced) {
    ctx.output.Close();
  } else if (!ctx.output.Close()) {
    DropReferenceFile(ctx);
    return FailOutput(ctx, scriptPath, outputPath);
  }
  CommitReferenceFile(ctx);
  ReportStructure(ctx, check);
  if (ctx.options.mapSourceLines && checked) {
    ctx.state.outputLineOfSource =
        ctx.state.structured
            ? MapSourceLines(
                  StructuredLineCounts(ctx.output.LineCounts(), ctx.state.outputOrigins,
                                       static_cast<size_t>(ctx.log.lineNumber), scriptEnd),
                  check, scriptEnd)
            : MapSourceLines(ctx.output.LineCounts(), check, scriptEnd);
  }
  return 0;
}

// Holds back what the log is given while a pass may still be given up:
// a pass given up leaves nothing in the log.
struct HeldLog {
  // A record as the sink received it, with texts of its own.
  struct Held {
    Severity severity;
    MessageKind kind;
    int32_t line;
    std::string text, detail, rendered;
    bool replace;
  };
  using Sink = std::function<void(const LogRecord&)>;
  MessageLog& log;
  Sink sink;
  size_t textSize;
  int32_t errors;
  int32_t warnings;
  std::vector<Held> records;

  explicit HeldLog(MessageLog& held)
      : log(held),
        sink(std::move(held.sink)),
        textSize(held.text.size()),
        errors(held.errorCount),
        warnings(held.warningCount) {
    if (sink) {
      log.sink = [this](const LogRecord& r) {
        records.push_back({r.severity, r.kind, r.line, std::string(r.text), std::string(r.detail),
                           std::string(r.rendered), r.replace});
      };
    }
  }
  HeldLog(const HeldLog&) = delete;
  HeldLog& operator=(const HeldLog&) = delete;
  ~HeldLog() {
    log.sink = std::move(sink);
    for (const Held& h : records) {
      log.sink(LogRecord{h.severity, h.kind, h.line, h.text, h.detail, h.rendered, h.replace});
    }
  }

  void Drop() {
    if (log.keepText && log.text.size() > textSize) log.text.resize(textSize);
    log.errorCount = errors;
    log.warningCount = warnings;
    records.clear();
  }
};

// Everything a given-up pass built goes, as if the conversion began now.
void ResetForStructurer(Context& ctx) {
  ctx.state = ConversionState{};
  ctx.symbols = SymbolTables{};
  ResetChain(ctx.chain);
  ctx.state.structured = true;
}

}  // namespace

int ConvertScript(Context& ctx, const std::string& scriptPath) {
  FlowDifference found;
  // A first phase's output is replaced: only a final one is structured again.
  if (ctx.options.phase == Phase::kPhaseOne) {
    return ConvertPass(ctx, scriptPath, PassMode::kLabels, found, nullptr);
  }
  HeldLog held(ctx.log);
  int result = ConvertPass(ctx, scriptPath, PassMode::kLabelsOrStructure, found, nullptr);
  if (result != kRestructure) return result;
  held.Drop();
  ResetForStructurer(ctx);
  result = ConvertPass(ctx, scriptPath, PassMode::kStructured, found, nullptr);
  if (result != kRestructure) return result;
  // The structurer's natural form differs: every block in one loop.
  held.Drop();
  ResetForStructurer(ctx);
  ctx.state.dispatch = true;
  result = ConvertPass(ctx, scriptPath, PassMode::kStructured, found, nullptr);
  if (result != kRestructure) return result;
  // That differs too: written once more, the same, with the marker where
  // the two part.
  held.Drop();
  ResetForStructurer(ctx);
  ctx.state.dispatch = true;
  const FlowDifference mark = found;
  return ConvertPass(ctx, scriptPath, PassMode::kStructured, found, &mark);
}

}  // namespace yarshift
