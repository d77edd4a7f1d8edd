#include "app/run_control.h"

#include "convert/convert.h"
#include "definitions/definitions.h"
#include "log/format.h"
#include "text/text_file.h"

namespace yarshift {

void ShowBanner(Context& ctx) {
  LogFormat(ctx.log, "\tConverter Yarshift [Version %s]", ctx.versionText);
  LogFormat(ctx.log, "\tConverts Yarvik V2 scripts (.yar) into Yarvik V3 scripts (.ya3)", "");
}

void ShowUsage(Context& ctx, std::string_view argumentText) {
  static constexpr const char* kUsage[] = {
      "Yarshift source [/C] [/R] [/1] [/Q] [/G] [/P] [/S] [deffile]\r\n",
      "  /C\tinsertion of Yarvik V2 source line",
      "  /R\tcreate/update Yarvik V2 label Reference file (*.ini)",
      "\t\twill be reused in the next conversion\r\n",
      "  /1\tDo only one phase conversion.",
      "\tBy default Converter is called twice first time forcing /R",
      "\tIf /R is not requested the *.ini will not be changed\r\n",
      "  /G\tforce code Generation for ERRORLEVEL checking",
      "\tor for SetEnv used for function call constant parameter\r\n",
      "  /Q\tQuit tconversion without stopping at completion\r\n",
      "  /P\ttrace Yarvik V2 Parameters (for trouble shooting)",
      "  /S\ttrace Yarvik V3 Statement  (for trouble shooting)\r\n",
      "  source\tfilename to be convertedted.",
      "\tYarvikV3 script will be created in the same directory suffixed by .YA3\r\n",
      "  deffile\tallow to override the standard Yarshift.dat",
      "\tlocated in the same directory as Yarshift.exe",
  };
  LogFormat(ctx.log, "\r\nERROR : Bad Command line : %s\r\n", argumentText);
  for (const char* line : kUsage) LogFormat(ctx.log, line, "");
}

std::string ChooseDefinitionsPlace(const std::vector<std::string>& places) {
  for (const std::string& place : places) {
    if (PathExists(place)) return place;
  }
  return places.empty() ? std::string() : places.front();
}

std::string FindDefaultDefinitions(Host& host, Shell& shell, const std::string& executable,
                                   std::vector<std::string>* places) {
  PathParts parts = host.SplitPath(executable);
  parts.base = "Yarshift";
  parts.extension = "dat";
  std::vector<std::string> found = shell.DefinitionsPlaces(host.JoinPath(parts));
  std::string chosen = found.empty() ? host.JoinPath(parts) : ChooseDefinitionsPlace(found);
  if (places) *places = std::move(found);
  return chosen;
}

namespace {

// After the default definitions file failed to load: when no place held one,
// names the places after the first, which the load error already names.
void NameOtherPlaces(Context& ctx, const std::vector<std::string>& places) {
  for (const std::string& place : places) {
    if (PathExists(place)) return;
  }
  for (size_t i = 1; i < places.size(); ++i) {
    LogFormat(ctx.log, "\tnor the installed config file :  %s", places[i]);
  }
}

}  // namespace

int LoadContextDefinitions(Context& ctx, const std::string& path) {
  return LoadDefinitions(ctx.ownDefinitions, ctx.log, ctx.options.traceDefinitions, path);
}

ConversionSteps DefaultConversionSteps() { return {LoadContextDefinitions, ConvertScript}; }

ExitStatus StatusOfRun(const Context& ctx, bool converted) {
  if (!converted) return ExitStatus::kNothingConverted;
  if (ctx.state.outputHasMarkers || ctx.log.errorCount > 0 || ctx.log.warningCount > 0) {
    return ExitStatus::kNeedsChecking;
  }
  return ExitStatus::kConverted;
}

ExitStatus RunProgram(Context& ctx, Shell& shell, std::string_view argumentText) {
  return RunProgram(ctx, shell, argumentText, DefaultConversionSteps());
}

ExitStatus RunProgram(Context& ctx, Shell& shell, std::string_view argumentText,
                      const ConversionSteps& steps) {
  // A command line ends at its first NUL on every system; reading on past it
  // would hide the switches appended for the phase-one child below, and the
  // child would start children of its own without end.
  argumentText = argumentText.substr(0, argumentText.find('\0'));
  const std::string executable = shell.ExecutablePath();
  std::string version;
  ctx.versionText.clear();
  // The banner shows three of the four numbers: "1.0.5.0" reads "1.0.5".
  if (shell.GetVersionText(executable, version) && version.size() >= 2) {
    ctx.versionText = version.substr(0, version.size() - 2);
  }
  std::vector<std::string> places;
  ctx.definitionsPath = FindDefaultDefinitions(ctx.host, shell, executable, &places);
  const std::string defaultDefinitions = ctx.definitionsPath;

  ShowBanner(ctx);

  ctx.options = Options{};
  ctx.sourcePath.clear();
  ctx.state.globalsWritten = false;
  ctx.state.replaying = false;

  ArgumentReading reading;
  if (!argumentText.empty()) reading = ReadArgumentText(ctx, argumentText);

  if (ctx.options.phase == Phase::kTwoPhases) {
    // The child converts once and leaves the .in_ reference file that this
    // process reads for its own, final conversion.
    std::string childText(argumentText);
    // An unclosed quote would swallow the child's switches into the script
    // name: the child would run in two phases too and start a child of its
    // own, without end. Closing it names the same script.
    if (reading.openQuote) childText += '"';
    childText += " /0 /r /q ";
    if (!reading.scriptNamed) {
      std::string chosen;
      if (!shell.AskForScript(chosen)) {
        ShowUsage(ctx, argumentText);
        shell.MessageLoop();
        return ExitStatus::kNothingConverted;
      }
      ctx.sourcePath = ctx.host.FullPath(chosen);
      reading.scriptNamed = true;
      childText += '"';
      childText += ctx.sourcePath;
      childText += '"';
    }
    shell.RunChildAndWait(executable, childText);
  }

  if (!reading.scriptNamed || !reading.recognised) {
    ShowUsage(ctx, argumentText);
    shell.MessageLoop();
    return ExitStatus::kNothingConverted;
  }

  bool converted = false;
  const bool loaded = steps.loadDefinitions(ctx, ctx.definitionsPath) == 0;
  if (!loaded && ctx.definitionsPath == defaultDefinitions) NameOtherPlaces(ctx, places);
  if (loaded && steps.convertScript(ctx, ctx.sourcePath) == 0) {
    LogText(ctx.log,
            Printf("\r\nEnd of Conversion of %s (%d lines)", ctx.sourcePath.c_str(),
                   static_cast<int>(ctx.log.lineNumber)),
            LogMode::kLine);
    converted = true;
  }
  const ExitStatus status = StatusOfRun(ctx, converted);
  if (ctx.options.quitWhenDone) return status;
  shell.MessageLoop();
  return status;
}

}  // namespace yarshift
