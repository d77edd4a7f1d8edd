// The label reference file: sections of label roles and signatures,
// ERRORLEVEL line numbers, globals and environment variables, read before a
// conversion (and for every included script) and written after it.
#include "reference/reference.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "log/format.h"
#include "text/scanner.h"

namespace yarshift {

namespace {

enum class Section {
  kNone,
  kFunc,
  kFuncDo,
  kFuncWhile,
  kWhile,
  kDoUntil,
  kGlobal,
  kEnvironment,
  kReturnError,
  kLoopExit
};

// The section a header names, or kNone for a name the reader does not know.
Section SectionNamed(std::string_view name) {
  static constexpr struct {
    const char* name;
    Section section;
  } kSections[] = {
      {"Func", Section::kFunc},
      {"FuncDo", Section::kFuncDo},
      {"FuncWhile", Section::kFuncWhile},
      {"While", Section::kWhile},
      {"DoUntil", Section::kDoUntil},
      {"Global", Section::kGlobal},
      {"Environment", Section::kEnvironment},
      {"ReturnError", Section::kReturnError},
      {"LoopExit", Section::kLoopExit},
  };
  for (const auto& entry : kSections) {
    if (EqualsNoCase(name, entry.name)) return entry.section;
  }
  return Section::kNone;
}

// The writer can produce signature lines longer than one ReadLine piece, so
// reference lines are read whole: a file this program wrote always reads
// back the same.
int ReadReferenceLine(std::string& line, TextReader& file, int& cursor) {
  return ReadWholeLine(line, file, cursor, std::string::npos);
}

std::string Trim(std::string_view text) {
  size_t start = 0, end = text.size();
  while (start < end && IsBlank(text[start])) ++start;
  while (end > start && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(start, end - start));
}

// The decimal number at the start of `text`, as the C library reads it:
// leading blanks and a sign allowed, 0 without digits.
int32_t ReadNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (IsBlank(text[i]) || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Saturate instead of overflowing; no real line number comes near.
    if (value < INT32_MAX) value = value * 10 + (text[i] - '0');
  }
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(negative ? -value : value);
}

// True for a dimension that is digits only with the value 0 (empty counts).
bool IsZeroDimension(std::string_view text) {
  return text.find_first_not_of('0') == std::string_view::npos;
}

bool IsOwnScript(Context& ctx, const std::string& referencePath, std::string_view script) {
  return !script.empty() && ctx.host.SamePath(referencePath, ctx.host.FullPath(script));
}

// A definitions file named like a reference file is neither read as one nor
// replaced or deleted.
bool IsDefinitionsFile(Context& ctx, const std::string& referencePath) {
  return yarshift::IsDefinitionsFile(ctx.host, referencePath, ctx.definitionsPath);
}

// True when the file at `filePath` is there and does not read as a
// reference file: a header this format does not know, or a line in no
// section. Keeping "name.ini" beside "name.yar" is a common way to give a
// script settings of its own ("[net]", "port=8080"); such a file is the
// script's, and a conversion must neither take it for its reference file
// nor replace it.
bool IsForeignFile(Context& ctx, const std::string& filePath) {
  TextReader file;
  if (!file.Open(ctx.host, filePath)) return false;
  bool inSection = false;
  std::string line;
  int cursor = 0;
  for (int length; (length = ReadReferenceLine(line, file, cursor)) >= 0;) {
    if (length == 0) {
      inSection = false;
    } else if (line[static_cast<size_t>(cursor)] == '[') {
      std::string name;
      int position = cursor + 1;
      ScanUntil(name, line, position, ']');
      // A line cut by a failed read tells nothing: the file is read as a
      // reference file, whose read then fails the conversion.
      if (SectionNamed(Trim(name)) == Section::kNone) return !file.ReadFailed();
      inSection = true;
    } else if (!inSection) {
      return !file.ReadFailed();
    }
  }
  return false;
}

// Logs that `filePath` is no reference file: a warning when the run was
// asked to write the script's reference file and cannot, a note otherwise
// (the conversion then simply runs as one without a reference file).
void ReportForeignFile(Context& ctx, const std::string& filePath, bool ownScript) {
  constexpr const char* kMessage = "is not a reference file, neither read nor written";
  if (ownScript) {
    if (ctx.state.foreignReferenceReported) return;
    ctx.state.foreignReferenceReported = true;
  }
  if (ownScript && ctx.options.writeReference) {
    ReportWarning(ctx.log, MessageKind::kReferenceForeign, filePath, kMessage);
  } else {
    LogFormat(ctx.log, "\r\nNote : %s", filePath + " " + kMessage);
  }
}

// The lines of a function section: each line names a label, optionally
// followed by its signature.
void ReadFunctionLine(Context& ctx, const std::string& line, int cursor, Role role) {
  std::string name;
  int position = cursor;
  bool hasSignature = ScanUntil(name, line, position, '(') >= 0;
  name = Trim(name);
  LabelEntry* label = FindOrAddLabel(ctx, name, true);
  if (!label) return;
  label->role = role;
  label->listed = true;
  if (hasSignature) ParseSignature(ctx, *label, line, position);
}

// One "[Global]" line: creates the variable and writes its declaration into
// the output. False for a line that creates no new variable.
bool ReadGlobalLine(Context& ctx, const std::string& line, int cursor) {
  std::string name;
  int position = cursor;
  bool hasBracket = ScanUntil(name, line, position, '[') >= 0;
  name = Trim(name);

  VariableEntry* entry = nullptr;
  enum { kPlain, kArray, kSubstitute } form = kPlain;
  std::string dimension;
  std::string substitute;
  size_t equals = line.find('=', static_cast<size_t>(cursor));
  if (hasBracket) {
    form = kArray;
    entry = FindOrAddVariable(ctx, name, VariableKind::kUntyped, false);
    if (entry) {
      size_t open = static_cast<size_t>(position) + 1;
      size_t close = line.find(']', open);
      dimension = Trim(std::string_view(line).substr(
          open, close == std::string::npos ? std::string::npos : close - open));
      entry->kind = VariableKind::kArray;
      entry->dimension = std::make_unique<std::string>(dimension);
    }
  } else if (equals != std::string::npos) {
    form = kSubstitute;
    name = Trim(std::string_view(line).substr(static_cast<size_t>(cursor),
                                              equals - static_cast<size_t>(cursor)));
    entry = FindOrAddVariable(ctx, name, VariableKind::kSubstituted, false);
    if (!entry) entry = FindOrAddVariable(ctx, name, VariableKind::kSubstituted, true);
    if (entry) {
      if (entry->kind == VariableKind::kMacro)
        entry->systemText = std::make_unique<std::string>(entry->text);
      entry->kind = VariableKind::kSubstituted;
      size_t start = equals + 1;
      while (start < line.size() && line[start] == ' ') ++start;
      substitute = line.substr(start);
      entry->text = "$" + substitute;
    }
  } else {
    entry = FindOrAddVariable(ctx, name, VariableKind::kUntyped, false);
  }
  if (!entry) {
    ReportError(ctx.log, MessageKind::kInvalidGlobal, "Invalid Global definition : ", line);
    return false;
  }
  entry->scope = VariableScope::kGlobal;

  // The heading has a flag of its own: an [Environment] section read before
  // sets globalsWritten but writes no heading.
  if (!ctx.state.globalsHeadingWritten) {
    ctx.state.globalsHeadingWritten = true;
    ctx.output.Write(";\t\tGlobal variables generation\n");
  }
  ctx.state.globalsWritten = true;
  switch (form) {
    case kArray:
      ctx.output.Write(Printf("global $%s[ %s ]", entry->name.c_str(), dimension.c_str()));
      if (!IsDigits(dimension)) {
        ctx.output.Write("\t; dimension must be set according to __idx() implementation\n");
      } else if (IsZeroDimension(dimension)) {
        ctx.output.Write("\t; dimension must be set\n");
      } else {
        ctx.output.Write("\n");
      }
      break;
    case kSubstitute:
      ctx.output.Write(Printf("global $%s\n", substitute.c_str()));
      break;
    case kPlain:
      ctx.output.Write(Printf("global $%s\n", name.c_str()));
      break;
  }
  return true;
}

// One "[ReturnError]" line; the list takes as many as the file holds.
void ReadReturnErrorLine(Context& ctx, const std::string& line) {
  ConversionState& state = ctx.state;
  state.errorLevel.LoadListedLine(ReadNumber(line));
}

// The reference file name for reading `path` in `readMode`.
std::string ReadingPath(Context& ctx, std::string_view path, ReadMode readMode) {
  std::string name(path);
  if (readMode == kReadIncluded) {
    if (!name.empty() && (name.front() == '\'' || name.front() == '"')) {
      name = name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string();
    }
    // An included script's reference file is looked for beside the main
    // script, whatever directory the include names.
    PathParts include = SplitPath(ctx.host.FullPath(name));
    PathParts script = SplitPath(ctx.sourcePath);
    script.base = include.base;
    script.extension = include.extension;
    name = JoinPath(script);
  }
  bool phaseTwo = ctx.options.phase == Phase::kTwoPhases && readMode == kReadOwnScript;
  return ReplaceExtension(ctx.host.FullPath(name), phaseTwo ? "in_" : "ini");
}

// True (and logged) when `filePath`, the reference file that `path` reads,
// must not be read: the script itself, the definitions file, or a file of
// the script's own.
bool RefusedForReading(Context& ctx, std::string_view path, ReadMode readMode,
                       const std::string& filePath) {
  const bool ownScript = readMode == kReadOwnScript;
  // A script named like its own reference file must never be taken for it.
  if (IsOwnScript(ctx, filePath, ownScript ? path : ctx.sourcePath)) {
    ReportWarning(ctx.log, MessageKind::kReferenceIsScript,
                  "Reference file is the script itself, not read : ", filePath);
    return true;
  }
  if (IsDefinitionsFile(ctx, filePath)) {
    ReportWarning(ctx.log, MessageKind::kReferenceIsDefinitions,
                  "Reference file is the definitions file, not read : ", filePath);
    return true;
  }
  if (IsForeignFile(ctx, filePath)) {
    ReportForeignFile(ctx, filePath, ownScript);
    return true;
  }
  return false;
}

// Opens the reference file at `filePath`; false when there is nothing to
// read, with a warning when something is there that cannot be read.
bool OpenReference(Context& ctx, TextReader& file, const std::string& filePath) {
  if (file.Open(ctx.host, filePath)) return true;
  // No reference file is normal; one that is there but cannot be read
  // (a directory, no permission) loses what earlier runs learned.
  if (file.fault() == OpenFault::kNotRegular) {
    ReportWarning(ctx.log, MessageKind::kReferenceNotRegular,
                  "Reference file is not a regular file, ignored : ", filePath);
  } else if (file.fault() != OpenFault::kMissing) {
    ReportWarning(
        ctx.log, MessageKind::kReferenceUnreadable,
        "Cannot read Reference file, ignored : ", WithReason(ctx.host, file.fault(), filePath));
  }
  return false;
}

// The final phase of a two-phase run reads what the first phase passed on
// (`filePath`), and the first phase read the ".ini" beside the script, in
// a log that is not shown; that ".ini" is also the file this phase would
// write. What keeps it from being read (a file of the script's own, the
// script itself, a folder, no permission) is told again here, in the log
// that is.
void CheckKeptReference(Context& ctx, std::string_view path, const std::string& filePath) {
  std::string kept = ReplaceExtension(filePath, "ini");
  if (RefusedForReading(ctx, path, kReadOwnScript, kept)) return;
  TextReader file;
  if (OpenReference(ctx, file, kept)) file.Close();
}

}  // namespace

