#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/run_control.h"
#include "platform/platform.h"

namespace yarshift {
namespace {

// Paths as a POSIX system has them, with the current directory /cwd.
class FakeHost : public Host {
 public:
  std::string FullPath(std::string_view path) override {
    return !path.empty() && path[0] == '/' ? std::string(path) : "/cwd/" + std::string(path);
  }
  bool SamePath(std::string_view a, std::string_view b) override { return a == b; }
  bool EnvironmentHas(std::string_view) override { return false; }
  bool RemoveFile(const std::string&) override { return true; }
  // Every named file is there as a regular file; nothing is read or written.
  FileKind KindOf(const std::string&) override { return FileKind::kRegular; }
  // The places of the definitions file are looked for on the disk.
  EntryKind EntryKindOf(const std::string& path) override { return system_->EntryKindOf(path); }
  std::unique_ptr<InputFile> OpenInput(const std::string&, OpenFault& fault) override {
    fault = OpenFault::kFailed;
    return nullptr;
  }
  std::unique_ptr<OutputFile> CreateOutput(const std::string&, OpenFault& fault) override {
    fault = OpenFault::kFailed;
    return nullptr;
  }
  std::unique_ptr<ScriptLock> LockScript(const std::string&,
                                         const std::function<void()>&) override {
    return nullptr;
  }

 private:
  std::unique_ptr<Host> system_ = CreateHost();
};

struct FakeShell : Shell {
  std::string executable = "/opt/yar/bin/yarshift";
  std::optional<std::string> version = "1.0.5.0";
  std::optional<std::string> answer;  // none: the prompt is cancelled
  int asked = 0;
  int loops = 0;
  std::vector<std::pair<std::string, std::string>> children;
  std::vector<std::string> places;  // empty: beside the program only

