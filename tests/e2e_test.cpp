// End-to-end cases: every folder under tests/e2e/ is one run of the whole
// program. The folder (without expected/) is copied to a fresh work folder,
// which becomes the current directory; the one line of `args` is the
// argument text; RunProgram runs in-process, with the system's Host and a
// test Shell whose phase-one child runs in-process too, on a fresh Context.
//
// Every file in expected/ is compared byte for byte with the file of that
// name in the work folder, except:
//   log        the parent's message log, with the work folder's path
//              written as $WORK;
//   child_log  the phase-one child's message log, the same way;
//   absent     one file name a line, each of which must not exist;
//   status     the exit status of the run as a decimal number (0 converted,
//              1 nothing converted, 2 converted with something to check);
//              a case without it must exit 0.
//
// The run sees the environment variable YARSHIFT_E2E_ENV set to 1, so that
// cases can rely on one variable the environment surely holds.
//
// YARSHIFT_UPDATE_EXPECTED=1 writes the actual files into expected/ for
// review instead of comparing them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_control.h"
#include "e2e_case.h"
#include "e2e_support.h"
#include "model/context.h"
#include "platform/platform.h"

namespace yarshift {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;
using namespace e2e;

fs::path CasesRoot() { return fs::path(YARSHIFT_SOURCE_DIR) / "tests" / "e2e"; }

class EndToEnd : public ::testing::TestWithParam<std::string> {};

TEST_P(EndToEnd, MatchesExpected) {
  const fs::path caseFolder = CasesRoot() / GetParam();
  ASSERT_TRUE(fs::exists(caseFolder / "args")) << "case has no args file";
  TempFolder work;
  ASSERT_FALSE(work.path().empty());
  ASSERT_TRUE(CopyCase(caseFolder, work.path()));

  const fs::path previous = fs::current_path();
  fs::current_path(work.path());
  const std::string workPath = fs::current_path().string();
  ::setenv("YARSHIFT_E2E_ENV", "1", 1);
  std::unique_ptr<Host> host = CreateHost();
  testing::InProcessShell shell(*host, workPath);
  Context ctx(*host);
  const int status = static_cast<int>(RunProgram(ctx, shell, ArgumentText(caseFolder)));
  fs::current_path(previous);

  auto placeholders = [&](std::string text) {
    text = ReplaceAll(std::move(text), workPath, "$WORK");
    return ReplaceAll(std::move(text), work.path(), "$WORK");
  };
  auto actualOf = [&](const std::string& name, std::string& actual) {
    if (name == "log") {
      actual = placeholders(ctx.log.text);
      return true;
    }
    if (name == "child_log") {
      actual = placeholders(shell.childLog);
      return true;
    }
    if (name == "status") {
      actual = std::to_string(status) + "\n";
      return true;
    }
    return ReadFileBytes(workPath + "/" + name, actual);
  };

  const fs::path expectedFolder = caseFolder / "expected";
  if (const char* update = std::getenv("YARSHIFT_UPDATE_EXPECTED"); update && *update == '1') {
    fs::create_directories(expectedFolder);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(expectedFolder)) {
      names.push_back(entry.path().filename().string());
    }
    if (std::find(names.begin(), names.end(), "status") == names.end()) {
      names.push_back("status");
    }
    if (names.size() == 1) {
      names.push_back("log");
      for (const fs::directory_entry& entry : fs::directory_iterator(workPath)) {
        if (entry.path().extension() == ".ya3") names.push_back(entry.path().filename().string());
      }
    }
    for (const std::string& name : names) {
      std::string actual;
      if (name != "absent" && actualOf(name, actual)) {
        WriteFileBytes((expectedFolder / name).string(), actual);
      }
    }
    GTEST_SKIP() << "expected files updated for review";
  }

  ASSERT_TRUE(fs::is_directory(expectedFolder)) << "case has no expected folder";
  if (!fs::exists(expectedFolder / "status")) {
    EXPECT_EQ(status, 0) << "exit status";
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(expectedFolder)) {
    const std::string name = entry.path().filename().string();
    std::string expected;
    ASSERT_TRUE(ReadFileBytes(entry.path().string(), expected));
    if (name == "absent") {
      for (const std::string& file : AbsentNames(expected)) {
        EXPECT_FALSE(fs::exists(fs::path(workPath) / file)) << file << " should not exist";
      }
      continue;
    }
    std::string actual;
    if (!actualOf(name, actual)) {
      ADD_FAILURE() << name << " was not written";
      continue;
    }
    if (actual != expected) {
      ADD_FAILURE() << name << " differs\n" << FirstDifference(expected, actual);
    }
  }
}

std::string CaseLabel(const ::testing::TestParamInfo<std::string>& info) {
  std::string label = info.param;
  for (char& c : label) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return label;
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(CaseNames(CasesRoot())), CaseLabel);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EndToEnd);

}  // namespace
}  // namespace yarshift
