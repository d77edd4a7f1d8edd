// The program's run control: banner, command line, the two-phase run with
// its phase-one child, the conversion and the end of the process.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/context.h"

namespace yarshift {

// The exit status of both programs, the same on every system. The batch
// program gives the worst status of its scripts.
enum class ExitStatus : int {
  // The conversion ran to its end and nothing in it needs checking (the
  // batch: every script so, and with --check nothing would change).
  kConverted = 0,
  // Nothing was converted (bad command line, no script, a file that could
  // not be read or written); the batch also when, with --check, an output
  // would change.
  kFailed = 1,
  // The conversion ran to its end, but the output holds a marker line
  // ("*** FATAL ERROR", "*** INTERNAL ERROR", "MUST BE CHECKED MANUALLY", a
  // block structure fault) or the run logged an error or a warning:
  // StatusOfRun is the one rule for it.
  kNeedsChecking = 2,
};

// How a phase-one child ended.
struct ChildResult {
  bool started = false;    // false: it could not be started at all
  bool signalled = false;  // it was ended by a signal (`status` is the signal)
  int status = 0;          // its exit status, or the signal
  // What the child logged, with "\r\n" line breaks, when the shell kept it
  // from the user; empty where the child shows its own log.
  std::string log;
};

// Set in the environment of the child a two-phase run starts for its first
// phase: the child's output is replaced at once, so it keeps none. The
// name is no variable name of a script (it holds a dot), so the
// environment check of the conversion never meets it.
inline constexpr const char* kFirstPhaseChildVariable = "YARSHIFT.FIRST_PHASE";

// What run control needs from the system beyond the Host of the converter:
// the backends implement it, tests fake it.
class Shell {
 public:
  virtual ~Shell() = default;
  // Full path of the running executable.
  virtual std::string ExecutablePath() = 0;
  // The file version of `path` as "%u.%u.%u.%u"; false when it has none.
  virtual bool GetVersionText(const std::string& path, std::string& text) = 0;
  // Asks the user for the script to convert; false when cancelled.
  virtual bool AskForScript(std::string& path) = 0;
  // Starts `executable` with `argumentText` as its argument text, and
  // kFirstPhaseChildVariable added to the environment it inherits, and
  // waits until it has ended; says how it ended.
  virtual ChildResult RunChildAndWait(const std::string& executable,
                                      const std::string& argumentText) = 0;
  // Tells the user which script the run converts (the window's title,
  // say), once it is known and before anything is converted.
  virtual void ShowScript(const std::string& /*path*/) {}
  // Runs until the user closes the log (or returns at once where there is
  // nobody to wait for).
  virtual void MessageLoop() = 0;
  // Shows the user everything logged so far (a log gathered in a buffer or
  // shown in batches), before the run waits for something.
  virtual void ShowLog() {}
  // Where the shipped definitions file is looked for when the command line
  // names none, the most wanted place first. `besideProgram` is Yarshift.dat
  // in the executable's folder; a system that installs the program apart
  // from its data adds the places of an installed copy after it.
  virtual std::vector<std::string> DefinitionsPlaces(const std::string& besideProgram) {
    return {besideProgram};
  }
};

// The first of `places` where `files` find something (a file or anything
// else, a dangling link too), or the first place when none does; empty for
// an empty list.
std::string ChooseDefinitionsPlace(FileServices& files, const std::vector<std::string>& places);

// Where the shipped definitions file of the executable at `executable` is
// looked for, the most wanted place first: what `placesOf` names given
// Yarshift.dat in the executable's folder (a Shell's or a batch system's
// DefinitionsPlaces), or that file alone when it names none. Both programs
// look in the same places.
std::vector<std::string> ShippedDefinitionsPlaces(
    const std::string& executable,
    const std::function<std::vector<std::string>(const std::string&)>& placesOf);

// The definitions file to load when none is named, for the executable at
// `executable`: ChooseDefinitionsPlace of ShippedDefinitionsPlaces with the
// shell's places, looked for through `files`. `places`, when given, receives
// every place in order.
std::string FindDefaultDefinitions(FileServices& files, Shell& shell, const std::string& executable,
                                   std::vector<std::string>* places = nullptr);

// What reading the argument text found besides the options themselves.
struct ArgumentReading {
  bool recognised = true;    // false when a switch was not recognised
  bool scriptNamed = false;  // a first file argument was given (it may be empty)
  bool openQuote = false;    // the text ended inside a double-quoted argument
  // The first quoted file argument whose text begins with a blank or a tab,
  // as written between its quotes: the reading drops those blanks, and the
  // name left would be another file's. Empty when there is none.
  std::string blankAtStart;
};

// Reads the argument text into ctx.options, ctx.sourcePath and
// ctx.definitionsPath (made full against the current directory). Fields not
// named in the text keep their values.
ArgumentReading ReadArgumentText(Context& ctx, std::string_view argumentText);

// Writes the two banner lines with ctx.versionText.
void ShowBanner(Context& ctx);

// Writes the bad-command-line line quoting `argumentText`, then the usage
// text.
void ShowUsage(Context& ctx, std::string_view argumentText);

// Writes the help: the usage text under a first line that names every
// switch, then the switches the usage text leaves out (/0, /I, /X), the
// exit status and where the messages are explained.
void ShowHelp(Context& ctx);

// What an argument text asks for when it is only a request for information.
enum class InformationRequest {
  kNone,     // anything else: a conversion's argument text
  kHelp,     // "--help" or "-h"
  kVersion,  // "--version"
};
InformationRequest InformationRequestOf(std::string_view argumentText);

// The version text shown for a file version: without its last two
// characters ("1.0.5.0" reads "1.0.5"); empty for a shorter text.
std::string ShownVersion(std::string_view fileVersion);

// The version text of the executable at `executable` (ShownVersion of its
// file version); empty when it has none.
std::string VersionTextOf(Shell& shell, const std::string& executable);

// Writes the help, or the line "yarshift 1.0.5", into the log; nothing is
// converted and the status is 0. For the systems whose users expect these
// answers; read as a conversion's argument text, such a word would name the
// script.
ExitStatus AnswerInformationRequest(Context& ctx, Shell& shell, InformationRequest request);

// LoadDefinitions into ctx.ownDefinitions with ctx.log and the /I switch:
// the loading step of a run that converts one script.
int LoadContextDefinitions(Context& ctx, const std::string& path);

// The loading and conversion steps a run performs; tests replace them.
struct ConversionSteps {
  std::function<int(Context&, const std::string&)> loadDefinitions;
  std::function<int(Context&, const std::string&)> convertScript;
};

// The run of a process whose command line holds `argument`, which the
// argument text cannot carry as written (a double quote inside a quoted
// path, blanks at the ends of a name): the banner and an error naming it;
// nothing is converted. Returns the exit status.
ExitStatus RefuseArgument(Context& ctx, Shell& shell, std::string_view argument);

// The real steps: LoadDefinitions and ConvertScript.
ConversionSteps DefaultConversionSteps();

// The status of a run that converted (or not) with what `ctx` holds
// afterwards: its log's error and warning counts and the markers found in
// the output.
ExitStatus StatusOfRun(const Context& ctx, bool converted);

// The whole run of one process for `argumentText` (the command line without
// the program's path). A quoted file argument that begins with a blank is
// refused as RefuseArgument does (after the banner, nothing converted).
// Returns the exit status of the process.
ExitStatus RunProgram(Context& ctx, Shell& shell, std::string_view argumentText);

// As above with the given steps in place of loading and converting.
ExitStatus RunProgram(Context& ctx, Shell& shell, std::string_view argumentText,
                      const ConversionSteps& steps);

}  // namespace yarshift