  std::string ExecutablePath() override { return executable; }
  bool GetVersionText(const std::string& path, std::string& text) override {
    EXPECT_EQ(path, executable);
    if (version) text = *version;
    return version.has_value();
  }
  bool AskForScript(std::string& path) override {
    ++asked;
    if (answer) path = *answer;
    return answer.has_value();
  }
  ChildResult RunChildAndWait(const std::string& exe, const std::string& text) override {
    children.emplace_back(exe, text);
    return child;
  }
  ChildResult child{true, false, 0, "child log\r\n"};
  void MessageLoop() override { ++loops; }
  std::vector<std::string> DefinitionsPlaces(const std::string& besideProgram) override {
    return places.empty() ? Shell::DefinitionsPlaces(besideProgram) : places;
  }
};

std::string Flags(const Options& o) {
  std::string flags;
  if (o.insertSource) flags += 'C';
  if (o.writeReference) flags += 'R';
  if (o.quitWhenDone) flags += 'Q';
  if (o.forceErrorLevel) flags += 'G';
  if (o.traceParameters) flags += 'P';
  if (o.traceStatements) flags += 'S';
  if (o.traceDefinitions) flags += 'I';
  if (o.neutralHeader) flags += 'X';
  return flags;
}

TEST(AppReadArguments, Table) {
  struct Case {
    const char* text;
    const char* source;
    bool named;
    const char* definitions;  // "" when left at its previous value
    bool recognised;
    Phase phase;
    const char* flags;
  };
  const Case cases[] = {
      {"\"my dir/a b.yar\" /r", "my dir/a b.yar", true, "", true, Phase::kTwoPhases, "R"},
      {"\"  spaced  \" /q", "spaced", true, "", true, Phase::kTwoPhases, "Q"},
      {"a.yar b.dat c.dat", "a.yar", true, "/cwd/c.dat", true, Phase::kTwoPhases, ""},
      {"a.yar /abs/d.dat", "a.yar", true, "", false, Phase::kTwoPhases,
       ""},  // "/abs..." is a switch /a
      {"a.yar \"/abs/d.dat\"", "a.yar", true, "/abs/d.dat", true, Phase::kTwoPhases, ""},
      {"a.yar /c", "a.yar", true, "", true, Phase::kTwoPhases, "C"},
      {"a.yar /Cxyz /C", "a.yar", true, "", true, Phase::kTwoPhases, "C"},
      {"a.yar /", "a.yar", true, "", false, Phase::kTwoPhases, ""},
      {"a.yar /z /q", "a.yar", true, "", false, Phase::kTwoPhases, "Q"},
      {"a.yar /1 /0", "a.yar", true, "", true, Phase::kPhaseOne, ""},
      {"a.yar /0 /1", "a.yar", true, "", true, Phase::kSingle, ""},
      {"/g /P /s /i /X a.yar", "a.yar", true, "", true, Phase::kTwoPhases, "GPSIX"},
      {"\ta.yar\t/q  ", "a.yar", true, "", true, Phase::kTwoPhases, "Q"},
      {"\"\" /1", "", true, "", true, Phase::kSingle, ""},
      {"\"/1\"", "/1", true, "", true, Phase::kTwoPhases, ""},
      {"\"abc\"def x.dat", "abc", true, "/cwd/x.dat", true, Phase::kTwoPhases, ""},
      // No closing quote: the rest of the text is one argument, and the
      // reading ends before the /1 inside it.
      {"a.yar \"lib dir/x.dat /1", "a.yar", true, "/cwd/lib dir/x.dat /1", true, Phase::kTwoPhases,
       ""},
      {"/1", "", false, "", true, Phase::kSingle, ""},
      {"", "", false, "", true, Phase::kTwoPhases, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakeHost host;
    Context ctx(host);
    ArgumentReading reading = ReadArgumentText(ctx, c.text);
    EXPECT_EQ(reading.blankAtStart,
              std::string_view(c.text).starts_with("\"  ") ? "  spaced  " : "");
    EXPECT_EQ(ctx.sourcePath, c.source);
    EXPECT_EQ(reading.scriptNamed, c.named);
    EXPECT_EQ(ctx.definitionsPath, c.definitions);
    EXPECT_EQ(reading.recognised, c.recognised);
    EXPECT_EQ(ReadArgumentText(ctx, c.text).recognised, c.recognised);
    EXPECT_EQ(ctx.options.phase, c.phase);
    EXPECT_EQ(Flags(ctx.options), c.flags);
  }
}

struct ProgramRun {
  FakeHost host;
  Context ctx{host};
  FakeShell shell;
  std::vector<std::string> loaded, converted;
  int loadResult = 0, convertResult = 0;
  std::function<void(Context&)> duringConversion;

  int operator()(std::string_view text) {
    ConversionSteps steps{[this](Context&, const std::string& path) {
                            loaded.push_back(path);
                            return loadResult;
                          },
                          [this](Context& c, const std::string& path) {
                            converted.push_back(path);
                            c.log.lineNumber = 7;
                            if (duringConversion) duringConversion(c);
                            return convertResult;
                          }};
    return static_cast<int>(RunProgram(ctx, shell, text, steps));
  }
  bool LogHas(std::string_view piece) const {
    return ctx.log.text.find(piece) != std::string::npos;
  }
};

TEST(AppRunProgram, BadCommandLineAloneShowsUsageWithoutPrompt) {
  ProgramRun run;
  EXPECT_EQ(run("/1"), 1);
  EXPECT_EQ(run.shell.asked, 0);
  EXPECT_TRUE(run.shell.children.empty());
  EXPECT_TRUE(run.loaded.empty());
  EXPECT_EQ(run.shell.loops, 1);
  EXPECT_TRUE(run.LogHas("\r\nERROR : Bad Command line : /1\r\n\r\nYarshift source"));
}

// Where the system hands over the command line whole, a quoted name is
// read without the blanks at its start, and would name another script.
TEST(AppRunProgram, QuotedNameWithBlanksAtItsStartIsRefused) {
  for (const char* text : {"\" lead.yar\" /1 /q", "a.yar \"\tx.dat\" /q", "\" lead.yar /1"}) {
    SCOPED_TRACE(text);
    ProgramRun run;
    EXPECT_EQ(run(text), 1);
    EXPECT_TRUE(run.shell.children.empty());
    EXPECT_TRUE(run.loaded.empty());
    EXPECT_EQ(run.shell.loops, 1);
    EXPECT_TRUE(run.LogHas("Argument with blanks at its ends cannot be read as written"));
  }
  // Blanks at the end are dropped as before: those systems drop them from
  // file names themselves.
  ProgramRun run;
  EXPECT_EQ(run("\"lead.yar \" /1 /q"), 0);
  EXPECT_EQ(run.converted, std::vector<std::string>{"lead.yar"});
}

TEST(AppRunProgram, EmptyTextAsksAndCancelShowsUsage) {
  ProgramRun run;
  EXPECT_EQ(run(""), 1);
  EXPECT_EQ(run.shell.asked, 1);
  EXPECT_TRUE(run.shell.children.empty());
  EXPECT_TRUE(run.loaded.empty());
  EXPECT_EQ(run.shell.loops, 1);
  EXPECT_TRUE(run.LogHas("ERROR : Bad Command line : \r\n"));
}

TEST(AppRunProgram, ChosenScriptGoesToTheChildInQuotes) {
  ProgramRun run;
  run.shell.answer = "my dir/s.yar";
  EXPECT_EQ(run(""), 0);
  ASSERT_EQ(run.shell.children.size(), 1u);
  EXPECT_EQ(run.shell.children[0].first, "/opt/yar/bin/yarshift");
  EXPECT_EQ(run.shell.children[0].second, " /0 /r /q \"/cwd/my dir/s.yar\"");
  EXPECT_EQ(run.ctx.sourcePath, "/cwd/my dir/s.yar");
  EXPECT_EQ(run.loaded, std::vector<std::string>{"/opt/yar/bin/Yarshift.dat"});
  EXPECT_EQ(run.converted, std::vector<std::string>{"/cwd/my dir/s.yar"});
  EXPECT_EQ(run.shell.loops, 1);  // no /Q: wait for the user
}

TEST(AppRunProgram, TwoPhasesWithQuitEndAfterTheEndLine) {
  ProgramRun run;
  run.ctx.state.globalsWritten = true;
  run.ctx.state.errorLevel.replaying = true;
  EXPECT_EQ(run("a.yar /q"), 0);
  ASSERT_EQ(run.shell.children.size(), 1u);
  EXPECT_EQ(run.shell.children[0].second, "a.yar /q /0 /r /q ");
  EXPECT_EQ(run.converted, std::vector<std::string>{"a.yar"});
  EXPECT_EQ(run.shell.loops, 0);
  EXPECT_FALSE(run.ctx.state.globalsWritten);
  EXPECT_FALSE(run.ctx.state.errorLevel.replaying);
  const std::string tail = "\r\nEnd of Conversion of a.yar (7 lines)\r\n";
  ASSERT_GE(run.ctx.log.text.size(), tail.size());
  EXPECT_EQ(run.ctx.log.text.substr(run.ctx.log.text.size() - tail.size()), tail);
}

// The child would only show the same usage text, in a log the user does
// not see.
TEST(AppRunProgram, BadSwitchInTwoPhasesRunsNoChildAndIgnoresQuit) {
  ProgramRun run;
  EXPECT_EQ(run("a.yar /z /q"), 1);
  EXPECT_TRUE(run.shell.children.empty());
  EXPECT_TRUE(run.loaded.empty());
  EXPECT_EQ(run.shell.loops, 1);
  EXPECT_TRUE(run.LogHas("Bad Command line : a.yar /z /q\r\n"));
}

TEST(AppRunProgram, PhaseOneRunsInThisProcess) {
  ProgramRun run;
  EXPECT_EQ(run("a.yar /1 /0 /r /q"), 0);
  EXPECT_TRUE(run.shell.children.empty());
  EXPECT_EQ(run.ctx.options.phase, Phase::kPhaseOne);
  EXPECT_TRUE(run.ctx.options.writeReference);
  EXPECT_EQ(run.converted.size(), 1u);
}

TEST(AppRunProgram, FailuresWriteNoEndLineAndExitOne) {
  struct Case {
    const char* text;
    int load, convert;
    size_t conversions;
    int loops;
  };
  const Case cases[] = {
      {"a.yar /1", 1, 0, 0, 1},     // definitions cannot be opened
      {"a.yar /1 /q", 1, 0, 0, 0},  // /Q ends the process all the same
      {"a.yar /1 /q", 0, 1, 1, 0},  // script cannot be opened
      {"\"\" /1", 0, 1, 1, 1},      // an empty script path is still named
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ProgramRun run;
    run.loadResult = c.load;
    run.convertResult = c.convert;
    EXPECT_EQ(run(c.text), 1);
    EXPECT_EQ(run.shell.asked, 0);
    EXPECT_EQ(run.converted.size(), c.conversions);
    EXPECT_EQ(run.shell.loops, c.loops);
    EXPECT_FALSE(run.LogHas("End of Conversion"));
  }
}

TEST(AppRunProgram, ConvertedWithSomethingToCheckExitsTwo) {
  struct Case {
    const char* name;
    std::function<void(Context&)> conversion;
    int convertResult;
    int status;
  };
  const Case cases[] = {
      {"clean", nullptr, 0, 0},
      {"warning", [](Context& c) { ReportWarning(c.log, MessageKind::kStatementUnknown, "w", ""); },
       0, 2},
      {"error", [](Context& c) { ReportError(c.log, MessageKind::kStatementUnknown, "e", ""); }, 0,
       2},
      {"marker in the output", [](Context& c) { c.state.outputHasMarkers = true; }, 0, 2},
      {"error and nothing converted",
       [](Context& c) { ReportError(c.log, MessageKind::kStatementUnknown, "e", ""); }, 1, 1},
  };
  for (const Case& c : cases) {
    ProgramRun run;
    run.duringConversion = c.conversion;
    run.convertResult = c.convertResult;
    EXPECT_EQ(run("a.yar /1 /q"), c.status) << c.name;
  }
}

TEST(AppRunProgram, VersionTextDropsTheLastNumber) {
  struct Case {
    std::optional<std::string> file;
    const char* banner;
  };
  const Case cases[] = {
      {"1.0.5.0", "\tConverter Yarshift [Version 1.0.5]\r\n"},
      {"1.0.5.12", "\tConverter Yarshift [Version 1.0.5.]\r\n"},
      {std::nullopt, "\tConverter Yarshift [Version ]\r\n"},
  };
  for (const Case& c : cases) {
    ProgramRun run;
    run.shell.version = c.file;
    run("/1");
    EXPECT_EQ(run.ctx.log.text.rfind(c.banner, 0), 0u) << run.ctx.log.text;
  }
}

TEST(AppRunProgram, DefinitionsArgumentReplacesTheDefault) {
  ProgramRun run;
  EXPECT_EQ(run("a.yar /1 /q defs/my.dat"), 0);
  EXPECT_EQ(run.loaded, std::vector<std::string>{"/cwd/defs/my.dat"});
}

TEST(AppRunProgram, DefaultDefinitionsAreTheFirstPlaceThatExists) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("yarshift_app_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string beside = (dir / "beside.dat").string();
  const std::string installed = (dir / "installed.dat").string();
  struct Case {
    bool besideExists, installedExists;
    const char* arguments;
    const std::string& loaded;
    bool namesInstalled;  // the failure names the second place too
  };
  const Case cases[] = {
      {true, true, "a.yar /1 /q", beside, false},
      {false, true, "a.yar /1 /q", installed, false},
      {false, false, "a.yar /1 /q", beside, true},
      {true, false, "a.yar /1 /q", beside, false},  // beside but unreadable: no other place named
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.besideExists << c.installedExists);
    fs::remove(beside);
    fs::remove(installed);
    if (c.besideExists) std::ofstream(beside) << "x";
    if (c.installedExists) std::ofstream(installed) << "x";
    ProgramRun run;
    run.shell.places = {beside, installed};
    run.loadResult = 1;
    EXPECT_EQ(run(c.arguments), 1);
    EXPECT_EQ(run.loaded, std::vector<std::string>{c.loaded});
    EXPECT_EQ(run.LogHas("\tnor the installed config file :  " + installed + "\r\n"),
              c.namesInstalled);
  }
  // A definitions file on the command line is the only place looked at.
  ProgramRun run;
  run.shell.places = {beside, installed};
  run.loadResult = 1;
  run("a.yar /1 /q my.dat");
  EXPECT_EQ(run.loaded, std::vector<std::string>{"/cwd/my.dat"});
  EXPECT_FALSE(run.LogHas("nor the installed"));
  fs::remove_all(dir);
}

// Both programs look in the same places: the system's list for the
// program's folder, or that folder alone when the system names none.
TEST(AppDefinitionsPlaces, SystemListOrBesideTheProgram) {
  FakeHost host;
  std::string asked;
  auto none = [&asked](const std::string& beside) {
    asked = beside;
    return std::vector<std::string>{};
  };
  EXPECT_EQ(ShippedDefinitionsPlaces("/opt/yar/bin/yarshift", none),
            std::vector<std::string>{"/opt/yar/bin/Yarshift.dat"});
  EXPECT_EQ(asked, "/opt/yar/bin/Yarshift.dat");
  auto two = [](const std::string& beside) {
    return std::vector<std::string>{beside, "/usr/share/yarshift/Yarshift.dat"};
  };
  EXPECT_EQ(ShippedDefinitionsPlaces("/b/yarshift-batch.exe", two),
            (std::vector<std::string>{"/b/Yarshift.dat", "/usr/share/yarshift/Yarshift.dat"}));
}

// One rule tells a definitions file, for a script of a batch and for a
// reference file alike: its extension, or being the run's own file.
TEST(AppDefinitionsFiles, NamedAsOneOrTheRunsOwn) {
  struct Case {
    const char* path;
    const char* definitions;
    bool is;
  } cases[] = {
      {"/t/Yarshift.dat", "/d/defs.txt", true},  // a copy in the tree
      {"/t/copy.DaT", "", true},
      {"/t/a.ini", "/t/a.ini", true},  // the run's own, named like a reference file
      {"/t/a.ini", "/t/b.ini", false},
      {"/t/a.ini", "", false},
      {"/t/a.yar", "/d/Yarshift.dat", false},
      {"/t/dat", "", false},  // a name without an extension
  };
  FakeHost host;
  for (const Case& c : cases) {
    EXPECT_EQ(IsDefinitionsFile(host, c.path, c.definitions), c.is)
        << c.path << " " << c.definitions;
  }
}

// Whatever the argument text, the first phase must convert the script that
// its parent converts, with the same definitions file: every text of up to
// six characters made of letters, quotes, blanks, tabs and slashes.
TEST(AppRunProgram, ParentAndChildReadTheSameFiles) {
  const std::string alphabet = "a\" \t/";
  std::vector<std::string> texts{""};
  std::string mismatches;
  for (size_t length = 1, first = 0; length <= 6; ++length) {
    size_t end = texts.size();
    for (size_t i = first; i < end; ++i) {
      for (char c : alphabet) texts.push_back(texts[i] + c);
    }
    first = end;
  }
  for (const std::string& text : texts) {
    ProgramRun run;
    run(text);
    if (run.shell.children.empty()) continue;
    FakeHost host;
    Context child(host);
    child.definitionsPath = "/opt/yar/bin/Yarshift.dat";
    ReadArgumentText(child, run.shell.children[0].second);
    if (child.sourcePath != run.ctx.sourcePath ||
        child.definitionsPath != run.ctx.definitionsPath ||
        child.options.phase != Phase::kPhaseOne) {
      mismatches += "[" + text + "] ";
    }
  }
  EXPECT_EQ(mismatches, "");
}

// A first phase that fails is reported before anything else of the run,
// with its own messages after the report, and the run converts in one
// phase, never writing the reference file; a good one shows nothing.
TEST(AppRunProgram, FailedFirstPhaseIsReportedAndTheRunFallsBack) {
  struct Case {
    const char* what;
    ChildResult child;
    const char* reason;  // "" for a good first phase
  };
  const Case cases[] = {
      {"good", {true, false, 0, "child log\r\n"}, ""},
      {"needs attention", {true, false, 2, "child log\r\n"}, ""},
      {"not started", {false, false, 0, ""}, "it could not be started : /opt/yar/bin/yarshift"},
      {"killed", {true, true, 9, "child log\r\n"}, "it was ended by signal 9"},
      {"nothing converted", {true, false, 1, "child log\r\n"}, "it ended with exit status 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRun run;
    run.shell.child = c.child;
    bool failed = *c.reason != '\0';
    EXPECT_EQ(run("a.yar /r /q"), failed ? 2 : 0);
    EXPECT_EQ(run.ctx.options.phase, failed ? Phase::kSingle : Phase::kTwoPhases);
    EXPECT_EQ(run.ctx.options.writeReference, !failed);
    std::string report = "First phase failed, converting in a single phase :  ";
    report += c.reason;
    report += "\r\n";
    if (!c.child.log.empty()) report += "child log\r\n";
    EXPECT_EQ(run.LogHas(report), failed) << run.ctx.log.text;
    EXPECT_EQ(run.LogHas("child log"), failed && !c.child.log.empty());
  }
}

}  // namespace
}  // namespace yarshift
