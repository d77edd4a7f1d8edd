// The batch's group commit on real files, through a Host that records what
// is done to the outputs and fails where a case says: the order of the
// commits, and what a failed flush, rename or folder leaves behind.
#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "batch/batch.h"
#include "e2e_support.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/platform.h"
#include "support/fault_files_host.h"

namespace yarshift {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::FaultPlan;
using ::testing::HasSubstr;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

class NoSystem : public BatchSystem {
 public:
  std::string ExecutablePath() override { return std::string(); }
  std::vector<std::string> DefinitionsPlaces(const std::string&) override { return {}; }
  bool StandardErrorIsTerminal() override { return false; }
};

struct Outcome {
  int status = 0;
  std::string out, err;
};

class GroupCommit : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a", "b", "c"}) {
      WriteFileBytes(Path(std::string(name) + ".yar"), "Let, x, 1\r\nSay, %x%\r\n");
    }
  }

  std::string Path(const std::string& name) { return temp_.path() + "/" + name; }

  std::string Bytes(const std::string& name) {
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(Path(name), bytes)) << name;
    return bytes;
  }

  // The batch on the folder, on one thread (one group), with `plan`.
  Outcome Batch(std::shared_ptr<FaultPlan> plan, const std::string& extra = "--reference") {
    std::vector<std::string> arguments{"-j", "1", "-d", kDefinitions, temp_.path()};
    if (!extra.empty()) arguments.insert(arguments.begin(), extra);
    std::istringstream in;
    std::ostringstream out, err;
    NoSystem system;
    Outcome run;
    run.status = batch::RunBatch(
        arguments, [plan] { return testing::CreateFaultHost(plan); }, system, in, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  // Every script changed, so that every output is replaced by the next run.
  void ChangeScripts() {
    for (const char* name : {"a", "b", "c"}) {
      WriteFileBytes(Path(std::string(name) + ".yar"), "Let, y, 2\r\nSay, %y%\r\n");
    }
  }

  std::vector<std::string> Files() {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(temp_.path())) {
      files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  const std::string kDefinitions = std::string(YARSHIFT_SOURCE_DIR) + "/data/Yarshift.dat";
  TempFolder temp_;
};

// Flushed together, then the outputs renamed and their folder flushed, then
// the reference files likewise, and the manifest last of all.
TEST_F(GroupCommit, OutputsThenReferenceFilesThenManifest) {
  auto plan = std::make_shared<FaultPlan>();
  Outcome run = Batch(plan);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(plan->events, ElementsAre("flush 6", "commit a.ya3", "commit b.ya3", "commit c.ya3",
                                        "folders 1", "commit a.ini", "commit b.ini", "commit c.ini",
                                        "folders 1", "commit yarshift.manifest synced"));
}

// Without reference files: one rename step and its folder flush.
TEST_F(GroupCommit, WithoutReferenceFilesOneStep) {
  auto plan = std::make_shared<FaultPlan>();
  ASSERT_EQ(Batch(plan, "").status, 0);
  EXPECT_THAT(plan->events, ElementsAre("flush 3", "commit a.ya3", "commit b.ya3", "commit c.ya3",
                                        "folders 1", "commit yarshift.manifest synced"));
}

// A group whose flush fails puts nothing in place: every old output, every
// old reference file and the manifest stay, no temporary file is left, and
// each script is reported failed.
TEST_F(GroupCommit, FailedFlushKeepsEveryOldFile) {
  ASSERT_EQ(Batch(std::make_shared<FaultPlan>()).status, 0);
  std::vector<std::string> before = Files();
  std::map<std::string, std::string> old;
  for (const std::string& name : before) old[name] = Bytes(name);
  ChangeScripts();
  auto plan = std::make_shared<FaultPlan>();
  plan->failFlush = true;
  Outcome run = Batch(plan);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.out, HasSubstr("3 scripts: 0 converted, 0 to check, 0 kept, 3 failed"));
  for (const char* name : {"a", "b", "c"}) {
    EXPECT_THAT(run.err, HasSubstr(std::string(name) + ".ya3 cannot be written, not written"));
  }
  EXPECT_EQ(Files(), before);
  for (const std::string& name : before) {
    if (name.find(".yar") == std::string::npos) {
      EXPECT_EQ(Bytes(name), old[name]) << name;
    }
  }
  EXPECT_THAT(plan->events, ElementsAre("flush 6"));
}

// A script, or its reference file, whose read fails partway is no script
// converted: that script fails with the system's reason and keeps its old
// output, and the others are replaced.
TEST_F(GroupCommit, FailedReadFailsThatScriptAlone) {
  struct Case {
    const char* file;
    size_t after;
    const char* message;
  };
  for (const Case& c : {Case{"b.yar", 12, "Cannot read script file : "},
                        Case{"b.ini", 5, "Cannot read Reference file : "}}) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(Batch(std::make_shared<FaultPlan>()).status, 0);
    const std::string oldB = Bytes("b.ya3");
    const std::string oldA = Bytes("a.ya3");
    ChangeScripts();
    auto plan = std::make_shared<FaultPlan>();
    plan->failRead = c.file;
    plan->failReadAfter = c.after;
    Outcome run = Batch(plan);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out, HasSubstr("1 failed"));
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_THAT(run.err, HasSubstr(std::string(c.file) + " (Input/output error)"));
    EXPECT_EQ(Bytes("b.ya3"), oldB);
    EXPECT_NE(Bytes("a.ya3"), oldA);
    SetUp();  // the scripts as they were, for the next case
  }
}

