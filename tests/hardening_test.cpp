// Bad and oversized input: empty and binary files, huge lines and files,
// directories and unreadable files in place of the program's files, outputs
// that cannot be written, nesting and counts beyond every table, names over
// every limit and the open ends of the directive language. Each run must end
// normally, say what the user has to do where that is something, and touch
// no file it was not asked to write. Inputs that fuzzing found are kept here
// too. Under scripts/sanitize.sh the same runs are checked for memory and
// undefined-behaviour faults.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/run_control.h"
#include "convert/output.h"
#include "e2e_support.h"
#include "model/context.h"
#include "platform/platform.h"

namespace yarshift {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

struct RunResult {
  int status = -1;
  std::string log;
  std::string childLog;
  std::string output;  // script.ya3, empty when missing
  int32_t lines = 0;
  std::vector<std::string> childTexts;
};

// Runs the whole program in a fresh work folder holding `files`, with
// `arguments` as its argument text. `prepare` may change the folder first.
class Workbench {
 public:
  Workbench() : previous_(fs::current_path()) { fs::current_path(work_.path()); }
  ~Workbench() { fs::current_path(previous_); }

  std::string Path(const std::string& name) const { return work_.path() + "/" + name; }
  void Write(const std::string& name, std::string_view bytes) const {
    fs::create_directories(fs::path(Path(name)).parent_path());
    WriteFileBytes(Path(name), bytes);
  }
  std::string Read(const std::string& name) const {
    std::string bytes;
    ReadFileBytes(Path(name), bytes);
    return bytes;
  }
  bool Exists(const std::string& name) const {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(Path(name), ignored)) || fs::exists(Path(name), ignored);
  }

  RunResult Run(const std::string& arguments) {
    std::unique_ptr<Host> host = CreateHost();
    testing::InProcessShell shell(*host, work_.path());
    Context ctx(*host);
    RunResult result;
    result.status = static_cast<int>(RunProgram(ctx, shell, arguments));
    result.log = ctx.log.text;
    result.childLog = shell.childLog;
    result.lines = ctx.log.lineNumber;
    result.childTexts = shell.childTexts;
    std::error_code ignored;
    if (fs::is_regular_file(fs::symlink_status(Path("script.ya3"), ignored))) {
      ReadFileBytes(Path("script.ya3"), result.output);
    }
    return result;
  }

 private:
  TempFolder work_;
  fs::path previous_;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A small definitions file: plain statements, a nested command, labels,
// jumps and calls, an ERRORLEVEL pair and the epilogue blocks.
constexpr const char* kDefinitions =
    "Hardening definitions\n"
    "free text\n"
    "<Vars>\n"
    "%ERRORLEVEL -> $__err\n"
    "\n"
    "Say, <String>\n"
    "-> Say(#1)\n"
    "\n"
    "Set, <Variable>, <Value>\n"
    "-> #1 = #2\n"
    "\n"
    "If, <Value>, <Command>\n"
    "-> If #1 Then\n"
    "-> #+#C\n"
    "-> #-EndIf\n"
    "\n"
    "Goto, <Label>\n"
    "-> #?1 #F\n"
    "\n"
    "Gosub, <Func>\n"
    "-> #F\n"
    "\n"
    "Return\n"
    "-> Return#R#)\n"
    "\n"
    "Run, <String>\n"
    "-> #ERun(#1)#E\n"
    "-> #?E$__err = @error\n"
    "\n"
    "Check, <Variable>\n"
    "-> Check(#1)\n"
    "\n"
    "#StartCode\n"
    "-> __init()\n"
    "\n"
    "#Func__init\n"
    "-> Func __init()\n";

constexpr const char* kArgs = "script.yar /1 /q Yarshift.dat";

RunResult RunScript(const std::string& script, const std::string& definitions = kDefinitions,
                    const std::string& arguments = kArgs) {
  Workbench bench;
  bench.Write("Yarshift.dat", definitions);
  bench.Write("script.yar", script);
  return bench.Run(arguments);
}

// ---- empty and binary files ----

TEST(Hardening, EmptyFilesConvert) {
  RunResult empty = RunScript("");
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.lines, 0);
  EXPECT_TRUE(Contains(empty.output, "Converted with Yarshift")) << empty.output;