bool ReadReferenceFile(Context& ctx, std::string_view path, ReadMode readMode) {
  std::string filePath = ReadingPath(ctx, path, readMode);
  const bool ownScript = readMode == kReadOwnScript;
  if (ownScript && ctx.options.phase == Phase::kTwoPhases) CheckKeptReference(ctx, path, filePath);
  if (RefusedForReading(ctx, path, readMode, filePath)) return false;
  TextReader file;
  if (!OpenReference(ctx, file, filePath)) return false;

  ConversionState& state = ctx.state;
  std::string line;
  int cursor = 0;
  while (ReadReferenceLine(line, file, cursor) > 0) {
    if (line[static_cast<size_t>(cursor)] != '[') continue;
    std::string name;
    int position = cursor + 1;
    ScanUntil(name, line, position, ']');
    Section section = SectionNamed(Trim(name));
    bool functionSection =
        section == Section::kFunc || section == Section::kFuncDo || section == Section::kFuncWhile;
    // A section that is not read has its lines skipped like lines outside a
    // section, so its closing blank line ends the whole reading.
    if (section == Section::kNone || (!ownScript && !functionSection)) continue;

    if (section == Section::kReturnError) {
      state.errorLevel.ClearList();
    }
    // The first phase finds the ERRORLEVEL tests and the loop exits afresh:
    // a list kept from an earlier conversion would keep it from recording
    // them, and be written back however the script changed.
    const bool findsAfresh = ctx.options.phase == Phase::kPhaseOne;
    while (ReadReferenceLine(line, file, cursor) > 0) {
      switch (section) {
        case Section::kFunc:
          ReadFunctionLine(ctx, line, cursor, kRoleListedFunction);
          break;
        case Section::kFuncDo:
          ReadFunctionLine(ctx, line, cursor, kRoleFunctionDo);
          break;
        case Section::kFuncWhile:
          ReadFunctionLine(ctx, line, cursor, kRoleFunctionWhile);
          break;
        case Section::kWhile:
        case Section::kDoUntil:
          if (LabelEntry* label = IsIdentifier(line) ? FindOrAddLabel(ctx, line, true) : nullptr) {
            label->role = section == Section::kWhile ? kRoleWhile : kRoleDoUntil;
          }
          break;
        case Section::kReturnError:
          if (!findsAfresh) ReadReturnErrorLine(ctx, line);
          break;
        case Section::kLoopExit:
          if (!findsAfresh) state.loopExits.AddListedLine(ReadNumber(line));
          break;
        case Section::kGlobal:
          if (!ReadGlobalLine(ctx, line, cursor)) return false;
          break;
        case Section::kEnvironment:
          if (VariableEntry* entry = FindOrAddVariable(ctx, line, VariableKind::kUntyped, false)) {
            entry->scope = VariableScope::kEnvironment;
            entry->text = Printf("EnvGet('%s')", line.c_str());
            state.globalsWritten = true;
          }
          break;
        case Section::kNone:
          break;
      }
    }
    if (section == Section::kGlobal) {
      if (state.globalsHeadingWritten) ctx.output.Write(";\n\n");
      state.globalsWritten = true;
    }
  }
  if (file.ReadFailed()) state.unreadReference = WithReadFailure(filePath, file.Failure());
  return state.globalsWritten;
}

