// One loaded definitions record serves several conversions at the same time:
// two scripts converted on two threads with the same definitions give the
// bytes each gives when converted alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "convert/conversion_run.h"
#include "e2e_support.h"
#include "model/context.h"

namespace yarshift {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = YARSHIFT_SOURCE_DIR;
const std::string kDefinitionsPath = (kSource / "data" / "Yarshift.dat").string();

struct Result {
  int status = -1;
  std::string output;
  std::string reference;
  std::string log;
};

// A copy of the example `name` (script and reference file) in its own folder.
struct Job {
  explicit Job(const char* n) : name(n) {
    for (const char* extension : {".yar", ".ini"}) {
      fs::copy_file(kSource / "examples" / (name + extension),
                    fs::path(folder.path()) / (name + extension));
    }
  }
  std::string Script() const { return folder.path() + "/" + name + ".yar"; }
  std::string name;
  testing::TempFolder folder;
};

// Converts the job's script with `ctx` and collects what the run wrote.
Result Convert(Context& ctx, const Job& job) {
  ctx.options.phase = Phase::kSingle;
  ctx.options.writeReference = true;
  ctx.options.forceErrorLevel = false;
  ctx.versionText = "1.0.5";
  ctx.sourcePath = job.Script();
  ctx.definitionsPath = kDefinitionsPath;
  Result result;
  result.status = ConvertScript(ctx, ctx.sourcePath);
  std::string base = job.folder.path() + "/" + job.name;
  testing::ReadFileBytes(base + ".ya3", result.output);
  testing::ReadFileBytes(base + ".ini", result.reference);
  result.log = ctx.log.text;
  // The next run starts from the same reference file as this one.
  fs::copy_file(kSource / "examples" / (job.name + ".ini"), base + ".ini",
                fs::copy_options::overwrite_existing);
  return result;
}

void ExpectSame(const Result& alone, const Result& shared, const std::string& name) {
  EXPECT_EQ(shared.status, alone.status) << name;
  EXPECT_EQ(shared.output, alone.output) << name;
  EXPECT_EQ(shared.reference, alone.reference) << name;
  EXPECT_EQ(shared.log, alone.log) << name;
}

TEST(SharedDefinitions, TwoScriptsOnTwoThreadsMatchRunsAlone) {
  // Both scripts use variables of the definitions file ("%" keys), labels,
  // functions, globals and ERRORLEVEL translation.
  const Job jobs[] = {Job("file_jobs"), Job("window_job")};

  testing::SystemHost host;
  std::vector<Result> alone;
  for (const Job& job : jobs) {
    Context ctx(host);
    ASSERT_EQ(LoadContextDefinitions(ctx, kDefinitionsPath), 0);
    ctx.log.text.clear();
    alone.push_back(Convert(ctx, job));
    ASSERT_EQ(alone.back().status, 0) << job.name;
    ASSERT_FALSE(alone.back().output.empty()) << job.name;
  }
  ASSERT_NE(alone[0].output, alone[1].output);

  Definitions shared;
  MessageLog loadLog;
  testing::SystemHost files;
  ASSERT_EQ(LoadDefinitions(files, shared, loadLog, false, kDefinitionsPath), 0);
  // Several rounds, so that the two conversions overlap at different points.
  for (int round = 0; round < 5; ++round) {
    std::vector<Result> results(std::size(jobs));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(jobs); ++i) {
      threads.emplace_back([&, i] {
        // A Host serves one thread at a time: each conversion has its own.
        testing::SystemHost threadHost;
        Context ctx(threadHost, shared);
        results[i] = Convert(ctx, jobs[i]);
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < std::size(jobs); ++i) ExpectSame(alone[i], results[i], jobs[i].name);
  }
}

}  // namespace
}  // namespace yarshift
