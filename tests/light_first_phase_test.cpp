// The first phase of a two-phase run, whose output the second phase
// replaces at once, runs the light way: it writes no output and checks no
// block structure. It must learn exactly what the full way learns. Each
// script here is converted as the phase-one child both ways, each in a
// fresh copy of its folder, and the reference files written (.in_), the
// message log and the exit status must be byte-identical; the light way
// must leave every output script as it found it.
//
// The scripts: every end-to-end case (tests/e2e) with its own argument
// text, every example (examples/) with the shipped definitions file, and
// scripts made by bench/generate.py from the examples (skipped where there
// is no python3 to run it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/run_control.h"
#include "e2e_case.h"
#include "e2e_support.h"
#include "model/context.h"

namespace yarshift {
namespace {

namespace fs = std::filesystem;
using namespace e2e;

fs::path SourceRoot() { return fs::path(YARSHIFT_SOURCE_DIR); }

// What phase-one runs leave: the exit statuses, the log with the folder's
// path written as $WORK, and the bytes of every file of the given
// extension in the folder.
struct PhaseOneResult {
  std::vector<int> statuses;  // of each run
  std::string log;
  std::map<std::string, std::string> references;  // every .in_
  std::map<std::string, std::string> outputs;     // every .ya3
};

std::map<std::string, std::string> FilesWithExtension(const fs::path& folder,
                                                      const std::string& extension) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != extension) continue;
    std::string bytes;
    testing::ReadFileBytes(entry.path().string(), bytes);
    files[entry.path().filename().string()] = bytes;
  }
  return files;
}

// Runs each argument text in turn as the phase-one child, in `folder`,
// the full way or the light way; the log holds every run's messages.
PhaseOneResult RunPhaseOne(const fs::path& folder, const std::vector<std::string>& argumentTexts,
                           bool light) {
  PhaseOneResult result;
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  const std::string work = fs::current_path().string();
  ::setenv("YARSHIFT_E2E_ENV", "1", 1);
  // The environment of a phase-one child tells it whether it was started
  // by a two-phase parent (the light way) or not (the full way).
  if (light) {
    EXPECT_EQ(::setenv(kFirstPhaseChildVariable, "1", 1), 0);
  } else {
    ::unsetenv(kFirstPhaseChildVariable);
  }
  for (const std::string& arguments : argumentTexts) {
    testing::SystemHost host;
    testing::InProcessShell shell(host, work);
    Context ctx(host);
    result.statuses.push_back(static_cast<int>(RunProgram(ctx, shell, arguments + " /0 /r /q ")));
    result.log += ReplaceAll(ctx.log.text, work, "$WORK");
  }
  ::unsetenv(kFirstPhaseChildVariable);
  fs::current_path(previous);
  result.references = FilesWithExtension(folder, ".in_");
  result.outputs = FilesWithExtension(folder, ".ya3");
  return result;
}

// Copies `prepare`'s folder twice, converts both ways and compares.
template <typename Prepare>
void ExpectSameLearning(Prepare prepare, const std::vector<std::string>& argumentTexts) {
  testing::TempFolder full, light;
  ASSERT_FALSE(full.path().empty());
  ASSERT_FALSE(light.path().empty());
  ASSERT_TRUE(prepare(fs::path(full.path())));
  ASSERT_TRUE(prepare(fs::path(light.path())));
  const std::map<std::string, std::string> outputsBefore = FilesWithExtension(light.path(), ".ya3");

  const PhaseOneResult f = RunPhaseOne(full.path(), argumentTexts, false);
  const PhaseOneResult l = RunPhaseOne(light.path(), argumentTexts, true);
  EXPECT_EQ(l.statuses, f.statuses) << "exit statuses";
  if (l.log != f.log) ADD_FAILURE() << "log differs\n" << FirstDifference(f.log, l.log);
  EXPECT_EQ(l.references.size(), f.references.size()) << "number of reference files";
  for (const auto& [name, bytes] : f.references) {
    auto found = l.references.find(name);
    if (found == l.references.end()) {
      ADD_FAILURE() << name << " not written the light way";
    } else if (found->second != bytes) {
      ADD_FAILURE() << name << " differs\n" << FirstDifference(bytes, found->second);
    }
  }
  EXPECT_TRUE(l.outputs == outputsBefore) << "the light way touched an output script";
}

class LightFirstPhase : public ::testing::TestWithParam<std::string> {};

TEST_P(LightFirstPhase, LearnsWhatTheFullWayLearns) {
  const fs::path caseFolder = SourceRoot() / "tests" / "e2e" / GetParam();
  ExpectSameLearning([&](const fs::path& to) { return CopyCase(caseFolder, to); },
                     {ArgumentText(caseFolder)});
}

std::string CaseLabel(const ::testing::TestParamInfo<std::string>& info) {
  std::string label = info.param;
  for (char& c : label) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return label;
}

INSTANTIATE_TEST_SUITE_P(EndToEndCases, LightFirstPhase,
                         ::testing::ValuesIn(CaseNames(SourceRoot() / "tests" / "e2e")), CaseLabel);

// The examples folder with the shipped definitions file beside the
// program, as the examples are converted; the kept .ini files stay, so
// that the runs read roles and signatures as well as find them.
bool CopyExamples(const fs::path& to) {
  std::error_code error;
  fs::copy(SourceRoot() / "examples", to, fs::copy_options::recursive, error);
  if (error) return false;
  fs::copy_file(SourceRoot() / "data" / "Yarshift.dat", to / "Yarshift.dat", error);
  return !error;
}

std::vector<std::string> ExampleScripts() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(SourceRoot() / "examples")) {
    if (entry.path().extension() == ".yar") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(LightFirstPhaseExamples, LearnEveryExampleAsTheFullWay) {
  ExpectSameLearning(CopyExamples, ExampleScripts());
}

// Large scripts of copies of the examples, with the labels and variables
// of each copy renamed, of both shapes the benchmark measures: every
// example, and the examples richest in labels, loops and ERRORLEVEL tests.
TEST(LightFirstPhaseExamples, LearnGeneratedScriptsAsTheFullWay) {
  if (std::system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::string generator = (SourceRoot() / "bench" / "generate.py").string();
  const std::string examples = (SourceRoot() / "examples").string();
  auto generate = [&](const fs::path& to) {
    if (!CopyExamples(to)) return false;
    const std::string definitions = (to / "Yarshift.dat").string();
    const std::string all = "python3 " + generator + " 30000 " + definitions + " " +
                            (to / "all.yar").string() + " " + examples + "/*.yar";
    std::string labels =
        "python3 " + generator + " 20000 " + definitions + " " + (to / "labels.yar").string();
    for (const char* name :
         {"maintenance", "installer", "nested_tests", "deploy_agents", "file_jobs"}) {
      labels += " " + examples + "/" + name + ".yar";
    }
    return std::system(all.c_str()) == 0 && std::system(labels.c_str()) == 0;
  };
  ExpectSameLearning(generate, {"all.yar", "labels.yar"});
}

}  // namespace
}  // namespace yarshift
