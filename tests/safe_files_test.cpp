// The program's files under the things a careful user meets: a full disk, a
// killed run, links and FIFOs at the program's file names, a first phase
// that fails, a folder it may not write, two runs of one script at once.
// The cases run the real program as a process on real files, but for the
// faults a process is given only by a trick (a full disk, a file it may not
// read): those run the program in this process, on the fault-injecting
// Host. Each must end (none may hang), give the honest exit status, and
// leave every file it was not asked to write, and every earlier good output
// it could not replace, exactly as it was.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/run_control.h"
#include "e2e_support.h"
#include "support/fault_files_host.h"
#include "text/files.h"

namespace yarshift {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kDefinitions =
    "Safe files definitions\n"
    "free text\n"
    "Say, <String>\n"
    "-> Say(#1)\n"
    "\n"
    "Include, <String>\n"
    "-> #include #?A1\n";

constexpr uid_t kNobody = 65534;

struct Started {
  pid_t pid = -1;
  int output = -1;  // read end of the program's standard output and error
};

struct Ended {
  int status = -1;  // the exit status; 128 + the signal; -1 when it hung
  std::string log;
};

struct Launch {
  std::vector<std::string> arguments;
  bool asNobody = false;
};

// Starts the program in `folder` with its standard input empty.
Started Start(const std::string& folder, const Launch& launch) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(ends[1], 1);
    ::dup2(ends[1], 2);
    ::close(ends[0]);
    ::close(ends[1]);
    int empty = ::open("/dev/null", O_RDONLY);
    ::dup2(empty, 0);
    if (::chdir(folder.c_str()) != 0) ::_exit(120);
    if (launch.asNobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(121);
    }
    std::vector<std::string> all{YARSHIFT_BINARY};
    all.insert(all.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(YARSHIFT_BINARY, argv.data());
    ::_exit(122);
  }
  ::close(ends[1]);
  return {pid, ends[0]};
}

// Collects the log and waits for the end; a run that is not over within
// `seconds` is killed and counts as hung.
Ended Finish(Started started, int seconds = 60) {
  Ended ended;
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  bool hung = false;
  char buffer[4096];
  while (true) {
    pollfd wanted{started.output, POLLIN, 0};
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (left <= 0) {
      hung = true;
      break;
    }
    if (::poll(&wanted, 1, std::min(left, 200)) <= 0) continue;
    ssize_t got = ::read(started.output, buffer, sizeof buffer);
    if (got <= 0) break;
    ended.log.append(buffer, static_cast<size_t>(got));
  }
  if (hung) ::kill(started.pid, SIGKILL);
  ::close(started.output);
  int status = 0;
  ::waitpid(started.pid, &status, 0);
  if (hung) return ended;
  ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return ended;
}

Ended Run(const std::string& folder, const Launch& launch, int seconds = 60) {
  return Finish(Start(folder, launch), seconds);
}

// The processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  if (!proc) return children;
  while (dirent* entry = ::readdir(proc)) {
    std::string stat;
    if (!testing::ReadFileBytes(std::string("/proc/") + entry->d_name + "/stat", stat)) continue;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    int ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %*c %d", &ppid) == 1 && ppid == parent) {
      children.push_back(static_cast<pid_t>(std::atoi(entry->d_name)));
    }
  }
  ::closedir(proc);
  return children;
}