  RunResult noDefinitions = RunScript("Say, hi\n", "");
  EXPECT_EQ(noDefinitions.status, 2);
  EXPECT_TRUE(Contains(noDefinitions.log, "Statement unknown :  Say")) << noDefinitions.log;
  EXPECT_TRUE(Contains(noDefinitions.output, "*** INTERNAL ERROR Impossible to Convert : Say, hi"));
}

TEST(Hardening, BinaryFilesWithNulBytesConvert) {
  std::string binary;
  // Every byte value but Ctrl+Z, which ends a text file.
  for (int i = 0; i < 4096; ++i) {
    if ((i * 37) % 256 != 26) binary.push_back(static_cast<char>((i * 37) % 256));
  }
  std::string script = std::string("Say, a\0b\n", 9) + binary + "\nSay, after\n";
  RunResult run = RunScript(script, kDefinitions + std::string("\n") + binary);
  // The lines cut at a NUL are converted up to it, and said to be cut.
  EXPECT_EQ(run.status, 2) << run.log;
  EXPECT_TRUE(Contains(run.log, "Text after a NUL character dropped : Say, a")) << run.log;
  EXPECT_TRUE(Contains(run.output, "Say('after')")) << run.output.substr(0, 2000);

  RunResult binaryDefinitions = RunScript("Say, hi\n", binary);
  EXPECT_EQ(binaryDefinitions.status, 2);
}

// ---- size ----

TEST(Hardening, TenMegabyteLinesArePiecesOrWholeLines) {
  const std::string huge(10 << 20, 'x');
  // A script line comes in pieces of 1,022 characters, each counted as a
  // line; a definitions line the same; a reference line is read whole.
  Workbench bench;
  bench.Write("Yarshift.dat", kDefinitions + std::string("\nSay2, <String>\n-> ") + huge + "\n");
  bench.Write("script.yar", "Say, " + huge + "\nSay, end\n");
  bench.Write("script.ini", "[Func]\n" + huge + "\n\n[Global]\nCount\n");
  RunResult run = bench.Run(kArgs);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.lines, static_cast<int32_t>((huge.size() + 5 + 1021) / 1022) + 1);
  EXPECT_TRUE(Contains(run.output, "Say('end')"));
  EXPECT_TRUE(Contains(run.output, "global $Count"));
}

TEST(Hardening, MillionLineScript) {
  std::string script;
  const int kLines = 1000000;
  script.reserve(kLines * 12);
  for (int i = 0; i < kLines / 4; ++i) {
    script += "Set, v" + std::to_string(i % 5000) + ", 1\n";
    script += "; comment\n";
    script += "Say, hi\n";
    script += "\n";
  }
  RunResult run = RunScript(script);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.lines, kLines);
  EXPECT_EQ(Count(run.output, "Say('hi')"), static_cast<size_t>(kLines / 4));
  EXPECT_TRUE(Contains(run.log, "End of Conversion of script.yar (1000000 lines)"));
}

TEST(Hardening, HundredThousandStatementDefinitions) {
  std::string definitions = "Many definitions\nfree text\n";
  const int kCount = 100000;
  for (int i = 0; i < kCount; ++i) {
    definitions += "Cmd" + std::to_string(i) + ", <String>\n-> C" + std::to_string(i) + "(#1)\n\n";
  }
  // A repeated name keeps its first definition, in any letter case.
  definitions += "cmd7, <String>\n-> Wrong(#1)\n\n";
  RunResult run = RunScript("CMD7, a\nCmd99999, b\nCmd100000, c\n", definitions);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(Contains(run.output, "C7('a')")) << run.output;
  EXPECT_FALSE(Contains(run.output, "Wrong"));
  EXPECT_TRUE(Contains(run.output, "C99999('b')"));
  EXPECT_TRUE(Contains(run.log, "Statement unknown :  Cmd100000"));
}

// ---- files the program cannot use ----

