// The default two-phase run through the real program: the phase-one child
// is a separate process that leaves its findings in the "in_" file, and the
// parent's conversion uses them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e_support.h"

namespace yarshift {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TempFolder;

fs::path CaseFolder(const char* name) {
  return fs::path(YARSHIFT_SOURCE_DIR) / "tests" / "e2e" / name;
}

std::string Expected(const char* caseName, const char* file) {
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes((CaseFolder(caseName) / "expected" / file).string(), bytes));
  return bytes;
}

// Runs the program in a copy of the case folder with `arguments`.
void RunProgramIn(const TempFolder& work, const char* caseName, const std::string& arguments) {
  for (const char* file : {"Yarshift.dat", "script.yar"}) {
    fs::copy_file(CaseFolder(caseName) / file, fs::path(work.path()) / file);
  }
  std::string command = "cd '" + work.path() + "' && '" YARSHIFT_BINARY "' " + arguments +
                        " </dev/null >log.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string FileIn(const TempFolder& work, const char* name) {
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(work.path() + "/" + name, bytes)) << name << " missing";
  return bytes;
}

bool ExistsIn(const TempFolder& work, const char* name) {
  return fs::exists(fs::path(work.path()) / name);
}

TEST(TwoPhase, ChildFindingsReachTheFinalOutput) {
  TempFolder work;
  RunProgramIn(work, "ref_two_phase", "script.yar Yarshift.dat");
  // The loop became do/until, the ERRORLEVEL line got its prefix and no
  // rerun was asked for: all learned by the child.
  EXPECT_EQ(FileIn(work, "script.ya3"), Expected("ref_two_phase", "script.ya3"));
  EXPECT_FALSE(ExistsIn(work, "script.in_"));
  EXPECT_FALSE(ExistsIn(work, "script.ini"));
}

TEST(TwoPhase, KeepsTheReferenceFileWithR) {
  TempFolder work;
  RunProgramIn(work, "ref_two_phase", "script.yar /r Yarshift.dat");
  EXPECT_EQ(FileIn(work, "script.ya3"), Expected("ref_two_phase", "script.ya3"));
  EXPECT_EQ(FileIn(work, "script.ini"), Expected("ref_two_phase_keep", "script.ini"));
  EXPECT_FALSE(ExistsIn(work, "script.in_"));
}

}  // namespace
}  // namespace yarshift
