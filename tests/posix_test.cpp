#include "platform/posix/posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "batch/scripts.h"
#include "e2e_support.h"
#include "platform/platform.h"
#include "version.h"

extern char** environ;

namespace yarshift {
namespace {

using posix::ArgumentTextFromArgv;
using posix::ChildArguments;
using posix::JoinArguments;
using posix::SplitArguments;
using testing::TempFolder;
using testing::WriteFileBytes;

TEST(PosixArguments, JoinQuotesWhatWouldNotReadAsOneFileArgument) {
  struct Case {
    std::vector<std::string> arguments;
    const char* text;
  };
  const Case cases[] = {
      {{}, ""},
      {{"a.yar", "/1", "/Q"}, "a.yar /1 /Q"},
      {{"/tmp/x/a.yar", "/1"}, "\"/tmp/x/a.yar\" /1"},
      {{"/a.yar"}, "/a.yar"},  // one slash: stays a switch, as typed
      {{"my dir/a.yar", "/1"}, "\"my dir/a.yar\" /1"},
      {{"a\tb", ""}, "\"a\tb\" \"\""},
      {{"", "/1", "t.dat"}, "\"\" /1 t.dat"},  // an empty script name stays the script
  };
  for (const Case& c : cases) EXPECT_EQ(JoinArguments(c.arguments), c.text);
}

TEST(PosixArguments, SplitGivesAVectorThatJoinsBackExactly) {
  const char* texts[] = {
      "",
      "\"\" /0 /r /q",
      "\"my  dir/a\tb.yar\" /Z /0 /r /q",
      "a.yar /1 /0 /r /q \"/tmp/x y/s.yar\"",
      "\"/tmp/x/a.yar\" /q /0 /r /q \"/a.yar\"",
      "\"x \"y z\"\"",
      "\"a b\" \tc\"",  // the first quote pair must not be taken as one element
      "\"abc\"def",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::vector<std::string> arguments;
    ASSERT_TRUE(SplitArguments(text, arguments));
    EXPECT_EQ(JoinArguments(arguments), text);
  }
  std::vector<std::string> arguments;
  EXPECT_FALSE(SplitArguments("a\tb", arguments));
  EXPECT_FALSE(SplitArguments("/x/y", arguments));
  // An empty element joins as two quotes, so blanks that stand for one
  // cannot be split: the child gets such texts behind the marker.
  EXPECT_FALSE(SplitArguments(" /0 /r /q ", arguments));
  EXPECT_FALSE(SplitArguments("a.yar  /1", arguments));
}

TEST(PosixArguments, ChildRebuildsEveryTextExactly) {
  const std::string texts[] = {
      "\"my  dir/a\tb.yar\" /Z /0 /r /q ",
      "a\tb /0 /r /q ",  // no vector joins to this: sent whole behind the marker
      std::string(posix::kArgumentTextMarker) + " x /0 /r /q ",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::vector<std::string> arguments = ChildArguments(text);
    std::vector<const char*> argv{"/bin/yarshift"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    std::string unfaithful;
    EXPECT_EQ(ArgumentTextFromArgv(static_cast<int>(argv.size()), argv.data(), unfaithful), text);
    EXPECT_EQ(unfaithful, "");
  }
}

class TempDir {
 public:
  TempDir() {
    // The temporary folder of the environment (TMPDIR), not always /tmp.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "yarshift_posix_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name, const std::string& content) const {
    std::string path = path_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(PosixVersion, ReadsTheVersionTheBuildEmbeds) {
  std::string version;
  ASSERT_TRUE(posix::ReadEmbeddedVersion(YARSHIFT_BINARY, version));
  EXPECT_EQ(version, "1.0.5.0");
  EXPECT_EQ(version, YARSHIFT_FILE_VERSION);

  using namespace std::string_literals;
  struct Case {
    std::string content;
    const char* version;  // nullptr: no version
  };
  const Case cases[] = {
      {"no marker here", nullptr},
      {"YARSHIFT-FILE-VERSION:1.2.3\0"s, nullptr},
      {"YARSHIFT-FILE-VERSION:1.2.3.4x\0"s, nullptr},
      {"YARSHIFT-FILE-VERSION:1.2.65536.4\0"s, nullptr},
      {"YARSHIFT-FILE-VERSION:1.2.3.4"s, nullptr},  // cut off before its end
      {"YARSHIFT-FILE-VERSION:\0 YARSHIFT-FILE-VERSION:4.3.65535.1\0"s, "4.3.65535.1"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string found;
    bool ok = posix::ReadEmbeddedVersion(dir.File("f", c.content), found);
    EXPECT_EQ(ok, c.version != nullptr) << c.content;
    if (c.version) {
      EXPECT_EQ(found, c.version);
    }
  }
  EXPECT_FALSE(posix::ReadEmbeddedVersion(dir.path() + "/missing", version));
}

TEST(PosixLogDisplay, LineBreaksBecomeLineFeedsAcrossPieces) {
  struct Case {
    std::vector<std::string> pieces;
    const char* shown;
  };
  const Case cases[] = {
      {{"a", "\r\n"}, "a\n"},   {{"\r\nERROR\r\n\tx", "\r\n"}, "\nERROR\n\tx\n"},
      {{"a\r", "\nb"}, "a\nb"}, {{"a\r", "", "\n"}, "a\n"},
      {{"a\rb", "\r"}, "a\rb"},  // a lone return is kept; the last one waits
      {{"a\r", "b"}, "a\rb"},
  };
  for (const Case& c : cases) {
    bool pending = false;
    std::string shown;
    for (const std::string& piece : c.pieces) shown += posix::ToLineFeeds(piece, pending);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(PosixHost, Paths) {
  std::unique_ptr<Host> host = CreateHost();
  std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(host->FullPath("a.yar"), cwd + "/a.yar");
  EXPECT_EQ(host->FullPath("/x/./y//../z.dat"), "/x/z.dat");
  EXPECT_EQ(host->FullPath("/.."), "/");
  EXPECT_EQ(host->FullPath("/x/dir/"), "/x/dir/");
  EXPECT_EQ(host->FullPath("my dir/../b c.yar"), cwd + "/b c.yar");

  struct Case {
    const char* path;
    const char* directory;
    const char* base;
    const char* extension;
  };
  const Case cases[] = {
      {"/d/a.b.yar", "/d/", "a.b", "yar"},
      {"noext", "", "noext", ""},
      {"/d.x/noext", "/d.x/", "noext", ""},
      {"rel/.rc", "rel/", "", "rc"},
  };
  for (const Case& c : cases) {
    PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.drive, "");
    EXPECT_EQ(parts.directory, c.directory);
    EXPECT_EQ(parts.base, c.base);
    EXPECT_EQ(parts.extension, c.extension);
    EXPECT_EQ(JoinPath(parts), c.path);
  }
  EXPECT_EQ(JoinPath({"", "/opt/bin", "Yarshift", "dat"}), "/opt/bin/Yarshift.dat");
  // Only the last extension of the file name goes; a dot in a folder name is
  // no extension.
  EXPECT_EQ(ReplaceExtension("/d/a.b.yar", "in_"), "/d/a.b.in_");
  EXPECT_EQ(ReplaceExtension("/d.x/noext", "ini"), "/d.x/noext.ini");
}

TEST(PosixHost, FilesAndEnvironment) {
  std::unique_ptr<Host> host = CreateHost();
  TempDir dir;
  std::string file = dir.File("a.in_", "x");
  EXPECT_TRUE(host->SamePath(file, dir.path() + "/./a.in_"));
  EXPECT_FALSE(host->SamePath(file, dir.path() + "/b.in_"));
  EXPECT_TRUE(host->RemoveFile(file));
  EXPECT_FALSE(host->RemoveFile(file));

  ::setenv("YARSHIFT_TEST_SET", "1", 1);
  ::setenv("YARSHIFT_TEST_EMPTY", "", 1);
  ::unsetenv("YARSHIFT_TEST_MISSING");
  EXPECT_TRUE(host->EnvironmentHas("YARSHIFT_TEST_SET"));
  EXPECT_TRUE(host->EnvironmentHas("yarshift_test_set"));
  EXPECT_FALSE(host->EnvironmentHas("YARSHIFT_TEST_SE"));
  EXPECT_FALSE(host->EnvironmentHas("YARSHIFT_TEST_EMPTY"));
  EXPECT_FALSE(host->EnvironmentHas("YARSHIFT_TEST_MISSING"));
}

// Starts the program with `arguments` and the file actions `actions`, which
// it destroys; gives posix_spawn's result and the child's id in `pid`.
int SpawnBinary(const std::vector<std::string>& arguments, posix_spawn_file_actions_t& actions,
                pid_t& pid) {
  std::vector<std::string> all{YARSHIFT_BINARY};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int spawned = ::posix_spawn(&pid, YARSHIFT_BINARY, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned;
}

// Runs the program with `arguments`, standard input from /dev/null, and
// gives its standard output and exit status.
int RunBinary(const std::vector<std::string>& arguments, std::string& out) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  pid_t pid;
  int spawned = SpawnBinary(arguments, actions, pid);
  ::close(pipeEnds[1]);
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) out.append(buffer, got);
  ::close(pipeEnds[0]);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char kUsageAfterFirstLine[] =
    "\n"
    "Yarshift source [/C] [/R] [/1] [/Q] [/G] [/P] [/S] [deffile]\n"
    "\n"
    "  /C\tinsertion of Yarvik V2 source line\n"
    "  /R\tcreate/update Yarvik V2 label Reference file (*.ini)\n"
    "\t\twill be reused in the next conversion\n"
    "\n"
    "  /1\tDo only one phase conversion.\n"
    "\tBy default Converter is called twice first time forcing /R\n"
    "\tIf /R is not requested the *.ini will not be changed\n"
    "\n"
    "  /G\tforce code Generation for ERRORLEVEL checking\n"
    "\tor for SetEnv used for function call constant parameter\n"
    "\n"
    "  /Q\tQuit tconversion without stopping at completion\n"
    "\n"
    "  /P\ttrace Yarvik V2 Parameters (for trouble shooting)\n"
    "  /S\ttrace Yarvik V3 Statement  (for trouble shooting)\n"
    "\n"
    "  source\tfilename to be convertedted.\n"
    "\tYarvikV3 script will be created in the same directory suffixed by .YA3\n"
    "\n"
    "  deffile\tallow to override the standard Yarshift.dat\n"
    "\tlocated in the same directory as Yarshift.exe\n";

const char kBanner[] =
    "\tConverter Yarshift [Version 1.0.5]\n"
    "\tConverts Yarvik V2 scripts (.yar) into Yarvik V3 scripts (.ya3)\n";

TEST(PosixBinary, BadCommandLineWritesBannerAndUsageAndExitsOne) {
  std::string out;
  EXPECT_EQ(RunBinary({"/1"}, out), 1);
  EXPECT_EQ(out, std::string(kBanner) + "\nERROR : Bad Command line : /1\n" + kUsageAfterFirstLine);
}

TEST(PosixBinary, LoneHelpOrVersionIsAnsweredWithExitZero) {
  const std::string helpStart =
      "Yarshift source [/C] [/R] [/1] [/Q] [/G] [/P] [/S] [/0] [/I] [/X] [deffile]\n";
  for (const char* word : {"--help", "-h"}) {
    std::string out;
    EXPECT_EQ(RunBinary({word}, out), 0) << word;
    EXPECT_EQ(out.rfind(helpStart, 0), 0u) << out;
    for (const char* line : {"\n  /0\t", "\n  /I\t", "\n  /X\t", "\n  --version\t"}) {
      EXPECT_NE(out.find(line), std::string::npos) << word << " lacks " << line;
    }
    EXPECT_EQ(out.find("Bad Command line"), std::string::npos) << out;
  }
  std::string out;
  EXPECT_EQ(RunBinary({"--version"}, out), 0);
  EXPECT_EQ(out, "yarshift 1.0.5\n");
  // Beside anything else the word is a file argument, as ever.
  out.clear();
  EXPECT_EQ(RunBinary({"--help", "/Q"}, out), 1);
  EXPECT_NE(out.find("\tCannot open script file :  --help\n"), std::string::npos) << out;
}

TEST(PosixBinary, ChildReadsTheScriptNameWithBlanksAndTabsExactly) {
  // A child that read another name would find no script and fail, and its
  // parent would say so; a good first phase shows nothing of its own.
  std::filesystem::path previous = std::filesystem::current_path();
  testing::TempFolder folder;
  std::filesystem::current_path(folder.path());
  std::filesystem::create_directory("my  dir");
  ASSERT_TRUE(testing::WriteFileBytes("my  dir/a\tb.yar", "Say, hi\n"));
  ASSERT_TRUE(testing::WriteFileBytes("d.dat", "Tiny\nfree text\nSay, <String>\n-> Say(#1)\n"));
  std::string out;
  int status = RunBinary({"my  dir/a\tb.yar", "/Q", "d.dat"}, out);
  std::string output;
  bool written = testing::ReadFileBytes("my  dir/a\tb.ya3", output);
  bool passedLeft = std::filesystem::exists("my  dir/a\tb.in_");
  std::filesystem::current_path(previous);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out.find(kBanner, 1), std::string::npos) << out;
  EXPECT_EQ(out.find("First phase failed"), std::string::npos) << out;
  EXPECT_TRUE(written && output.find("Say('hi')") != std::string::npos);
  EXPECT_FALSE(passedLeft);
}

// Runs the program with `arguments` and standard input from a terminal,
// presses Enter once it has said on standard error that it waits, and gives
// what it wrote to standard output and standard error.
int RunOnTerminal(const std::vector<std::string>& arguments, std::string& out, std::string& err) {
  int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) return -1;
  int outPipe[2], errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, ::ptsname(terminal), O_RDWR | O_NOCTTY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  for (int end : {outPipe[0], errPipe[0], terminal})
    posix_spawn_file_actions_addclose(&actions, end);
  pid_t pid;
  int spawned = SpawnBinary(arguments, actions, pid);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (spawned != 0) return -1;
  char buffer[4096];
  // A program that waits without a word would keep the test waiting too:
  // after ten seconds it gets its Enter all the same.
  pollfd waiting{errPipe[0], POLLIN, 0};
  while (err.find('\n') == std::string::npos && ::poll(&waiting, 1, 10000) > 0) {
    ssize_t got = ::read(errPipe[0], buffer, sizeof buffer);
    if (got <= 0) break;
    err.append(buffer, static_cast<size_t>(got));
  }
  if (::write(terminal, "\r", 1) != 1) return -1;
  ssize_t got;
  while ((got = ::read(outPipe[0], buffer, sizeof buffer)) > 0) out.append(buffer, got);
  while ((got = ::read(errPipe[0], buffer, sizeof buffer)) > 0) err.append(buffer, got);
  for (int end : {outPipe[0], errPipe[0], terminal}) ::close(end);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PosixBinary, OnATerminalSaysOnStandardErrorThatItWaits) {
  std::string out, err;
  EXPECT_EQ(RunOnTerminal({"/1"}, out, err), 1);
  EXPECT_EQ(err, "Press Enter or Escape to end.\n");
  // The log is what it is without a terminal.
  EXPECT_EQ(out, std::string(kBanner) + "\nERROR : Bad Command line : /1\n" + kUsageAfterFirstLine);
}

}  // namespace
}  // namespace yarshift

namespace yarshift {
namespace {

// A real failed read: the process's own memory file is a regular file whose
// first page is never mapped, so its first read fails.
TEST(PosixFiles, FailedReadIsToldFromTheEnd) {
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc";
  OpenFault fault = OpenFault::kNone;
  std::unique_ptr<InputFile> file = posix::OpenInputFile("/proc/self/mem", fault);
  ASSERT_NE(file, nullptr);
  char buffer[64];
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 0u);
  EXPECT_TRUE(file->Failed());
  EXPECT_EQ(file->Failure(), "Input/output error");
}

// The listing tells each name by itself: links (to a folder, to their own
// folder, to nothing) are links and never entered, so a walk over it ends;
// what cannot be read says why.
TEST(PosixFiles, FolderListingNeverFollowsLinks) {
  namespace fs = std::filesystem;
  TempFolder temp;
  const std::string tree = temp.path() + "/tree";
  fs::create_directories(tree + "/sub");
  ASSERT_TRUE(WriteFileBytes(tree + "/sub/a.yar", "Say, hi\r\n"));
  ASSERT_TRUE(WriteFileBytes(tree + "/b.yar", "Say, hi\r\n"));
  ASSERT_TRUE(WriteFileBytes(tree + "/.yar", "Say, hi\r\n"));  // no extension: no script
  fs::create_directory_symlink("sub", tree + "/to sub");
  fs::create_directory_symlink(".", tree + "/loop");
  fs::create_symlink("nowhere", tree + "/dangling.yar");
  ASSERT_EQ(::mkfifo((tree + "/pipe").c_str(), 0600), 0);

  FolderListing listing = posix::ListFolderNames(tree);
  EXPECT_EQ(listing.failure, "");
  std::map<std::string, EntryKind> kinds;
  for (const FolderEntry& entry : listing.entries) kinds[entry.name] = entry.kind;
  const std::map<std::string, EntryKind> expected = {
      {"sub", EntryKind::kDirectory},     {"b.yar", EntryKind::kRegular},
      {"to sub", EntryKind::kLink},       {"loop", EntryKind::kLink},
      {"dangling.yar", EntryKind::kLink}, {"pipe", EntryKind::kOther},
      {".yar", EntryKind::kRegular}};
  EXPECT_EQ(kinds, expected);
  EXPECT_EQ(posix::EntryKindOfPath(tree + "/dangling.yar"), EntryKind::kLink);
  EXPECT_EQ(posix::EntryKindOfPath(tree + "/none"), EntryKind::kMissing);

  // The batch's walk over it: the linked folder's script once, under its
  // own folder; the dangling link is a script of the tree, reported.
  std::unique_ptr<Host> host = CreateHost();
  std::vector<std::string> found;
  for (const batch::ScriptEntry& entry : batch::FindScripts(*host, {tree}, {})) {
    found.push_back(entry.relative + (entry.problem.empty() ? "" : ": " + entry.problem));
  }
  EXPECT_EQ(found, (std::vector<std::string>{"b.yar", "dangling.yar", "sub/a.yar"}));

  EXPECT_EQ(posix::ListFolderNames(tree + "/none").failure, "No such file or directory");
  EXPECT_EQ(posix::ListFolderNames(tree + "/b.yar").failure, "Not a directory");
  if (::geteuid() != 0) {
    fs::permissions(tree + "/sub", fs::perms::none);
    EXPECT_EQ(posix::ListFolderNames(tree + "/sub").failure, "Permission denied");
    fs::permissions(tree + "/sub", fs::perms::owner_all);
  }
}

TEST(PosixFiles, TimesAndFolders) {
  TempFolder temp;
  const std::string file = temp.path() + "/a.ya3";
  ASSERT_TRUE(WriteFileBytes(file, "x"));
  const FileTime kTime = 1234567890123456789;  // nanoseconds kept
  ASSERT_TRUE(posix::SetFileModificationTime(file, kTime));
  FileTime time = 0;
  ASSERT_TRUE(posix::FileModificationTime(file, time));
  EXPECT_EQ(time, kTime);
  EXPECT_FALSE(posix::FileModificationTime(temp.path() + "/none", time));
  EXPECT_FALSE(posix::SetFileModificationTime(temp.path() + "/none", kTime));

  EXPECT_TRUE(posix::CreateFolderChain(temp.path() + "/x/y z/w/"));
  EXPECT_EQ(posix::KindOfPath(temp.path() + "/x/y z/w"), FileKind::kDirectory);
  EXPECT_TRUE(posix::CreateFolderChain(temp.path() + "/x/y z"));  // there already
  EXPECT_FALSE(posix::CreateFolderChain(file + "/below"));        // a file in the way
  EXPECT_FALSE(posix::CreateFolderChain(file));
}

}  // namespace
}  // namespace yarshift