// Waits until `ready` holds, at most `seconds`.
bool WaitFor(const std::function<bool()>& ready, int seconds = 30) {
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

std::string Lines(int count, const std::string& last = "") {
  std::string script;
  for (int i = 1; i <= count; ++i) script += "Say, line " + std::to_string(i) + "\n";
  return script + last;
}

bool Contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// A work folder holding the definitions file and a script.
class Folder {
 public:
  explicit Folder(const std::string& script = "Say, hi\n") {
    Write("Yarshift.dat", kDefinitions);
    Write("s.yar", script);
  }
  std::string Path(const std::string& name) const { return temp_.path() + "/" + name; }
  void Write(const std::string& name, std::string_view bytes) const {
    ASSERT_TRUE(testing::WriteFileBytes(Path(name), bytes));
  }
  std::string Read(const std::string& name) const {
    std::string bytes;
    return testing::ReadFileBytes(Path(name), bytes) ? bytes : "(missing)";
  }
  bool Exists(const std::string& name) const {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(Path(name), ignored));
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(temp_.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  Ended Run(std::vector<std::string> arguments, int seconds = 60) const {
    return yarshift::Run(temp_.path(), Launch{std::move(arguments)}, seconds);
  }
  // Runs the program in this process on the fault-injecting Host of `plan`,
  // the phase-one child too; the names of `arguments` are in this folder.
  Ended RunWithFaults(const std::vector<std::string>& arguments,
                      std::shared_ptr<testing::FaultPlan> plan) const {
    std::string text;
    for (const std::string& argument : arguments) {
      if (!text.empty()) text += ' ';
      // A full path is quoted, or its "/" would read as a switch.
      text += argument[0] == '/' ? argument : '"' + Path(argument) + '"';
    }
    std::unique_ptr<Host> host = testing::CreateFaultHost(std::move(plan));
    testing::InProcessShell shell(*host, temp_.path());
    Context ctx(*host);
    Ended ended;
    ended.status = static_cast<int>(RunProgram(ctx, shell, text));
    ended.log = ctx.log.text;
    return ended;
  }
  const std::string& path() const { return temp_.path(); }

 private:
  testing::TempFolder temp_;
};

// What a run in a clean folder writes for `script` with `arguments`.
std::string CleanOutput(const std::string& script, const std::vector<std::string>& arguments) {
  Folder clean(script);
  clean.Run(arguments);
  return clean.Read("s.ya3");
}

// True once a run is writing the output: a temporary file beside it, or
// (written in place) the output no longer holding `before`.
bool HasTemporaryOutput(const Folder& folder) {
  for (const std::string& name : folder.Names()) {
    if (name.rfind(".s.ya3.", 0) == 0) return true;
  }
  return false;
}

bool WritingOutput(const Folder& folder, const std::string& before) {
  return HasTemporaryOutput(folder) || folder.Read("s.ya3") != before;
}

const std::vector<std::string> kSingle{"s.yar", "/1", "/Q", "Yarshift.dat"};
const std::vector<std::string> kSingleR{"s.yar", "/1", "/R", "/Q", "Yarshift.dat"};
const std::vector<std::string> kDefault{"s.yar", "/Q", "Yarshift.dat"};
const std::vector<std::string> kDefaultR{"s.yar", "/R", "/Q", "Yarshift.dat"};

// ---- whole or nothing ----

TEST(SafeFiles, FailedWriteKeepsTheOldOutputAndStopsTheRun) {
  // The disk is full after 16 KB. The last line would be reported if the
  // run went on after the first failed write (which shows a block or two of
  // the writer's hand-overs late).
  const std::string script = Lines(40000, "Nonsense, x\n");
  for (const std::vector<std::string>& arguments : {kSingleR, kDefaultR}) {
    SCOPED_TRACE(arguments.size());
    Folder folder(script);
    folder.Write("s.ya3", "precious output\n");
    folder.Write("s.ini", "[Global]\nkept\n\n");
    std::set<std::string> before = folder.Names();
    auto plan = std::make_shared<testing::FaultPlan>();
    plan->diskRoom = 16384;
    Ended run = folder.RunWithFaults(arguments, plan);
    EXPECT_EQ(run.status, 1) << run.log;
    EXPECT_TRUE(Contains(run.log, "Cannot write Output script file :  " + folder.Path("s.ya3")))
        << run.log;
    EXPECT_FALSE(Contains(run.log, "Statement unknown")) << run.log;
    EXPECT_EQ(folder.Read("s.ya3"), "precious output\n");
    EXPECT_EQ(folder.Read("s.ini"), "[Global]\nkept\n\n");
    EXPECT_EQ(folder.Names(), before);  // no temporary file left behind
  }
}

TEST(SafeFiles, ReferenceFileIsPutInPlaceOnlyAfterTheOutput) {
  // The output (about 10 KB, written at its end) does not fit on the disk,
  // the reference file would: neither is replaced.
  for (const std::vector<std::string>& arguments : {kSingleR, kDefaultR}) {
    SCOPED_TRACE(arguments.size());
    Folder folder(Lines(500));
    folder.Write("s.ya3", "precious output\n");
    folder.Write("s.ini", "[Global]\nkept\n\n");
    std::set<std::string> before = folder.Names();
    auto plan = std::make_shared<testing::FaultPlan>();
    plan->diskRoom = 4096;
    Ended run = folder.RunWithFaults(arguments, plan);
    EXPECT_EQ(run.status, 1) << run.log;
    EXPECT_EQ(folder.Read("s.ya3"), "precious output\n");
    EXPECT_EQ(folder.Read("s.ini"), "[Global]\nkept\n\n");
    EXPECT_EQ(folder.Names(), before);
  }
}

TEST(SafeFiles, KilledRunKeepsTheOldOutput) {
  // Killed while the new output is being written: in one phase, and in the
  // second phase of two, whose first phase keeps no output (an interim one
  // would stand in place of the old output).
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int lines;
    std::function<bool(const Folder&, pid_t)> writing;
  };
  const Case cases[] = {
      {"one phase", kSingle, 300000,
       [](const Folder& f, pid_t) { return WritingOutput(f, "precious output\n"); }},
      {"second phase", kDefault, 600000,
       [](const Folder& f, pid_t run) {
         return ChildrenOf(run).empty() && fs::exists(f.Path("s.in_")) && HasTemporaryOutput(f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder(Lines(c.lines));
    folder.Write("s.ya3", "precious output\n");
    Started started = Start(folder.path(), Launch{c.arguments});
    bool writing = WaitFor([&] { return c.writing(folder, started.pid); });
    ::kill(started.pid, SIGKILL);
    Ended run = Finish(started);
    ASSERT_TRUE(writing) << "the run was not caught writing: " << run.log;
    EXPECT_EQ(run.status, 128 + SIGKILL);
    EXPECT_EQ(folder.Read("s.ya3"), "precious output\n");
    // The killed run left its temporary file; the next run of the script
    // knows it for one of its own and removes it.
    EXPECT_TRUE(folder.Exists(".s.ya3.yarshift-tmp"));
    folder.Write(".s.in_.yarshift-tmp", "left by another kill\n");
    EXPECT_EQ(folder.Run(kSingle).status, 0);
    EXPECT_FALSE(HasTemporaryOutput(folder));
    EXPECT_FALSE(folder.Exists(".s.in_.yarshift-tmp"));
  }
}

// ---- links ----

TEST(SafeFiles, LinksAtTheOutputNamesAreReplacedNeverWrittenThrough) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::function<void(const Folder&)> prepare;
    const char* replaced;  // the name whose link must now be a regular file, or ""
  };
  const Case cases[] = {
      {"link at the .in_, default mode", kDefault,
       [](const Folder& f) { fs::create_symlink(f.Path("victim"), f.Path("s.in_")); }, ""},
      {"link at the .ya3", kSingle,
       [](const Folder& f) { fs::create_symlink(f.Path("victim"), f.Path("s.ya3")); }, "s.ya3"},
      {"link at the .ini with /R", kSingleR,
       [](const Folder& f) { fs::create_symlink(f.Path("victim"), f.Path("s.ini")); }, "s.ini"},
      {"hard link at the .ya3", kSingle,
       [](const Folder& f) { fs::create_hard_link(f.Path("victim"), f.Path("s.ya3")); }, "s.ya3"},
      {"dangling link at the .ya3 into another folder", kSingle,
       [](const Folder& f) {
         fs::create_directory(f.Path("other"));
         fs::create_symlink(f.Path("other/new"), f.Path("s.ya3"));
       },
       "s.ya3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string good = CleanOutput("Say, hi\n", c.arguments);
    Folder folder;
    // A reference file that adds nothing, where the link stands at the
    // .ini; written through, it would hold the new one.
    folder.Write("victim", "[LoopExit]\n");
    c.prepare(folder);
    Ended run = folder.Run(c.arguments);
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(folder.Read("victim"), "[LoopExit]\n");
    EXPECT_FALSE(folder.Exists("other/new"));
    EXPECT_EQ(folder.Read("s.ya3"), good);
    if (*c.replaced) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.Path(c.replaced))));
    }
    EXPECT_FALSE(folder.Exists("s.in_"));
  }
}