TEST(Hardening, DirectoriesInPlaceOfFiles) {
  {
    Workbench bench;
    bench.Write("Yarshift.dat", kDefinitions);
    fs::create_directory(bench.Path("folder.yar"));
    RunResult run = bench.Run("folder.yar /1 /q Yarshift.dat");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.log, "Cannot open script file :  folder.yar")) << run.log;
    EXPECT_FALSE(bench.Exists("folder.ya3"));
  }
  {
    Workbench bench;
    bench.Write("script.yar", "Say, hi\n");
    fs::create_directory(bench.Path("defs"));
    RunResult run = bench.Run("script.yar /1 /q defs");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.log, "Cannot open config file :  " + bench.Path("defs"))) << run.log;
    EXPECT_FALSE(bench.Exists("script.ya3"));
  }
  {
    // A reference file that is a directory can be neither read nor written.
    Workbench bench;
    bench.Write("Yarshift.dat", kDefinitions);
    bench.Write("script.yar", "Say, hi\n");
    fs::create_directory(bench.Path("script.ini"));
    RunResult run = bench.Run("script.yar /1 /r /q Yarshift.dat");
    // Converted, but the reference file asked for was not written.
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(
        Contains(run.log, "Cannot read Reference file, ignored :  " + bench.Path("script.ini")))
        << run.log;
    EXPECT_TRUE(Contains(run.log, "Cannot write Reference file :  " + bench.Path("script.ini")));
    EXPECT_TRUE(Contains(run.output, "Say('hi')"));
    EXPECT_TRUE(fs::is_directory(bench.Path("script.ini")));
  }
}

// A socket in the file system: no one, not even the superuser, can open it
// as a file, so it stands for an unreadable file on every account.
bool MakeSocket(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::copy(path.begin(), path.end(), address.sun_path);
  bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return made;
}

TEST(Hardening, UnreadableFiles) {
  Workbench bench;
  bench.Write("Yarshift.dat", kDefinitions);
  bench.Write("script.yar", "Say, hi\n");
  // Relative names keep the socket paths short.
  ASSERT_TRUE(MakeSocket("locked.dat") && MakeSocket("locked.yar") && MakeSocket("script.ini"));

  RunResult definitions = bench.Run("script.yar /1 /q locked.dat");
  EXPECT_TRUE(
      Contains(definitions.log, "Config file is not a regular file :  " + bench.Path("locked.dat")))
      << definitions.log;
  RunResult script = bench.Run("locked.yar /1 /q Yarshift.dat");
  EXPECT_TRUE(Contains(script.log, "Script file is not a regular file :  locked.yar"));
  RunResult reference = bench.Run("script.yar /1 /r /q Yarshift.dat");
  EXPECT_TRUE(Contains(reference.log, "Reference file is not a regular file, ignored : "))
      << reference.log;
  EXPECT_TRUE(Contains(reference.log, "Reference file is not a regular file, not written : "));
  EXPECT_TRUE(Contains(reference.output, "Say('hi')"));
  EXPECT_EQ(reference.status, 2);

  if (::geteuid() != 0) {
    bench.Write("closed.yar", "Say, hi\n");
    ::chmod(bench.Path("closed.yar").c_str(), 0);
    RunResult closed = bench.Run("closed.yar /1 /q Yarshift.dat");
    EXPECT_TRUE(Contains(closed.log, "Cannot open script file :  closed.yar"));
  }
}