namespace {

// The label sections: functions with their signatures, then the do-until
// and while labels by name; a section without labels is left out.
void WriteLabelSections(const Context& ctx, TextWriter& file) {
  const auto& labels = ctx.symbols.labels.entries;
  auto labelSection = [&](const char* header, auto hasRole, bool signature) {
    bool any = false;
    for (const LabelEntry& label : labels) {
      if (!hasRole(label.role)) continue;
      // A label the script jumps to but nothing defines is no function of
      // it: kept, it would hide the fault from the next conversion.
      if (label.usedLine != 0 && label.definedLine == 0 && !label.listed) continue;
      if (!any) file.Write(header);
      any = true;
      std::string text =
          signature ? RenderSignature(ctx, label, SignatureForm::ReferenceForm) : label.name;
      file.Write(text + "\n");
    }
    if (any) file.Write("\n");
  };
  labelSection(
      "[Func]\n", [](Role r) { return r == kRoleListedFunction || r == kRoleAssumedFunction; },
      true);
  labelSection(
      "[FuncDo]\n", [](Role r) { return r == kRoleFunctionDo; }, true);
  labelSection(
      "[FuncWhile]\n", [](Role r) { return r == kRoleFunctionWhile; }, true);
  labelSection(
      "[DoUntil]\n", [](Role r) { return r == kRoleDoUntil; }, false);
  labelSection(
      "[While]\n", [](Role r) { return r == kRoleWhile; }, false);
}

// The source lines whose ERRORLEVEL a later statement tests.
void WriteReturnErrorSection(const ConversionState& state, TextWriter& file) {
  if (state.errorLevel.returnErrorLines.empty()) return;
  file.Write("[ReturnError]\n");
  for (int32_t line : state.errorLevel.returnErrorLines) file.Write(Printf("%d\n", line));
  file.Write("\n");
}

// One "[Global]" line: arrays with their dimension, substituted names with
// their version-3 name, plain variables by name.
void WriteGlobalLine(const VariableEntry& entry, TextWriter& file) {
  if (entry.kind == VariableKind::kArray) {
    const std::string* declared = entry.dimension.get();
    const char* dimension = declared && IsDigits(*declared) ? declared->c_str()
                            : entry.name == "_"             ? "???"
                                                            : "0";
    file.Write(Printf("%s[%s]\n", entry.name.c_str(), dimension));
  } else if (entry.kind == VariableKind::kSubstituted) {
    std::string_view text = entry.text;
    if (!text.empty() && text.front() == '$') text.remove_prefix(1);
    file.Write(Printf("%s = %s\n", entry.name.c_str(), std::string(text).c_str()));
  } else {
    file.Write(entry.name + "\n");
  }
}

// "[Global]" always; with any variable, its globals, and the environment
// variables in a section of their own. Returns true when the file ends with
// a blank line.
bool WriteVariableSections(const Context& ctx, TextWriter& file) {
  file.Write("[Global]\n");
  const auto& variables = ctx.symbols.variables.entries;
  if (variables.empty()) return false;
  for (const VariableEntry& entry : variables) {
    if (entry.scope == VariableScope::kGlobal) WriteGlobalLine(entry, file);
  }
  file.Write("\n");
  bool any = false;
  for (const VariableEntry& entry : variables) {
    if (entry.scope != VariableScope::kEnvironment) continue;
    if (!any) file.Write("[Environment]\n");
    any = true;
    file.Write(entry.name + "\n");
  }
  return !any;
}

// The lines of the conditional jumps that leave a loop. Last, after a blank
// line: a reader that does not know the section skips it, and nothing
// after it is lost.
void WriteLoopExitSection(const ConversionState& state, TextWriter& file, bool endsWithBlank) {
  if (state.loopExits.loopExitsFound.empty()) return;
  // In line order, each line once (a jump found twice, as in a loop that
  // two jumps back close, is one exit).
  std::vector<int32_t> lines = state.loopExits.loopExitsFound;
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  if (!endsWithBlank) file.Write("\n");
  file.Write("[LoopExit]\n");
  for (int32_t line : lines) file.Write(Printf("%d\n", line));
}

// The reference file of the script at `path` (its name is `filePath`).
void WriteSections(Context& ctx, std::string_view path, const std::string& filePath) {
  TextWriter& file = ctx.referenceFile;
  DropReferenceFile(ctx);
  if (IsOwnScript(ctx, filePath, path)) {
    ReportWarning(ctx.log, MessageKind::kReferenceIsScript,
                  "Reference file is the script itself, not written : ", filePath);
  } else if (IsDefinitionsFile(ctx, filePath)) {
    ReportWarning(ctx.log, MessageKind::kReferenceIsDefinitions,
                  "Reference file is the definitions file, not written : ", filePath);
  } else if (IsForeignFile(ctx, filePath)) {
    ReportForeignFile(ctx, filePath, true);
  } else if (!file.Open(ctx.host, filePath)) {
    ReportError(ctx.log, MessageKind::kReferenceNotWritten,
                file.fault() == OpenFault::kNotRegular
                    ? "Reference file is not a regular file, not written : "
                    : "Cannot write Reference file : ",
                WithReason(ctx.host, file.fault(), filePath));
  } else {
    WriteLabelSections(ctx, file);
    WriteReturnErrorSection(ctx.state, file);
    WriteLoopExitSection(ctx.state, file, WriteVariableSections(ctx, file));
    ctx.referencePath = filePath;
  }
}

// In the second phase, the "in_" file the phase-one child passed on.
void RemovePassedFile(Context& ctx, std::string_view path, const std::string& filePath) {
  std::string passed = ReplaceExtension(filePath, "in_");
  if (IsOwnScript(ctx, passed, path)) {
    ReportWarning(ctx.log, MessageKind::kReferenceIsScript,
                  "Reference file is the script itself, not deleted : ", passed);
  } else if (IsDefinitionsFile(ctx, passed)) {
    ReportWarning(ctx.log, MessageKind::kReferenceIsDefinitions,
                  "Reference file is the definitions file, not deleted : ", passed);
  } else {
    ctx.host.RemoveFile(passed);
  }
}

}  // namespace