TEST(SafeFiles, ReferenceFileLinkedToTheOutputLeavesTheOutputWhole) {
  // Longer than a write buffer, so that writing the output in place and the
  // reference file through the link would overwrite each other.
  const std::string script = Lines(2000);
  const std::string good = CleanOutput(script, kSingleR);
  Folder folder(script);
  fs::create_symlink(folder.Path("s.ya3"), folder.Path("s.ini"));
  Ended run = folder.Run(kSingleR);
  EXPECT_EQ(run.status, 0) << run.log;
  EXPECT_TRUE(folder.Read("s.ya3") == good);  // too long to show
}

// ---- files that are no regular files ----

TEST(SafeFiles, FifosAreRefusedAtOnce) {
  struct Case {
    const char* fifo;
    std::vector<std::string> arguments;
    int status;
    const char* message;  // "" when the run has nothing to say about it
  };
  const Case cases[] = {
      {"s.ya3", kSingle, 1, "Output script file is not a regular file :  "},
      {"s.ini", kSingleR, 2, "Reference file is not a regular file, not written :  "},
      // Read by the first phase, and told by the final one.
      {"s.ini", kDefault, 2, "Reference file is not a regular file, ignored :  "},
      // A stale .in_ of any kind is removed before the first phase.
      {"s.in_", kDefault, 0, ""},
      {"lib.ini", kSingle, 2, "Reference file is not a regular file, ignored :  "},
      {"Yarshift.dat", kSingle, 1, "Config file is not a regular file :  "},
      {"s.yar", kSingle, 1, "Script file is not a regular file :  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fifo) + " with " + c.arguments[1]);
    Folder folder("Include, lib.yar\nSay, hi\n");
    folder.Write("lib.yar", "Say, the library\n");
    folder.Write("s.ya3", "precious output\n");
    fs::remove(folder.Path(c.fifo));
    ASSERT_EQ(::mkfifo(folder.Path(c.fifo).c_str(), 0644), 0);
    Ended run = folder.Run(c.arguments, 20);
    ASSERT_NE(run.status, -1) << "hung";
    EXPECT_EQ(run.status, c.status) << run.log;
    if (*c.message) {
      bool relative = std::string(c.fifo) == "s.yar";
      EXPECT_TRUE(Contains(run.log, c.message + (relative ? c.fifo : folder.Path(c.fifo))))
          << run.log;
    }
    // A FIFO is never opened, not even to be read here.
    if (std::string(c.fifo) == "s.ya3") {
      EXPECT_TRUE(fs::is_fifo(folder.Path("s.ya3")));
    } else if (c.status == 1) {
      EXPECT_EQ(folder.Read("s.ya3"), "precious output\n");
    } else {
      EXPECT_TRUE(Contains(folder.Read("s.ya3"), "Say('hi')"));
    }
  }
}

// What keeps the kept reference file from being read reaches the log shown
// in one phase or two (the first phase's is not shown), and the run asks
// for a check; the output is the one of a run without that file.
TEST(SafeFiles, ReferenceFileThatCannotBeReadIsToldInEveryMode) {
  struct Case {
    const char* what;
    std::function<void(const Folder&)> make;
    const char* message;
    bool unreadable;  // the system refuses to open it: run on the fault-injecting Host
  };
  const Case cases[] = {
      {"a folder", [](const Folder& f) { fs::create_directory(f.Path("s.ini")); },
       "Cannot read Reference file, ignored :  ", false},
      {"a link to the script",
       [](const Folder& f) { fs::create_symlink("s.yar", f.Path("s.ini")); },
       "Reference file is the script itself, not read :  ", false},
      {"unreadable", [](const Folder& f) { f.Write("s.ini", "[Func]\nx\n\n"); },
       "Cannot read Reference file, ignored :  ", true},
  };
  auto refusing = std::make_shared<testing::FaultPlan>();
  refusing->refuseOpen = "s.ini";
  for (const Case& c : cases) {
    for (const std::vector<std::string>& arguments : {kDefault, kSingle}) {
      SCOPED_TRACE(std::string(c.what) + " with " + arguments[1]);
      Folder folder;
      c.make(folder);
      Ended run = c.unreadable ? folder.RunWithFaults(arguments, refusing)
                               : yarshift::Run(folder.path(), Launch{arguments});
      EXPECT_EQ(run.status, 2) << run.log;
      EXPECT_TRUE(Contains(run.log, c.message + folder.Path("s.ini"))) << run.log;
      EXPECT_EQ(folder.Read("s.ya3"), CleanOutput("Say, hi\n", arguments));
    }
  }
}

// ---- the first phase ----

TEST(SafeFiles, KilledFirstPhaseFallsBackToOnePhaseAndKeepsTheReferenceFile) {
  Folder folder(Lines(300000));
  folder.Write("s.ini", "[Global]\nkept\n\n");
  Started started = Start(folder.path(), Launch{kDefaultR});
  // Killed as soon as it is seen: however fast the conversion has become,
  // the child is then still at its 300,000 lines (a kill that came later
  // could find it done). Its output is replaced at once, so it writes none.
  std::vector<pid_t> children;
  bool found = WaitFor([&] {
    children = ChildrenOf(started.pid);
    return !children.empty();
  });
  for (pid_t child : children) ::kill(child, SIGKILL);
  Ended run = Finish(started);
  ASSERT_TRUE(found) << run.log;
  EXPECT_EQ(run.status, 2) << run.log;
  size_t failed =
      run.log.find("First phase failed, converting in a single phase :  it was ended by signal 9");
  EXPECT_NE(failed, std::string::npos) << run.log.substr(0, 2000);
  EXPECT_EQ(folder.Read("s.ini"), "[Global]\nkept\n\n");
  EXPECT_TRUE(Contains(folder.Read("s.ya3"), "Say('line 300000')"));
}

TEST(SafeFiles, FirstPhaseChildKeepsNoOutputButAFirstPhaseByHandDoes) {
  // The parent of a two-phase run marks its child's environment: the
  // child's output would be replaced at once, so it writes none.
  const std::vector<std::string> firstPhase{"s.yar", "/0", "/r", "/q", "Yarshift.dat"};
  Folder folder(Lines(10));
  folder.Write("s.ya3", "precious output\n");
  ::setenv(kFirstPhaseChildVariable, "1", 1);
  Ended child = folder.Run(firstPhase);
  ::unsetenv(kFirstPhaseChildVariable);
  EXPECT_EQ(child.status, 0) << child.log;
  EXPECT_EQ(folder.Read("s.ya3"), "precious output\n");
  EXPECT_TRUE(fs::exists(folder.Path("s.in_")));

  Ended byHand = folder.Run(firstPhase);
  EXPECT_EQ(byHand.status, 0) << byHand.log;
  EXPECT_TRUE(Contains(folder.Read("s.ya3"), "Say('line 10')"));
}

TEST(SafeFiles, StaleReferenceFileThatCannotBeRemovedFallsBackToOnePhase) {
  Folder folder;
  fs::create_directory(folder.Path("s.in_"));
  folder.Write("s.in_/inside", "x");
  folder.Write("s.ini", "[Global]\nkept\n\n");
  Ended run = folder.Run(kDefaultR);
  EXPECT_EQ(run.status, 2) << run.log;
  EXPECT_TRUE(
      Contains(run.log, "the old reference file cannot be removed : " + folder.Path("s.in_")))
      << run.log;
  EXPECT_EQ(folder.Read("s.ini"), "[Global]\nkept\n\n");
  EXPECT_TRUE(Contains(folder.Read("s.ya3"), "Say('hi')"));
}

TEST(SafeFiles, ReadOnlyFolderKeepsTheOldOutputAndSaysSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  Folder folder;
  folder.Write("s.ya3", "old output\n");
  // The user may write the old output but not the folder it stands in.
  ASSERT_EQ(::chown(folder.Path("s.ya3").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  for (const std::vector<std::string>& arguments : {kDefault, kSingle}) {
    SCOPED_TRACE(arguments[1]);
    Ended run = yarshift::Run(folder.path(), Launch{arguments, true});
    EXPECT_EQ(run.status, 1) << run.log;
    EXPECT_TRUE(Contains(run.log, "Cannot open Output script file :  " + folder.Path("s.ya3")))
        << run.log;
    EXPECT_EQ(folder.Read("s.ya3"), "old output\n");
    if (arguments == kDefault) {
      EXPECT_TRUE(Contains(run.log, "First phase failed")) << run.log;
    }
  }
}

// ---- two runs at once ----

TEST(SafeFiles, SecondRunOfTheSameScriptWaitsForTheFirst) {
  const std::string script = Lines(200000);
  const std::string good = CleanOutput(script, kDefault);
  Folder folder(script);
  Started first = Start(folder.path(), Launch{kDefault});
  // The first run holds its lock from before its first phase starts.
  bool running = WaitFor([&] { return !ChildrenOf(first.pid).empty(); });
  Started second = Start(folder.path(), Launch{kDefault});
  Ended one = Finish(first);
  Ended two = Finish(second);
  ASSERT_TRUE(running) << one.log;
  EXPECT_EQ(one.status, 0) << one.log;
  EXPECT_EQ(two.status, 0) << two.log;
  EXPECT_FALSE(Contains(one.log, "Waiting for another conversion"));
  EXPECT_TRUE(Contains(two.log, "Waiting for another conversion of s.yar to end")) << two.log;
  EXPECT_EQ(folder.Read("s.ya3"), good);
  EXPECT_FALSE(folder.Exists("s.in_"));
}

TEST(SafeFiles, ScriptsThatWriteTheSameOutputsShareTheLockAndTheWaitIsShownFirst) {
  // s.yar and s.YAR both write s.ya3, s.in_ and s.ini: the lock covers the
  // names. The message goes out before the wait, though standard output
  // is no terminal and keeps the log in its buffer.
  Folder folder;
  folder.Write("s.YAR", "Say, other\n");
  int held = ::open(folder.Path("s.YAR").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  Started started = Start(folder.path(), Launch{kDefault});
  std::string shown;
  bool told = WaitFor([&] {
    pollfd wanted{started.output, POLLIN, 0};
    char buffer[4096];
    if (::poll(&wanted, 1, 0) > 0) {
      ssize_t got = ::read(started.output, buffer, sizeof buffer);
      if (got > 0) shown.append(buffer, static_cast<size_t>(got));
    }
    return Contains(shown, "Waiting for another conversion of s.yar to end");
  });
  bool waited = !folder.Exists("s.ya3") && !folder.Exists("s.in_");
  ::close(held);
  Ended run = Finish(started);
  EXPECT_TRUE(told) << shown << run.log;
  EXPECT_TRUE(waited);
  EXPECT_EQ(run.status, 0) << run.log;
  EXPECT_EQ(folder.Read("s.ya3"), CleanOutput("Say, hi\n", kDefault));
}

// Names up to the longest a file system takes convert, in two phases too:
// the temporary names are cut and told apart by a digest, and one that a
// killed run left is still found and removed.
TEST(SafeFiles, LongestNamesHaveTemporaryFilesThatFitAndAreRemoved) {
  for (size_t length : {230, 240, 251}) {
    SCOPED_TRACE(length);
    Folder folder;
    const std::string base(length, 'n');
    folder.Write(base + ".yar", "Say, hi\n");
    folder.Write(TemporaryName(base + ".ya3"), "left by a killed run");
    Ended run = folder.Run({base + ".yar", "/R", "/Q", "Yarshift.dat"});
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"Yarshift.dat", "s.yar", base + ".yar",
                                                     base + ".ya3", base + ".ini"}));
  }
  EXPECT_NE(TemporaryName(std::string(251, 'n') + ".ya3"),
            TemporaryName(std::string(251, 'n') + ".ini"));
}

TEST(SafeFiles, FilesThatCannotBeOpenedNameTheSystemsReason) {
  Folder folder;
  ASSERT_TRUE(fs::create_directory(folder.Path("s.ya3")));
  Ended run = folder.Run(kSingle);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(
      run.log, "Cannot open Output script file :  " + folder.Path("s.ya3") + " (Is a directory)"))
      << run.log;
}