TEST(Hardening, OutputThatCannotBeWritten) {
  {
    Workbench bench;
    bench.Write("Yarshift.dat", kDefinitions);
    bench.Write("script.yar", "Say, hi\n");
    fs::create_directory(bench.Path("script.ya3"));
    RunResult run = bench.Run(kArgs);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.log, "Cannot open Output script file :  " + bench.Path("script.ya3")));
  }
  {
    // A device at the output name is refused before anything is written.
    Workbench bench;
    bench.Write("Yarshift.dat", kDefinitions);
    bench.Write("script.yar", "Say, hi\n");
    ASSERT_EQ(::mkfifo(bench.Path("script.ya3").c_str(), 0644), 0);
    RunResult run = bench.Run(kArgs);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.log,
                         "Output script file is not a regular file :  " + bench.Path("script.ya3")))
        << run.log;
    EXPECT_FALSE(Contains(run.log, "End of Conversion"));
  }
  if (::geteuid() != 0) {
    Workbench bench;
    bench.Write("in/Yarshift.dat", kDefinitions);
    bench.Write("in/script.yar", "Say, hi\n");
    ::chmod(bench.Path("in").c_str(), 0555);
    RunResult run = bench.Run("in/script.yar /1 /q in/Yarshift.dat");
    ::chmod(bench.Path("in").c_str(), 0755);
    EXPECT_TRUE(Contains(run.log, "Cannot open Output script file : "));
  }
}

TEST(Hardening, NeverWritesOverItsOwnInputs) {
  {
    // The definitions file named like the output.
    Workbench bench;
    bench.Write("script.ya3", kDefinitions);
    bench.Write("script.yar", "Say, hi\n");
    RunResult run = bench.Run("script.yar /1 /q script.ya3");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.log, "Definitions file has the output name, not converted : "))
        << run.log;
    EXPECT_EQ(bench.Read("script.ya3"), kDefinitions);
  }
  {
    // The definitions file named like the reference file, with /R.
    Workbench bench;
    bench.Write("script.ini", kDefinitions);
    bench.Write("script.yar", "Say, hi\n");
    RunResult run = bench.Run("script.yar /1 /r /q script.ini");
    EXPECT_TRUE(Contains(run.log, "Reference file is the definitions file, not written : "))
        << run.log;
    EXPECT_EQ(bench.Read("script.ini"), kDefinitions);
  }
  {
    // A script named like its phase-one reference file, in two phases.
    Workbench bench;
    bench.Write("Yarshift.dat", kDefinitions);
    bench.Write("notes.in_", "Say, hi\n");
    RunResult run = bench.Run("notes.in_ /q Yarshift.dat");
    EXPECT_EQ(bench.Read("notes.in_"), "Say, hi\n");
    EXPECT_TRUE(Contains(bench.Read("notes.ya3"), "Say('hi')"));
  }
}

// ---- the argument text (found by fuzzing) ----

TEST(Hardening, ChildSwitchesSurviveTheArgumentText) {
  struct Case {
    std::string arguments;
    std::string childText;
  };
  const std::vector<Case> cases = {
      // An unclosed quote would take the child's switches into the name.
      {"\"script.yar", "\"script.yar\" /0 /r /q "},
      {"/q \"my script.yar", "/q \"my script.yar\" /0 /r /q "},
      // The text ends at a NUL, as every command line does.
      {std::string("script.yar /q\0/1", 16), "script.yar /q /0 /r /q "},
  };
  for (const Case& c : cases) {
    Workbench bench;
    bench.Write("Yarshift.dat", kDefinitions);
    bench.Write("script.yar", "Say, hi\n");
    bench.Write("my script.yar", "Say, hi\n");
    RunResult run = bench.Run(c.arguments);
    ASSERT_EQ(run.childTexts.size(), 1u) << c.arguments;
    EXPECT_EQ(run.childTexts[0], c.childText);
    EXPECT_FALSE(Contains(run.childLog, "Bad Command line")) << run.childLog;
  }
}

// ---- nesting and counts beyond the tables ----