void WriteReferenceFile(Context& ctx, std::string_view path) {
  std::string scriptPath = ctx.host.FullPath(path);
  std::string filePath =
      ReplaceExtension(scriptPath, ctx.options.phase == Phase::kPhaseOne ? "in_" : "ini");
  if (ctx.options.writeReference) WriteSections(ctx, path, filePath);
  if (ctx.options.phase == Phase::kTwoPhases) RemovePassedFile(ctx, path, filePath);
}

void CommitReferenceFile(Context& ctx) {
  if (!ctx.referenceFile.IsOpen()) return;
  // The "in_" file only hands the first phase's findings to the second,
  // which deletes it at once; every run deletes one left by a crash before
  // it starts its first phase, so no flush to the disk protects anything.
  const CommitMode mode =
      ctx.options.phase == Phase::kPhaseOne ? CommitMode::kUnsynced : CommitMode::kSynced;
  if (ctx.referenceFile.Close(mode)) return;
  ReportError(ctx.log, MessageKind::kReferenceNotWritten,
              "Cannot write Reference file : ", ctx.referencePath);
}

void DropReferenceFile(Context& ctx) {
  if (ctx.referenceFile.IsOpen()) ctx.referenceFile.Abort();
}

void RemovePassedReferenceFile(Context& ctx, std::string_view path) {
  if (ctx.options.phase != Phase::kTwoPhases) return;
  RemovePassedFile(ctx, path, ReplaceExtension(ctx.host.FullPath(path), "ini"));
}

}  // namespace yarshift