// A rename that fails in the middle of a group fails that script alone: its
// old output and reference file stay, the others are replaced, and the
// manifest records the old output, so the next run replaces it as the
// batch's own instead of keeping it as edited by hand.
TEST_F(GroupCommit, FailedRenameFailsThatScriptAlone) {
  ASSERT_EQ(Batch(std::make_shared<FaultPlan>()).status, 0);
  std::string oldB = Bytes("b.ya3"), oldIni = Bytes("b.ini"), oldA = Bytes("a.ya3");
  ChangeScripts();
  auto plan = std::make_shared<FaultPlan>();
  plan->failCommit = "b.ya3";
  Outcome run = Batch(plan);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.out, HasSubstr("3 scripts: 2 converted, 0 to check, 0 kept, 1 failed"));
  EXPECT_THAT(run.err, HasSubstr("b.ya3 cannot be written, not written"));
  EXPECT_EQ(Bytes("b.ya3"), oldB);
  EXPECT_EQ(Bytes("b.ini"), oldIni);
  EXPECT_NE(Bytes("a.ya3"), oldA);
  EXPECT_THAT(plan->events,
              ElementsAre("flush 6", "commit a.ya3", "commit c.ya3", "folders 1", "commit a.ini",
                          "commit c.ini", "folders 1", "commit yarshift.manifest synced"));
  std::vector<std::string> files = Files();
  EXPECT_EQ(std::count_if(files.begin(), files.end(),
                          [](const std::string& name) { return name[0] == '.'; }),
            0);
  Outcome again = Batch(std::make_shared<FaultPlan>());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.out, HasSubstr("b.yar: converted"));
  EXPECT_NE(Bytes("b.ya3"), oldB);
}

// Renames whose folder cannot be made durable are not trusted: the
// scripts fail, no reference file follows and the manifest is not
// written over.
TEST_F(GroupCommit, FailedFolderFlushStopsBeforeTheReferenceFiles) {
  ASSERT_EQ(Batch(std::make_shared<FaultPlan>()).status, 0);
  std::string oldIni = Bytes("a.ini"), oldManifest = Bytes("yarshift.manifest");
  ChangeScripts();
  auto plan = std::make_shared<FaultPlan>();
  plan->failFolders = true;
  Outcome run = Batch(plan);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err,
              HasSubstr("a.ya3 is in place, but its folder cannot be flushed to the disk"));
  EXPECT_EQ(Bytes("a.ini"), oldIni);
  EXPECT_EQ(Bytes("yarshift.manifest"), oldManifest);
  EXPECT_THAT(plan->events, ElementsAre("flush 6", "commit a.ya3", "commit b.ya3", "commit c.ya3"));
}

// A script whose lock is held by a script of the thread's own group (a
// second name of the same file) puts that group in place before it waits:
// the batch neither waits for itself nor holds the lock another thread
// waits for while it waits.
TEST_F(GroupCommit, LockHeldByTheGroupCommitsItFirst) {
  fs::remove(Path("b.yar"));
  fs::create_hard_link(Path("a.yar"), Path("b.yar"));
  auto plan = std::make_shared<FaultPlan>();
  Outcome run = Batch(plan, "");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(plan->events,
              ElementsAre("flush 1", "commit a.ya3", "folders 1", "flush 2", "commit b.ya3",
                          "commit c.ya3", "folders 1", "commit yarshift.manifest synced"));
}

// The system's own flush: files flushed as a group and committed as such
// are in place whole, and no temporary file is left; a folder that is not
// there cannot be flushed.
TEST(SystemGroupFlush, FlushedFilesCommitWholeAndFoldersSync) {
  TempFolder temp;
  std::unique_ptr<Host> host = CreateHost();
  std::vector<std::unique_ptr<OutputFile>> files;
  std::vector<OutputFile*> group;
  for (const char* name : {"/one.ya3", "/two.ya3"}) {
    OpenFault fault;
    files.push_back(host->CreateOutput(temp.path() + name, fault));
    ASSERT_TRUE(files.back());
    ASSERT_TRUE(files.back()->Write(name, 8));
    group.push_back(files.back().get());
  }
  ASSERT_TRUE(host->FlushOutputs(group));
  for (auto& file : files) EXPECT_TRUE(file->Commit(CommitMode::kFlushed));
  EXPECT_TRUE(host->SyncFolders({temp.path() + "/", temp.path()}));
  EXPECT_FALSE(host->SyncFolders({temp.path() + "/", temp.path() + "/missing/"}));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(temp.path() + "/two.ya3", bytes));
  EXPECT_EQ(bytes, "/two.ya3");
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace yarshift