TEST(Hardening, NestedCommandsAsDeepAsALineAllows) {
  // The tightest nesting a line of 1,022 characters holds, and a physical
  // line more than twice as long, which reaches the converter in pieces.
  std::string tight;
  int levels = 0;
  while (tight.size() + 5 + 8 <= 1022) {
    tight += "If,1,";
    ++levels;
  }
  tight += "Say,deep";
  std::string longer;
  for (int i = 0; i < 400; ++i) longer += "If, 1, ";
  RunResult run = RunScript(tight + "\n" + longer + "Say, deeper\nSay, after\n");
  EXPECT_EQ(run.status, 2);  // the block structure check marks the open ifs
  EXPECT_EQ(Count(run.output, "If 1 Then"), static_cast<size_t>(levels) + 400)
      << run.output.substr(0, 3000);
  // Deeper than a block-if can nest, the indentation stays at that depth.
  ASSERT_GT(levels, kIndentLimit);
  EXPECT_TRUE(Contains(run.output, "\n" + std::string(4 * kIndentLimit, ' ') + "Say('deep')"));
  EXPECT_EQ(Count(run.log, "indentation kept at 99"), 1u) << run.log;
  // The two pieces that end in "If, 1," have no command, so their EndIf
  // never comes.
  EXPECT_EQ(Count(run.output, "EndIf"), static_cast<size_t>(levels) + 400 - 2);
  EXPECT_TRUE(Contains(run.output, "\r\n        Say('after')\r\n"));
}

TEST(Hardening, MoreThan99BlockIfs) {
  std::string definitions = std::string(kDefinitions) + "\nOpen\n-> #[If x Then\n\nClose\n-> #]\n";
  std::string script;
  for (int i = 0; i < 120; ++i) script += "Open\n";
  for (int i = 0; i < 120; ++i) script += "Close\n";
  script += "Say, after\n";
  RunResult run = RunScript(script, definitions);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(Count(run.log, "Too many nested block IF :  #[If x Then"), 21u);
  EXPECT_EQ(Count(run.output, "*** FATAL ERROR Too many nested block IF : #[If x Then\r\n"), 21u);
  EXPECT_EQ(Count(run.output, "endif"), 99u);
  EXPECT_TRUE(Contains(run.output, "\r\nSay('after')\r\n"));
}

TEST(Hardening, MoreThan999ErrorLevelLines) {
  std::string script;
  for (int i = 0; i < 1100; ++i) script += "Run, job\nCheck, ERRORLEVEL\n";
  Workbench bench;
  bench.Write("Yarshift.dat", kDefinitions);
  bench.Write("script.yar", script);
  RunResult collected = bench.Run("script.yar /1 /r /q Yarshift.dat");
  EXPECT_EQ(collected.status, 2);
  EXPECT_EQ(Count(collected.log, "Rerun Yarshift with /R to generate correct code"), 1100u);
  std::string reference = bench.Read("script.ini");
  size_t from = reference.find("[ReturnError]\r\n");
  ASSERT_NE(from, std::string::npos);
  size_t to = reference.find("\r\n\r\n", from);
  EXPECT_EQ(Count(reference.substr(from, to - from), "\r\n"), 1100u);
  EXPECT_TRUE(Contains(reference, "\r\n1\r\n3\r\n5\r\n"));
  EXPECT_TRUE(Contains(reference, "\r\n2197\r\n2199\r\n"));

  // The stored list is read whole: every one of the 1100 statements keeps
  // its assignment, and nothing needs checking.
  RunResult read = bench.Run(kArgs);
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(Count(read.output, "$__err = __err( Run('job') )"), 1100u);
}

// ---- names, tokens and directives at and past their ends ----

