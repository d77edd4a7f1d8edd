// The user's own files as the two programs meet them, run as processes on
// real folders: a script's settings file named like its reference file,
// hand edits told by content, reference files with --output-dir, diffs that
// patch and git apply, and JSON of scripts that are not UTF-8.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "e2e_support.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace yarshift {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs `command` through the shell in `folder`, its standard output and
// error collected.
Outcome RunIn(const std::string& folder, const std::string& command) {
  Outcome run;
  TempFolder streams;
  std::string out = streams.path() + "/out", err = streams.path() + "/err";
  int raw = std::system(
      ("cd " + Quote(folder) + " && " + command + " >" + Quote(out) + " 2>" + Quote(err)).c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  ReadFileBytes(out, run.out);
  ReadFileBytes(err, run.err);
  return run;
}

std::string Batch() { return Quote(YARSHIFT_BATCH_BINARY) + " "; }
std::string Single() { return Quote(YARSHIFT_BINARY) + " "; }

std::string Bytes(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(path, bytes)) << path;
  return bytes;
}

constexpr const char* kScript = "; a clean one\r\nLet, x, 1\r\nSay, %x%\r\n";
constexpr const char* kSettings = "[net]\r\nport=8080\r\n\r\n[Global]\r\nhost=srv01\r\n";

// A script's own settings file (name.ini beside name.yar) is neither read
// as its reference file nor replaced, by either program: the output is the
// one without any .ini, and a run asked to write the reference file says
// why it did not and exits 2.
TEST(UserFiles, ScriptsOwnIniFileIsNeitherReadNorWritten) {
  TempFolder temp;
  const std::string dir = temp.path();
  fs::create_directories(dir + "/plain");
  WriteFileBytes(dir + "/plain/net.yar", kScript);
  ASSERT_EQ(RunIn(dir + "/plain", Single() + "net.yar /1 /Q").status, 0);
  const std::string onePhase = Bytes(dir + "/plain/net.ya3");
  ASSERT_EQ(RunIn(dir + "/plain", Single() + "net.yar /Q").status, 0);
  const std::string twoPhases = Bytes(dir + "/plain/net.ya3");
  WriteFileBytes(dir + "/net.yar", kScript);
  WriteFileBytes(dir + "/net.ini", kSettings);
  const std::string message = "net.ini is not a reference file, neither read nor written";
  struct Case {
    std::string command;
    int status;
    bool reported;  // in the batch's report (the single program logs it every time)
  } cases[] = {
      {Single() + "net.yar /R /Q", 2, true},
      {Single() + "net.yar /1 /R /Q", 2, true},
      {Single() + "net.yar /Q", 0, true},
      {Single() + "net.yar /1 /Q", 0, true},
      {Batch() + "--reference --force net.yar", 2, true},
      {Batch() + "--reference --one-phase net.yar", 2, true},
      {Batch() + "net.yar", 0, false},
  };
  for (const Case& c : cases) {
    fs::remove(dir + "/net.ya3");
    Outcome run = RunIn(dir, c.command);
    EXPECT_EQ(run.status, c.status) << c.command << run.out << run.err;
    EXPECT_EQ(Bytes(dir + "/net.ini"), kSettings) << c.command;
    bool single = c.command.find("/1") != std::string::npos ||
                  c.command.find("--one-phase") != std::string::npos;
    EXPECT_EQ(Bytes(dir + "/net.ya3"), single ? onePhase : twoPhases) << c.command;
    EXPECT_EQ((run.out + run.err).find(message) != std::string::npos, c.reported)
        << c.command << run.out << run.err;
    EXPECT_FALSE(fs::exists(dir + "/net.in_"));
  }
}

}  // namespace
}  // namespace yarshift