// ---- bounded output ----

TEST(SafeFiles, UnreferencedLabelsGiveAnOutputProportionalToTheScript) {
  std::string script;
  for (int i = 1; i <= 4000; ++i) script += "label_" + std::to_string(i) + ":\nSay, x\n";
  Folder folder(script);
  Ended run = folder.Run(kSingle);
  // The loops that nothing closes are given up for the structurer: labels
  // that nothing jumps to open no block, and every line stays at the top.
  EXPECT_EQ(run.status, 0) << run.log.substr(0, 2000);
  EXPECT_LT(fs::file_size(folder.Path("s.ya3")), 1000u * 1000);
  EXPECT_EQ(run.log.find("indentation kept at 99"), std::string::npos) << run.log.substr(0, 2000);
}

// ---- the argument text ----

TEST(SafeFiles, ArgumentsTheTextCannotCarryAreRefused) {
  Folder folder;
  // `/w/a"b.yar` once read as `/w/a`, which is there too.
  folder.Write("a", "Say, wrong\n");
  folder.Write("a\"b.yar", "Say, hi\n");
  Ended quoted = folder.Run({folder.Path("a\"b.yar"), "/1", "/Q", "Yarshift.dat"});
  EXPECT_EQ(quoted.status, 1);
  EXPECT_TRUE(Contains(
      quoted.log, "cannot be read as written, nothing converted :  " + folder.Path("a\"b.yar")))
      << quoted.log;
  EXPECT_FALSE(folder.Exists("a.ya3"));
  EXPECT_FALSE(folder.Exists("a\"b.ya3"));

  // A blank at either end of a name was dropped, and the run converted
  // another script and replaced its output.
  folder.Write("lead.yar", "Say, other\n");
  for (const char* name : {" lead.yar", "lead.yar\t"}) {
    Ended blank = folder.Run({name, "/1", "/Q", "Yarshift.dat"});
    EXPECT_EQ(blank.status, 1);
    EXPECT_TRUE(Contains(blank.log,
                         "blanks at its ends cannot be read as written, nothing "
                         "converted :  " +
                             std::string(name)))
        << blank.log;
    EXPECT_FALSE(folder.Exists("lead.ya3"));
  }

  // An empty argument stays the script: it names no file, and the next
  // argument is no script.
  Ended empty = folder.Run({"", "/1", "/Q", "Yarshift.dat"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_TRUE(Contains(empty.log, "Cannot open script file :  \n")) << empty.log;
  EXPECT_FALSE(folder.Exists("Yarshift.ya3"));
}

}  // namespace
}  // namespace yarshift