TEST(Hardening, NamesAndTokensOverEveryLimit) {
  const std::string name300(300, 'n');
  const std::string name2000(2000, 'k');
  std::string definitions = std::string(kDefinitions) +
                            // type name, mapping key and statement name over 67
                            "\n<" + std::string(100, 'T') + ">\n" + std::string(100, 'K') +
                            " -> v\n%" + name300 + " -> $x\n\n" + std::string(100, 'S') + ", <" +
                            std::string(100, 'T') + ">\n-> Long(#1)\n\n" +
                            "Loop, <Label>\n-> #?1\n";
  std::string script = std::string(100, 'S') + ", " + std::string(100, 'K') +
                       "\n" +                                          // long statement and key
                       name2000 + ", a\n" +                            // unknown long statement
                       name2000 + ":\n" +                              // long label
                       "Loop, " + name2000 + "\n" +                    // jump to it
                       "Set, " + name300 + ", 1\n" +                   // long variable
                       "Set, " + name300 + "%" + name300 + "%, 2\n" +  // long element reference
                       "Say, %" + std::string(40, '9') + "%\n" +       // long all-digit reference
                       "Say, " + std::string(1000, 'x') + "\n" +       // text that outgrows 1,023
                       "Say, after\n";
  const std::string array(300, 'a'), substitute(300, 's'), function(300, 'f');
  std::string reference = "[Func]\n" + function + " ( $" + std::string(300, 'p') + ", $" +
                          std::string(300, 'q') + ") = $" + std::string(300, 'r') +
                          "\n\n[Global]\n" + array + "[" + name2000 + "]\n" + substitute + " = " +
                          name2000 + "\n";
  script += "Set, " + array + "%" + name300 + "%, 3\nSet, " + substitute + ", 4\n";
  Workbench bench;
  bench.Write("Yarshift.dat", definitions);
  bench.Write("script.yar", script);
  bench.Write("script.ini", reference);
  RunResult run = bench.Run("script.yar /1 /r /q Yarshift.dat");
  EXPECT_EQ(run.status, 2) << run.log;
  EXPECT_TRUE(Contains(run.output, "\r\nLong(v)\r\n")) << run.output.substr(0, 4000);
  // A line of 2,000 characters reaches the converter as two lines.
  EXPECT_TRUE(Contains(run.log, "Statement unknown :  " + name2000.substr(0, 1022)));
  EXPECT_TRUE(Contains(run.output, "Say('after')\r\n"));
  // What the run learned goes back into the reference file whole.
  std::string written = bench.Read("script.ini");
  EXPECT_TRUE(Contains(written, function + " ( $" + std::string(300, 'p')));
  EXPECT_TRUE(Contains(written, array + "[0]\r\n")) << written.substr(0, 1000);
  EXPECT_TRUE(Contains(written, substitute + " = " + name2000 + "\r\n"));
  EXPECT_TRUE(Contains(run.output, "global $" + array + "[ " + name2000 + " ]"));
  EXPECT_TRUE(Contains(run.output, "$" + name2000 + " = 4"));
}

TEST(Hardening, OpenEndsOfTextsAndTemplates) {
  struct Case {
    std::string definition;  // one statement block
    std::string line;        // the script line using it
    std::string expected;    // the output line it gives, "" for no check
  };
  const std::vector<Case> cases = {
      // unclosed "%" and a backslash at the end of a line
      {"Say, <String>\n-> Say(#1)", "Say, abc %def", "Say('abc %def')"},
      {"Set, <Variable>, <Value>\n-> #1 = #2", "Set, x, %y", "$x = '%y'"},
      {"Say, <String>\n-> Say(#1)", "Say, abc\\", "Say('abc')"},
      {"Say, <String>\n-> Say(#1)", "Say, \\", "Say('')"},
      // "#" at the end of a template line is written as it is
      {"Hash\n-> Say #", "Hash", "Say #"},
      // #0, #? and #?A at the end of a template line, and argument 0
      {"Zero, <String>\n-> Say #0", "Zero, a", ""},
      {"Quest, <String>\n-> Say #?", "Quest, a", ""},
      {"QA, <String>\n-> Say #?A", "QA, a", ""},
      {"QZero, <String>\n-> Say #?0", "QZero, a", ""},
      {"QAZero, <String>\n-> Say #?A0", "QAZero, a.b", ""},
      // a helper call without "(" and a block-if closed that was never open
      {"Helper\n-> #_name", "Helper", "_name("},
      {"Close\n-> #]", "Close", ""},
  };
  for (const Case& c : cases) {
    RunResult run = RunScript(c.line + "\nSay, after\n",
                              std::string(kDefinitions) + "\n" + c.definition + "\n");
    EXPECT_NE(run.status, 1) << c.line;
    EXPECT_TRUE(Contains(run.output, "Say('after')\r\n")) << c.line << "\n" << run.output;
    if (!c.expected.empty()) {
      EXPECT_TRUE(Contains(run.output, "\r\n" + c.expected + "\r\n")) << c.line << "\n"
                                                                      << run.output;
    }
  }
}

}  // namespace
}  // namespace yarshift
