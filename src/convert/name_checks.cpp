// Names the script uses but never gives a meaning: labels that nothing
// defines, variables that nothing sets, and included scripts that are not
// there.
#include "convert/name_checks.h"

#include <string>

#include "convert/output.h"
#include "log/format.h"
#include "log/message_log.h"
#include "text/scanner.h"

namespace yarshift {

namespace {

// The file that an include argument names, or empty when the text is no
// plain name (a name built from a reference is known only when the
// script runs). A relative name is taken from beside the main script.
std::string IncludedPath(Context& ctx, std::string_view text) {
  std::string name = IncludeNameWithoutQuotes(text);
  if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"') &&
      name.back() == name.front())
    name = name.substr(1, name.size() - 2);
  if (name.empty() || name.find_first_of("'\"$&") != std::string::npos) return {};
  const bool absolute = name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':');
  if (absolute) return name;
  PathParts script = SplitPath(ctx.host.FullPath(ctx.sourcePath));
  return script.drive + script.directory + name;
}

void MarkUndefinedLabels(Context& ctx) {
  for (const LabelEntry& label : ctx.symbols.labels.entries) {
    // A function that a reference file names (an included script's, or
    // one kept from an earlier conversion) is defined elsewhere.
    if (label.usedLine == 0 || label.definedLine != 0 || label.listed) continue;
    ctx.log.lineNumber = label.usedLine;
    ReportInOutput(ctx, Severity::kError, MessageKind::kLabelNotDefined,
                   "Label not defined :", label.name,
                   Printf("*** FATAL ERROR Label not defined : %s (line %d)\n", label.name.c_str(),
                          label.usedLine),
                   MarkerPlace::kOwnLine);
  }
}

// A variable that no statement sets reads as empty when the version-3
// script runs, where version 2 may have read it from the environment of
// the machine the script runs on.
void MarkUnsetVariables(Context& ctx) {
  if (ctx.state.includesScripts) return;
  for (const VariableEntry& v : ctx.symbols.variables.entries) {
    if (v.kind != VariableKind::kPlain || v.assigned || v.readLine == 0) continue;
    // The definitions file's variables ("$__err" for ERRORLEVEL) are set
    // by the conversion; a script variable is written by its own name.
    if (v.text.size() != v.name.size() + 1 || v.text.compare(1, std::string::npos, v.name) != 0)
      continue;
    if (v.scope != VariableScope::kGlobal && v.scope != VariableScope::kLocal) continue;
    if (ReadFromEnvironment(ctx, v.name)) continue;
    ctx.log.lineNumber = v.readLine;
    ReportInOutput(ctx, Severity::kWarning, MessageKind::kUnsetVariable,
                   "Variable read but set nowhere :", v.name,
                   Printf("*   Warning Variable read but set nowhere : %s (line %d)\n",
                          v.name.c_str(), v.readLine),
                   MarkerPlace::kOwnLine);
  }
}

void MarkIncludeFromVariable(Context& ctx, std::string_view text) {
  ReportInOutput(
      ctx, Severity::kWarning, MessageKind::kIncludeFromVariable,
      "Included script named by a variable :", text,
      Printf("*   Warning Included script named by a variable : %s\n", std::string(text).c_str()),
      MarkerPlace::kOwnLine);
}

}  // namespace

bool ReadFromEnvironment(Context& ctx, std::string_view name) {
  if (const StatementDef* standard = FindStatementDef(ctx.definitions, "#Environment")) {
    for (const TemplateLine& line : standard->templates) {
      std::string_view listed = line.text;
      while (!listed.empty() && IsBlank(listed.back())) listed.remove_suffix(1);
      if (EqualsNoCase(listed, name)) return true;
    }
  }
  return ctx.host.EnvironmentHas(name);
}

std::string IncludeNameWithoutQuotes(std::string_view text) {
  if (text.size() < 4 || text.front() != '\'' || text.back() != '\'') return std::string(text);
  std::string_view inner = text.substr(1, text.size() - 2);
  // No file name holds a quote: those around the name are the script's way
  // of writing one with blanks.
  if (inner.front() == '"' && inner.back() == '"') {
    inner = inner.substr(1, inner.size() - 2);
  } else if (inner.size() >= 4 && inner.starts_with("\\'") && inner.ends_with("\\'")) {
    inner = inner.substr(2, inner.size() - 4);
  } else {
    return std::string(text);
  }
  return "'" + std::string(inner) + "'";
}

void MarkMissingIncludes(Context& ctx, const StatementDef& def, const ArgumentLink* slot) {
  ctx.state.includesScripts = true;
  for (const TemplateLine& line : def.templates) {
    for (size_t at = line.text.find("#?A"); at != std::string::npos;
         at = line.text.find("#?A", at + 3)) {
      const char digit = at + 3 < line.text.size() ? line.text[at + 3] : '\0';
      if (digit < '0' || digit > '9') continue;
      std::string_view text = ArgumentText(slot, digit);
      // A name without extension is no script the include directive reads;
      // one that is wholly a variable's value is known only when the
      // script runs, and the directive cannot read it.
      if (text.find('.') == std::string_view::npos) {
        if (!text.empty() && text.find_first_of("'\"") == std::string_view::npos)
          MarkIncludeFromVariable(ctx, text);
        continue;
      }
      std::string path = IncludedPath(ctx, text);
      if (path.empty() || ctx.host.KindOf(path) == FileKind::kRegular) continue;
      ReportInOutput(
          ctx, Severity::kWarning, MessageKind::kIncludeNotFound,
          "Included script not found :", text,
          Printf("*   Warning Included script not found : %s\n", std::string(text).c_str()),
          MarkerPlace::kOwnLine);
    }
  }
}

void MarkUndefinedNames(Context& ctx) {
  // Each fault is about a line long written by now: its marker stands where
  // the script's own lines end and names that line, which the log gives.
  const int32_t lineNumber = ctx.log.lineNumber;
  MarkUndefinedLabels(ctx);
  MarkUnsetVariables(ctx);
  ctx.log.lineNumber = lineNumber;
}

}  // namespace yarshift
