// The batch program run as users run it: the real executable on real folder
// trees, its report, exit status and the files it leaves.
#include "batch/batch.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "batch/scripts.h"
#include "e2e_support.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/platform.h"
#include "support/fault_files_host.h"

namespace yarshift {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

const std::string kExamples = std::string(YARSHIFT_SOURCE_DIR) + "/examples";

using Outcome = testing::ShellOutcome;
constexpr auto Quote = testing::ShellQuote;
constexpr auto Shell = testing::RunShell;

Outcome BatchIn(const std::string& folder, const std::string& arguments) {
  return Shell(folder, Quote(YARSHIFT_BATCH_BINARY) + " " + arguments);
}

std::string Bytes(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(path, bytes)) << path;
  return bytes;
}

void Copy(const std::string& from, const std::string& to) {
  fs::create_directories(fs::path(to).parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Makes `path` look edited `seconds` after its script was.
void Age(const std::string& path, int seconds) {
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
}

// Every file below `root`, relative, sorted.
std::vector<std::string> Files(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A script that converts cleanly, one that leaves a marker and a logged
// error, both from the shipped language.
constexpr const char* kClean = "; a clean one\r\nLet, x, 1\r\nSay, %x%\r\n";
constexpr const char* kMarked = "Let, x, 1\r\nBogus, 1\r\n";

// The examples copied 40 times into folders with blanks (600 scripts and
// more), converted once by the batch and script by script by the
// single-script program: every output is the same, byte for byte.
TEST(BatchTree, SixHundredScriptsMatchSingleRuns) {
  TempFolder temp;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (entry.path().extension() == ".yar") names.push_back(entry.path().stem().string());
  }
  ASSERT_GE(names.size(), 15u);
  std::vector<std::string> scripts;
  for (int copy = 0; copy < 40; ++copy) {
    std::string folder = "group " + std::to_string(copy % 4) + "/copy " + std::to_string(copy);
    for (const std::string& name : names) {
      for (const char* root : {"/single/", "/batch/"}) {
        Copy(kExamples + "/" + name + ".yar", temp.path() + root + folder + "/" + name + ".yar");
        if (fs::exists(kExamples + "/" + name + ".ini")) {
          Copy(kExamples + "/" + name + ".ini", temp.path() + root + folder + "/" + name + ".ini");
        }
      }
      scripts.push_back(folder + "/" + name + ".yar");
    }
  }
  std::atomic<size_t> next{0};
  std::atomic<int> failures{0};
  auto single = [&] {
    for (size_t i = next++; i < scripts.size(); i = next++) {
      fs::path script = fs::path(temp.path() + "/single") / scripts[i];
      int raw = std::system(("cd " + Quote(script.parent_path().string()) + " && " +
                             Quote(YARSHIFT_BINARY) + " " + Quote(script.filename().string()) +
                             " /Q >/dev/null")
                                .c_str());
      if (raw != 0) ++failures;
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back(single);
  for (std::thread& thread : threads) thread.join();
  ASSERT_EQ(failures, 0);

  Outcome run = BatchIn(temp.path(), "batch");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string count = std::to_string(scripts.size());
  EXPECT_THAT(run.out, HasSubstr(count + " scripts: " + count + " converted, 0 to check, 0 kept"));
  // The same files, and in every folder the manifest of what the batch wrote.
  std::vector<std::string> batchFiles;
  for (const std::string& file : Files(temp.path() + "/batch")) {
    if (fs::path(file).filename() != "yarshift.manifest") batchFiles.push_back(file);
  }
  EXPECT_EQ(Files(temp.path() + "/single"), batchFiles);
  EXPECT_EQ(Files(temp.path() + "/batch").size() - batchFiles.size(), 40u);
  for (const std::string& script : scripts) {
    std::string output = fs::path(script).replace_extension(".ya3").string();
    ASSERT_EQ(Bytes(temp.path() + "/batch/" + output), Bytes(temp.path() + "/single/" + output))
        << output;
  }
}

// A folder of two clean scripts and one with a marker, converted once.
class BatchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Path("tree/sub dir"));
    WriteFileBytes(Path("tree/a.yar"), kClean);
    WriteFileBytes(Path("tree/sub dir/b.YAR"), kClean);
    WriteFileBytes(Path("tree/sub dir/notes.txt"), "not a script");
  }
  std::string Path(const std::string& relative) { return temp_.path() + "/" + relative; }
  Outcome Batch(const std::string& arguments) { return BatchIn(temp_.path(), arguments); }
  TempFolder temp_;
};

TEST_F(BatchFolder, ConvertsBesideEachScriptAndReportsEveryOne) {
  WriteFileBytes(Path("tree/c.yar"), kMarked);
  Outcome run = Batch("tree");
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_THAT(run.out, HasSubstr("tree/a.yar: converted, 0 markers\n"));
  EXPECT_THAT(run.out, HasSubstr("tree/sub dir/b.YAR: converted, 0 markers\n"));
  EXPECT_THAT(run.out, HasSubstr("tree/c.yar: converted with things to check, 1 marker\n"));
  EXPECT_THAT(run.out, HasSubstr("3 scripts: 2 converted, 1 to check, 0 kept, 0 failed; "));
  // Every message is one line naming the script and the line.
  EXPECT_THAT(run.err, HasSubstr("tree/c.yar:2: error[YS201]: Statement unknown :  Bogus\n"));
  for (size_t start = 0; start < run.err.size();) {
    size_t end = run.err.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(run.err.compare(start, 11, "tree/c.yar:"), 0) << run.err.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_TRUE(fs::exists(Path("tree/sub dir/b.ya3")));
  EXPECT_THAT(Bytes(Path("tree/c.ya3")), HasSubstr("*** INTERNAL ERROR"));
  EXPECT_FALSE(fs::exists(Path("tree/a.in_")));
  EXPECT_FALSE(fs::exists(Path("tree/a.ini")));
}

TEST_F(BatchFolder, StdoutPrintsTheBytesTheFileWouldHold) {
  Outcome printed = Batch("--stdout tree/a.yar");
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_FALSE(fs::exists(Path("tree/a.ya3")));
  Batch("tree/a.yar");
  EXPECT_EQ(printed.out, Bytes(Path("tree/a.ya3")));
  EXPECT_EQ(Batch("--stdout tree").status, 1);
}

TEST_F(BatchFolder, CheckWritesNothingAndTellsWhetherOutputsWouldChange) {
  Outcome fresh = Batch("--check tree");
  EXPECT_EQ(fresh.status, 1);
  EXPECT_THAT(fresh.out, HasSubstr("tree/a.yar: converted, 0 markers, would be created\n"));
  EXPECT_THAT(fresh.out, HasSubstr("; 2 outputs would change\n"));
  EXPECT_EQ(Files(Path("tree")),
            (std::vector<std::string>{"a.yar", "sub dir/b.YAR", "sub dir/notes.txt"}));

  ASSERT_EQ(Batch("tree").status, 0);
  Outcome current = Batch("--check tree");
  EXPECT_EQ(current.status, 0) << current.out;
  EXPECT_THAT(current.out, HasSubstr("tree/a.yar: converted, 0 markers, up to date\n"));

  // A changed script whose output is older than it.
  WriteFileBytes(Path("tree/a.yar"), std::string(kClean) + "Say, more\r\n");
  Age(Path("tree/a.yar"), 10);
  std::string before = Bytes(Path("tree/a.ya3"));
  Outcome changed = Batch("--check tree");
  EXPECT_EQ(changed.status, 1);
  EXPECT_THAT(changed.out, HasSubstr("tree/a.yar: converted, 0 markers, would change\n"));
  EXPECT_EQ(Bytes(Path("tree/a.ya3")), before);
}

TEST_F(BatchFolder, DiffShowsEveryChangeAndWritesNothing) {
  ASSERT_EQ(Batch("tree").status, 0);
  WriteFileBytes(Path("tree/a.yar"), "; a clean one\r\nLet, x, 2\r\nSay, %x%\r\n");
  Age(Path("tree/a.yar"), 10);
  std::string before = Bytes(Path("tree/a.ya3"));
  Outcome run = Batch("--diff tree");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_THAT(run.out, HasSubstr("--- tree/a.ya3\n+++ tree/a.ya3\n@@ "));
  EXPECT_THAT(run.out, HasSubstr("\n-$x = 1\r\n+$x = 2\r\n"));
  EXPECT_THAT(run.out, Not(HasSubstr("b.ya3\n")));
  EXPECT_EQ(Bytes(Path("tree/a.ya3")), before);
}

TEST_F(BatchFolder, OutputDirMirrorsTheTreeAndLeavesTheSourceAlone) {
  Outcome run = Batch("--reference --output-dir 'out put' tree");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Files(Path("tree")),
            (std::vector<std::string>{"a.yar", "sub dir/b.YAR", "sub dir/notes.txt"}));
  EXPECT_EQ(Files(Path("out put")),
            (std::vector<std::string>{"a.ini", "a.ya3", "sub dir/b.ini", "sub dir/b.ya3",
                                      "sub dir/yarshift.manifest", "yarshift.manifest"}));
  // The same bytes as beside the script.
  ASSERT_EQ(Batch("--reference tree").status, 0);
  EXPECT_EQ(Bytes(Path("out put/a.ya3")), Bytes(Path("tree/a.ya3")));
  EXPECT_EQ(Bytes(Path("out put/sub dir/b.ini")), Bytes(Path("tree/sub dir/b.ini")));
}

// An output the batch's manifest does not know (written before there was
// one) is judged by its time: newer than its script, it was edited.
TEST_F(BatchFolder, OutputWithoutManifestIsJudgedByItsTime) {
  ASSERT_EQ(Batch("tree").status, 0);
  fs::remove(Path("tree/yarshift.manifest"));
  std::string edited = Bytes(Path("tree/a.ya3")) + "; fixed by hand\r\n";
  WriteFileBytes(Path("tree/a.ya3"), edited);
  Age(Path("tree/a.ya3"), 10);

  Outcome rerun = Batch("tree");
  EXPECT_EQ(rerun.status, 0);
  EXPECT_THAT(rerun.out, HasSubstr("tree/a.yar: kept (edited by hand), 0 markers"));
  EXPECT_THAT(rerun.out, HasSubstr("1 kept"));
  EXPECT_EQ(Bytes(Path("tree/a.ya3")), edited);
  EXPECT_EQ(Batch("--check tree").status, 0);

  // The script edited after the output: converted again.
  Age(Path("tree/a.yar"), 20);
  Outcome newer = Batch("tree");
  EXPECT_THAT(newer.out, HasSubstr("tree/a.yar: converted, 0 markers\n"));
  EXPECT_NE(Bytes(Path("tree/a.ya3")), edited);

  WriteFileBytes(Path("tree/a.ya3"), edited);
  Age(Path("tree/a.ya3"), 30);
  Outcome forced = Batch("--force tree");
  EXPECT_THAT(forced.out, HasSubstr("tree/a.yar: converted, 0 markers\n"));
  EXPECT_NE(Bytes(Path("tree/a.ya3")), edited);
}

// An output that cannot be read cannot be told from a hand edit: the
// script fails and the file stays, unless --force.
TEST_F(BatchFolder, UnreadableOutputIsNotReplacedUntilForced) {
  WriteFileBytes(Path("tree/a.ya3"), "edited by hand\r\n");
  ASSERT_EQ(::chmod(Path("tree/a.ya3").c_str(), 0), 0);
  // Root reads every file: the batch then runs as nobody.
  std::string as;
  if (::geteuid() == 0) {
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    for (const std::string& folder : {temp_.path(), Path("tree")}) ::chmod(folder.c_str(), 0777);
  }
  for (const char* mode : {"", "--check "}) {
    Outcome run =
        Shell(temp_.path(), as + Quote(YARSHIFT_BATCH_BINARY) + " " + mode + "tree/a.yar");
    EXPECT_EQ(run.status, 1) << mode << run.out;
    EXPECT_THAT(run.err,
                HasSubstr("tree/a.ya3 cannot be read (Permission denied), not replaced (--force "
                          "replaces it)"))
        << mode;
  }
  ::chmod(Path("tree/a.ya3").c_str(), 0644);
  EXPECT_EQ(Bytes(Path("tree/a.ya3")), "edited by hand\r\n");
  ::chmod(Path("tree/a.ya3").c_str(), 0);
  Outcome forced = Shell(temp_.path(), as + Quote(YARSHIFT_BATCH_BINARY) + " --force tree/a.yar");
  EXPECT_EQ(forced.status, 0) << forced.err;
  ::chmod(Path("tree/a.ya3").c_str(), 0644);
  EXPECT_NE(Bytes(Path("tree/a.ya3")), "edited by hand\r\n");
}

TEST_F(BatchFolder, ExcludeLeavesOutMatchingNamesAndPaths) {
  WriteFileBytes(Path("tree/old.yar"), kClean);
  struct Case {
    const char* excludes;
    const char* converted;
  } cases[] = {
      {"--exclude 'sub dir'", "a.ya3 old.ya3"},
      {"--exclude 'OLD.*'", "a.ya3 b.ya3"},
      {"--exclude '*/b.yar' --exclude a.yar", "old.ya3"},
      {"--exclude '[ao]*'", "b.ya3"},
  };
  for (const Case& c : cases) {
    Outcome run = Batch(std::string("--check ") + c.excludes + " tree");
    std::string converted;
    for (const char* name : {"a", "b", "old"}) {
      if (run.out.find(std::string("/") + name + ".") != std::string::npos) {
        converted += std::string(converted.empty() ? "" : " ") + name + ".ya3";
      }
    }
    EXPECT_EQ(converted, c.converted) << c.excludes << "\n" << run.out;
  }
}

TEST_F(BatchFolder, JsonIsOneDocumentWithEveryScript) {
  WriteFileBytes(Path("tree/c.yar"), kMarked);
  Outcome run = Batch("--format json tree missing.yar");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  nlohmann::json document = nlohmann::json::parse(run.out);
  ASSERT_EQ(document["scripts"].size(), 4u);
  const nlohmann::json& missing = document["scripts"][0];
  EXPECT_EQ(missing["path"], "missing.yar");
  EXPECT_EQ(missing["result"], "failed");
  const nlohmann::json& marked = document["scripts"][2];
  EXPECT_EQ(marked["path"], "tree/c.yar");
  EXPECT_EQ(marked["result"], "converted with things to check");
  EXPECT_EQ(marked["markers"], 1);
  EXPECT_EQ(marked["messages"][0]["line"], 2);
  EXPECT_EQ(marked["messages"][0]["severity"], "error");
  EXPECT_EQ(marked["messages"][0]["id"], "YS201");
  EXPECT_TRUE(marked["seconds"].is_number());
  EXPECT_EQ(document["summary"]["scripts"], 4);
  EXPECT_EQ(document["summary"]["failed"], 1);
  EXPECT_EQ(document["summary"]["toCheck"], 1);
}

// A line cut at a NUL is reported like any other warning, with its id.
TEST_F(BatchFolder, LineCutAtANulIsAWarningOfItsLine) {
  WriteFileBytes(Path("tree/c.yar"), std::string("Say, hi\nSay, ab\0cd\n", 19));
  Outcome text = Batch("tree/c.yar");
  EXPECT_EQ(text.status, 2) << text.err;
  EXPECT_THAT(text.err,
              HasSubstr("tree/c.yar:2: warning[YS212]: Text after a NUL character dropped : "
                        "Say, ab\n"));
  Outcome json = Batch("--format json --check tree/c.yar");
  const nlohmann::json document = nlohmann::json::parse(json.out);
  const nlohmann::json& messages = document["scripts"][0]["messages"];
  ASSERT_EQ(messages.size(), 1u) << json.out;
  EXPECT_EQ(messages[0]["line"], 2);
  EXPECT_EQ(messages[0]["severity"], "warning");
  EXPECT_EQ(messages[0]["id"], "YS212");
}

// The quiet report keeps the lines of the scripts that need a look; every
// text report ends with the list of them before the summary.
TEST_F(BatchFolder, QuietKeepsWhatNeedsALookAndTheFinalList) {
  WriteFileBytes(Path("tree/c.yar"), kMarked);
  const std::string list =
      "Scripts to check:\n  missing.yar: failed\n  tree/c.yar: 1 marker, 1 error\n4 scripts: ";
  for (const char* arguments : {"-q tree missing.yar", "--quiet --check tree missing.yar"}) {
    Outcome quiet = Batch(arguments);
    EXPECT_EQ(quiet.status, 1) << arguments;
    EXPECT_THAT(quiet.out, Not(HasSubstr("a.yar: converted, 0 markers\n"))) << arguments;
    EXPECT_THAT(quiet.out, HasSubstr("missing.yar: failed\n")) << arguments;
    EXPECT_THAT(quiet.out, HasSubstr("tree/c.yar: converted with things to check")) << arguments;
    EXPECT_THAT(quiet.err, HasSubstr("tree/c.yar:2: error[YS201]: ")) << arguments;
  }
  Outcome quiet = Batch("-q tree missing.yar");
  EXPECT_EQ(quiet.out.substr(quiet.out.find("Scripts to check:"), list.size()), list);
  Outcome full = Batch("tree missing.yar");
  EXPECT_THAT(full.out, HasSubstr("tree/a.yar: converted, 0 markers, unchanged\n"));
  EXPECT_THAT(full.out, HasSubstr(list));
  // Once written, a clean tree has nothing to look at.
  fs::remove(Path("tree/c.yar"));
  Outcome clean = Batch("-q tree");
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out.find("tree/"), std::string::npos) << clean.out;
  EXPECT_THAT(clean.out, HasSubstr("2 scripts: 2 converted, 0 to check"));
}

// --files-from names scripts in a file or on standard input, one a line
// (Windows line ends and empty lines allowed) or NUL-separated with -0,
// besides the paths of the command line.
TEST_F(BatchFolder, FilesFromReadsPathsFromAFileOrStandardInput) {
  WriteFileBytes(Path("tree/c.yar"), kMarked);
  WriteFileBytes(Path("list.txt"), "tree/a.yar\r\n\r\ntree/sub dir/b.YAR\n");
  constexpr char kNulList[] = "tree/sub dir/b.YAR\0tree/a.yar\0";
  WriteFileBytes(Path("list.nul"), std::string(kNulList, sizeof kNulList - 1));
  struct Case {
    const char* command;
    const char* converted;
  } cases[] = {
      {"--files-from list.txt", "a b"},        {"--files-from list.txt tree/c.yar", "a b c"},
      {"--files-from - < list.txt", "a b"},    {"-0 --files-from - < list.nul", "a b"},
      {"--files-from list.nul --null", "a b"}, {"--files-from - < /dev/null", ""},
  };
  for (const Case& c : cases) {
    Outcome run = Batch(std::string("--check ") + c.command);
    std::string converted;
    for (const char* name : {"a", "b", "c"}) {
      if (run.out.find(std::string("/") + name + ".") != std::string::npos) {
        converted += std::string(converted.empty() ? "" : " ") + name;
      }
    }
    EXPECT_EQ(converted, c.converted) << c.command << "\n" << run.out << run.err;
    EXPECT_THAT(run.out,
                HasSubstr(std::to_string((std::strlen(c.converted) + 1) / 2) + " scripts: "))
        << c.command;
  }
  // A whole line is one path: this one names nothing.
  WriteFileBytes(Path("list.txt"), "tree/a.yar tree/c.yar\n");
  Outcome run = Batch("--files-from list.txt");
  EXPECT_THAT(run.err, HasSubstr("tree/a.yar tree/c.yar: error[YS701]: no such script or folder"));
}

// The three CI formats over one tree: a clean script, one with an error at a
// line, one with a warning whose name needs escaping, and a missing one.
class BatchCiFormats : public BatchFolder {
 protected:
  void SetUp() override {
    BatchFolder::SetUp();
    WriteFileBytes(Path("tree/c.yar"), kMarked);
    WriteFileBytes(Path("tree/we,ird 1.yar"), "Message, yesnoo, T, x\r\n");
  }
  Outcome Run(const std::string& format) {
    return Batch("--check --format " + format + " tree missing.yar");
  }
};

// The fields that the SARIF 2.1.0 schema requires, and the types and values
// it allows for those written here.
void ExpectSarifShape(const nlohmann::json& log) {
  ASSERT_TRUE(log.is_object());
  EXPECT_EQ(log["version"], "2.1.0");
  ASSERT_TRUE(log["runs"].is_array());
  ASSERT_EQ(log["runs"].size(), 1u);
  const nlohmann::json& run = log["runs"][0];
  ASSERT_TRUE(run["tool"]["driver"].is_object());
  EXPECT_TRUE(run["tool"]["driver"]["name"].is_string());
  const nlohmann::json& rules = run["tool"]["driver"]["rules"];
  ASSERT_TRUE(rules.is_array());
  for (const nlohmann::json& rule : rules) {
    EXPECT_TRUE(rule["id"].is_string());
    EXPECT_TRUE(rule["shortDescription"]["text"].is_string());
    EXPECT_TRUE(rule["help"]["text"].is_string());
  }
  ASSERT_TRUE(run["results"].is_array());
  for (const nlohmann::json& result : run["results"]) {
    EXPECT_TRUE(result["message"]["text"].is_string());
    EXPECT_THAT(std::string(result["level"]), ::testing::AnyOf("none", "note", "warning", "error"));
    ASSERT_TRUE(result["ruleIndex"].is_number_unsigned());
    size_t index = result["ruleIndex"];
    ASSERT_LT(index, rules.size());
    EXPECT_EQ(rules[index]["id"], result["ruleId"]);
    for (const nlohmann::json& location : result["locations"]) {
      const nlohmann::json& physical = location["physicalLocation"];
      EXPECT_TRUE(physical["artifactLocation"]["uri"].is_string());
      if (physical.contains("region")) {
        EXPECT_TRUE(physical["region"]["startLine"].is_number_unsigned());
        EXPECT_GE(physical["region"]["startLine"], 1);
      }
    }
  }
}

TEST_F(BatchCiFormats, SarifHasOneResultPerDiagnosticWithItsRuleAndPlace) {
  Outcome run = Run("sarif");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  nlohmann::json log = nlohmann::json::parse(run.out);
  ExpectSarifShape(log);
  const nlohmann::json& results = log["runs"][0]["results"];
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0]["ruleId"], "YS701");
  EXPECT_EQ(results[0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"],
            "missing.yar");
  EXPECT_FALSE(results[0]["locations"][0]["physicalLocation"].contains("region"));
  EXPECT_EQ(results[1]["ruleId"], "YS201");
  EXPECT_EQ(results[1]["level"], "error");
  EXPECT_EQ(results[1]["message"]["text"], "Statement unknown :  Bogus");
  EXPECT_EQ(results[1]["locations"][0]["physicalLocation"]["region"]["startLine"], 2);
  EXPECT_EQ(results[2]["ruleId"], "YS205");
  EXPECT_EQ(results[2]["level"], "warning");
  EXPECT_EQ(results[2]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"],
            "tree/we%2Cird%201.yar");
  // A clean run is a log without results.
  fs::remove(Path("tree/c.yar"));
  fs::remove(Path("tree/we,ird 1.yar"));
  Outcome clean = Batch("--format sarif tree");
  EXPECT_EQ(clean.status, 0);
  nlohmann::json empty = nlohmann::json::parse(clean.out);
  ExpectSarifShape(empty);
  EXPECT_TRUE(empty["runs"][0]["results"].empty());
}

TEST_F(BatchCiFormats, JunitHasOneTestCasePerScript) {
  Outcome run = Run("junit");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites ", 0), 0u);
  EXPECT_THAT(run.out, HasSubstr("tests=\"5\" failures=\"2\" errors=\"1\" skipped=\"0\""));
  size_t cases = 0;
  for (size_t at = run.out.find("<testcase "); at != std::string::npos;
       at = run.out.find("<testcase ", at + 1)) {
    ++cases;
  }
  EXPECT_EQ(cases, 5u);
  EXPECT_THAT(run.out, HasSubstr("name=\"tree/a.yar\" time=\""));
  EXPECT_THAT(run.out, HasSubstr("<error message=\"failed\" type=\"failed\">missing.yar: "
                                 "error[YS701]: no such script or folder\n</error>"));
  EXPECT_THAT(run.out, HasSubstr("<failure message=\"converted with things to check: 1 marker, "
                                 "1 error\" type=\"to check\">tree/c.yar:2: error[YS201]: "));
  EXPECT_THAT(run.out, HasSubstr("name=\"tree/we,ird 1.yar\""));
  EXPECT_EQ(run.out.substr(run.out.size() - 29), "  </testsuite>\n</testsuites>\n");
}

TEST_F(BatchCiFormats, GithubWritesOneAnnotationPerDiagnostic) {
  Outcome run = Run("github");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.substr(0, run.out.find("5 scripts: ")),
            "::error file=missing.yar,title=YS701::no such script or folder\n"
            "::error file=tree/c.yar,line=2,title=YS201::Statement unknown :  Bogus\n"
            "::warning file=tree/we%2Cird 1.yar,line=1,title=YS205::"
            "Value not in table BoxStyle : yesnoo\n");
}

// A script's text in Windows-1252 reaches every CI report as UTF-8, as the
// formats require.
TEST_F(BatchCiFormats, ScriptTextIsDecodedToUtf8) {
  WriteFileBytes(Path("tree/caf\xe9.yar"), "Message, caf\xe9, T, x\r\n");
  Outcome sarif = Run("sarif");
  nlohmann::json log = nlohmann::json::parse(sarif.out);
  ExpectSarifShape(log);
  EXPECT_THAT(sarif.out, HasSubstr("Value not in table BoxStyle : caf\xc3\xa9\""));
  EXPECT_THAT(sarif.out, HasSubstr("\"tree/caf%C3%A9.yar\""));
  EXPECT_THAT(Run("junit").out, HasSubstr("name=\"tree/caf\xc3\xa9.yar\""));
  EXPECT_THAT(Run("github").out,
              HasSubstr("file=tree/caf\xc3\xa9.yar,line=1,title=YS205::Value not in table "
                        "BoxStyle : caf\xc3\xa9\n"));
}

// Bad input fails the run but not the other scripts, and writes nothing for
// the failed one.
TEST_F(BatchFolder, BadInputIsReportedWhileTheOthersConvert) {
  Copy(std::string(YARSHIFT_SOURCE_DIR) + "/data/Yarshift.dat", Path("tree/Yarshift.dat"));
  // A FIFO at the output's name is neither read nor written (either would
  // block the run for good).
  WriteFileBytes(Path("tree/fifo.yar"), kClean);
  ASSERT_EQ(::mkfifo(Path("tree/fifo.ya3").c_str(), 0644), 0);
  Outcome run = Batch("tree missing tree/Yarshift.dat");
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("tree/fifo.yar: error[YS703]: tree/fifo.ya3 not a regular file"));
  EXPECT_THAT(run.err, HasSubstr("missing: error[YS701]: no such script or folder\n"));
  EXPECT_THAT(run.err,
              HasSubstr("tree/Yarshift.dat: error[YS702]: a definitions file, not a script"));
  EXPECT_THAT(run.out, HasSubstr("tree/a.yar: converted, 0 markers\n"));
  EXPECT_THAT(run.out, HasSubstr(", 3 failed; "));
  EXPECT_TRUE(fs::exists(Path("tree/a.ya3")));
  EXPECT_FALSE(fs::exists(Path("tree/Yarshift.ya3")));
}

TEST_F(BatchFolder, RefusedCommandLinesAndDefinitionsConvertNothing) {
  WriteFileBytes(Path("bad.dat"), "");
  const std::string shipped = std::string(YARSHIFT_SOURCE_DIR) + "/data/Yarshift.dat";
  Copy(shipped, Path("definitions"));
  struct Case {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"--no-such-option tree", "yarshift-batch: "},
      {"", "no PATH given"},
      {"--format 1 tree", "--format takes text, json, sarif, junit or github, not '1'"},
      {"--format xml tree", "--format takes"},
      {"tree --format", "--format needs a value\n"},
      {"-0 tree", "-0 belongs to --files-from"},
      {"--files-from missing.list", "cannot read the list of scripts missing.list"},
      {"-j 0 tree", "--jobs"},
      {"-d tree/a.yar tree", "is a script, not a definitions file"},
      {"-d missing.dat tree", "cannot load the definitions file"},
      {"--stdout --check tree/a.yar", "excludes"},
      {"--report tree/a.yar tree", "review page tree/a.yar would replace a script, an output"},
      {"--report tree/A.YA3 tree", "would replace a script"},
      {"--report \"tree/sub dir/notes.txt\" \"tree/sub dir/notes.txt\" tree",
       "would replace a script"},
      {"-d definitions --report definitions tree", "or the definitions file: nothing converted"},
  };
  for (const Case& c : cases) {
    Outcome run = Batch(c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_THAT(run.err, HasSubstr(c.message)) << c.arguments;
    EXPECT_FALSE(fs::exists(Path("tree/a.ya3"))) << c.arguments;
    EXPECT_EQ(Bytes(Path("tree/a.yar")), kClean) << c.arguments;
    EXPECT_EQ(Bytes(Path("tree/sub dir/notes.txt")), "not a script") << c.arguments;
    EXPECT_EQ(Bytes(Path("definitions")), Bytes(shipped)) << c.arguments;
  }
}

// Help and version answer at once, whatever else the line holds; the help is
// written for people, without the option library's own notation.
TEST_F(BatchFolder, HelpAndVersionAreForPeople) {
  for (const char* arguments : {"--help", "-h", "--help --no-such-option", "tree --help"}) {
    Outcome help = Batch(arguments);
    EXPECT_EQ(help.status, 0) << arguments;
    EXPECT_THAT(help.out, HasSubstr("Usage: yarshift-batch [OPTIONS] PATH...\n")) << arguments;
    for (const char* option : {"--output-dir DIR", "--files-from FILE", "-q, --quiet",
                               "--format NAME", "sarif", "junit", "github", "YS201"}) {
      EXPECT_THAT(help.out, HasSubstr(option)) << option;
    }
    for (const char* internal : {"Excludes", "->", "TEXT", "UINT", "REQUIRED", "Positionals"}) {
      EXPECT_THAT(help.out, Not(HasSubstr(internal))) << internal;
    }
    EXPECT_FALSE(fs::exists(Path("tree/a.ya3")));
  }
  Outcome version = Batch("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "yarshift-batch 1.0.5\n");
}

// With --reference every conversion reads the reference files as they were
// when the batch started, so the order of a tree's conversions cannot change
// what an include contributes; a second run brings in what the first wrote.
TEST_F(BatchFolder, IncludesReadReferenceFilesAsTheBatchFoundThem) {
  fs::remove_all(Path("tree"));
  fs::create_directories(Path("tree"));
  WriteFileBytes(Path("tree/main.yar"), "Include, lib.yar\r\nCall, Pad\r\n");
  WriteFileBytes(Path("tree/lib.yar"), "; the library\r\n");
  // An include reads function sections only up to the first other one, so
  // the signature here reaches main only once lib's conversion has written
  // its reference file again, function sections first.
  const std::string start = "[Global]\r\n\r\n[Func]\r\nPad ( $a) = $r\r\n";
  for (const char* jobs : {"1", "2"}) {
    WriteFileBytes(Path("tree/lib.ini"), start);
    Outcome run = Batch(std::string("--reference -j ") + jobs + " tree");
    // Pad is not known yet to this run: a call to a function defined nowhere.
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_THAT(run.err, HasSubstr("main.yar:2: error[YS313]: Label not defined : Pad")) << jobs;
    EXPECT_THAT(Bytes(Path("tree/main.ya3")), HasSubstr("\r\nPad ( )\r\n")) << jobs;
    EXPECT_THAT(Bytes(Path("tree/lib.ini")), HasSubstr("[Func]\r\nPad ( $a) = $r\r\n\r\n[Global]"));
  }
  ASSERT_EQ(Batch("--reference tree").status, 0);
  EXPECT_THAT(Bytes(Path("tree/main.ya3")), HasSubstr("\r\n$r = Pad ( $a)\r\n"));
}

// Every end-to-end case of the single-script program that converts one
// script with switches the batch has: the batch writes the same files, and
// its exit status is the program's.
TEST(BatchEndToEnd, CasesConvertAsTheSingleScriptProgram) {
  const std::map<std::string, std::string> switches = {
      {"/1", "--one-phase"},     {"/x", "--neutral-header"},   {"/r", "--reference"},
      {"/c", "--insert-source"}, {"/g", "--force-errorlevel"},
  };
  int compared = 0;
  for (const auto& entry :
       fs::directory_iterator(std::string(YARSHIFT_SOURCE_DIR) + "/tests/e2e")) {
    std::string args;
    ReadFileBytes((entry.path() / "args").string(), args);
    std::istringstream words(args);
    std::vector<std::string> parts(std::istream_iterator<std::string>(words), {});
    if (parts.size() < 2 || parts.front() != "script.yar" || parts.back() != "Yarshift.dat")
      continue;
    std::string options;
    bool supported = true;
    for (size_t i = 1; i + 1 < parts.size(); ++i) {
      std::string word = parts[i];
      for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      auto found = switches.find(word);
      supported = supported && found != switches.end();
      if (found != switches.end()) options += found->second + " ";
    }
    // The batch passes the first phase's reference file in memory and never
    // reads or removes an .in_ on disk: cases about a stale one concern the
    // single-script program alone.
    if (!supported || fs::exists(entry.path() / "script.in_")) continue;
    TempFolder temp;
    for (const auto& file : fs::recursive_directory_iterator(entry.path())) {
      std::string relative = fs::relative(file.path(), entry.path()).string();
      if (file.is_regular_file() && relative.rfind("expected", 0) != 0) {
        Copy(file.path().string(), temp.path() + "/" + relative);
      }
    }
    Outcome run = Shell(temp.path(), "YARSHIFT_E2E_ENV=1 " + Quote(YARSHIFT_BATCH_BINARY) + " " +
                                         options + "-d Yarshift.dat script.yar");
    std::string name = entry.path().filename().string(), status = "0";
    ReadFileBytes((entry.path() / "expected/status").string(), status);
    EXPECT_EQ(std::to_string(run.status), status.substr(0, status.find('\n'))) << name << run.err;
    for (const char* output : {"script.ya3", "script.ini"}) {
      std::string expected;
      if (!ReadFileBytes((entry.path() / "expected" / output).string(), expected)) continue;
      EXPECT_EQ(Bytes(temp.path() + "/" + output), expected) << name << " " << output;
    }
    ++compared;
  }
  EXPECT_GT(compared, 40);
}

// Every name of a tree is converted or reported: a link to a script gets
// an output of its own beside the script's, and a folder the walk cannot
// read fails the run by its name.
TEST_F(BatchFolder, EveryNameOfTheTreeIsConvertedOrReported) {
  ASSERT_EQ(::symlink("a.yar", Path("tree/link.yar").c_str()), 0);
  Outcome run = Batch("tree tree/a.yar");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("tree/a.yar: converted"));
  EXPECT_THAT(run.out, HasSubstr("tree/link.yar: converted"));
  EXPECT_THAT(run.out, HasSubstr("3 scripts: 3 converted"));
  EXPECT_EQ(Bytes(Path("tree/link.ya3")), Bytes(Path("tree/a.ya3")));

  fs::create_directories(Path("tree/locked/deeper"));
  WriteFileBytes(Path("tree/locked/deeper/c.yar"), kClean);
  ASSERT_EQ(::chmod(Path("tree/locked").c_str(), 0), 0);
  // Root reads every folder: the walk then runs as nobody, who may enter
  // the work folder but not the locked one.
  std::string as;
  if (::geteuid() == 0) {
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    for (const std::string& folder : {temp_.path(), Path("tree"), Path("tree/sub dir")}) {
      ::chmod(folder.c_str(), 0777);
    }
  }
  Outcome locked = Shell(temp_.path(), as + Quote(YARSHIFT_BATCH_BINARY) + " --check tree");
  ::chmod(Path("tree/locked").c_str(), 0755);
  EXPECT_EQ(locked.status, 1) << locked.out << locked.err;
  EXPECT_THAT(locked.err, HasSubstr("tree/locked: error[YS701]: cannot read the folder: "));
  EXPECT_THAT(locked.out, HasSubstr("tree/locked: failed"));
  EXPECT_THAT(locked.out, HasSubstr("tree/a.yar: converted"));
}

// Folders removed while the walk runs: the scripts of the folders that stay
// are every one reported, and a folder that vanished after it was seen
// fails the run by its name (the walk once ended there in silence).
TEST_F(BatchFolder, FoldersThatVanishDuringTheWalkAreNamedAndTheRestIsReported) {
  constexpr int kFolders = 300;
  for (int i = 0; i < kFolders; ++i) {
    for (const char* part : {"keep", "gone"}) {
      std::string folder = Path("big/" + std::string(part) + std::to_string(i));
      fs::create_directories(folder);
      for (int j = 0; j < 8; ++j)
        WriteFileBytes(folder + "/s" + std::to_string(j) + ".yar", kClean);
    }
  }
  Outcome run;
  std::thread batch([&] { run = Batch("--check -j 2 big"); });
  for (int i = 0; i < kFolders; ++i) {
    std::error_code ignored;
    fs::remove_all(Path("big/gone" + std::to_string(i)), ignored);
  }
  batch.join();
  for (int i = 0; i < kFolders; ++i) {
    for (int j = 0; j < 8; ++j) {
      std::string script = "big/keep" + std::to_string(i) + "/s" + std::to_string(j) + ".yar";
      ASSERT_THAT(run.out, HasSubstr(script + ": ")) << run.err.substr(0, 2000);
    }
  }
  // What the walk saw of the gone folders was lost before its conversion.
  if (run.out.find("big/gone") != std::string::npos) {
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out, HasSubstr(": failed")) << run.out.substr(0, 2000);
  }
}

// Outputs that would land on one file, or on the definitions file, stop
// the run before anything is written.
TEST_F(BatchFolder, ClashingOutputsStopTheRunBeforeAnythingIsWritten) {
  fs::create_directories(Path("t/a"));
  fs::create_directories(Path("t/b"));
  WriteFileBytes(Path("t/a/s.yar"), kClean);
  WriteFileBytes(Path("t/b/s.yar"), kClean);
  WriteFileBytes(Path("t/b/x.yar"), kClean);
  WriteFileBytes(Path("t/b/x.YAR"), kClean);
  Copy(std::string(YARSHIFT_SOURCE_DIR) + "/data/Yarshift.dat", Path("out/s.ini"));
  struct Case {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"--output-dir out t/a/s.yar t/b/s.yar",
       "t/a/s.yar and t/b/s.yar would both write out/s.ya3"},
      {"--output-dir out t/a t/b", "t/a/s.yar and t/b/s.yar would both write out/s.ya3"},
      {"t/b", "t/b/x.YAR and t/b/x.yar would both write t/b/x.ya3"},
      {"-d out/s.ini --reference --output-dir out t/a/s.yar",
       "out/s.ini of t/a/s.yar would replace the definitions file "},
  };
  for (const Case& c : cases) {
    Outcome run = Batch(c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_THAT(run.err, HasSubstr(c.message)) << c.arguments;
    EXPECT_EQ(Files(Path("out")), std::vector<std::string>{"s.ini"}) << c.arguments;
    EXPECT_EQ(Files(Path("t")),
              (std::vector<std::string>{"a/s.yar", "b/s.yar", "b/x.YAR", "b/x.yar"}));
  }
}

// The first phase reads the reference file in a log that is not shown: what
// keeps it from being read is told in every mode.
TEST_F(BatchFolder, ReferenceFileThatCannotBeReadIsToldInEveryMode) {
  fs::create_directory(Path("tree/a.ini"));
  for (const char* mode : {"", "--one-phase "}) {
    Outcome run = Batch(std::string(mode) + "tree/a.yar");
    EXPECT_EQ(run.status, 2) << mode;
    EXPECT_THAT(run.err,
                HasSubstr("tree/a.yar: warning[YS505]: Cannot read Reference file, ignored :  " +
                          Path("tree/a.ini")))
        << mode;
  }
}

TEST_F(BatchFolder, NothingToConvertOrAReportThatCannotBeWrittenFails) {
  fs::create_directories(Path("empty"));
  Outcome notFolder = Batch("--output-dir 'tree/sub dir/notes.txt' tree/a.yar");
  EXPECT_EQ(notFolder.status, 1);
  EXPECT_THAT(notFolder.err, HasSubstr("a.ya3 cannot be created (Not a directory), not written"));
  Outcome empty = Batch("--check empty");
  EXPECT_EQ(empty.status, 1);
  EXPECT_THAT(empty.err, HasSubstr("no scripts found: nothing converted"));
  for (const char* arguments :
       {"--stdout tree/a.yar", "--check tree", "--diff tree", "--format json --check tree"}) {
    Outcome full = Shell(temp_.path(),
                         "( " + Quote(YARSHIFT_BATCH_BINARY) + " " + arguments + " >/dev/full )");
    EXPECT_EQ(full.status, 1) << arguments;
    EXPECT_THAT(full.err, HasSubstr("standard output cannot be written")) << arguments;
  }
}

// The batch takes the lock that yarshift takes: while another run holds
// it, the script waits. A temporary file that a killed run left beside the
// script is removed once the lock is held.
TEST_F(BatchFolder, WaitsForTheScriptLockAndRemovesWhatAKilledRunLeft) {
  WriteFileBytes(Path("tree/.a.ya3.yarshift-tmp"), "half an output");
  Outcome check = Batch("--check tree");
  EXPECT_TRUE(fs::exists(Path("tree/.a.ya3.yarshift-tmp")));  // --check writes nothing
  int held = ::open(Path("tree/a.yar").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  Outcome run;
  // Standard error goes where it can be read while the batch waits.
  const std::string errors = Path("batch.err");
  std::thread batch([&] {
    run = Shell(temp_.path(),
                "( " + Quote(YARSHIFT_BATCH_BINARY) + " -j 1 tree 2>" + Quote(errors) + " )");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  bool waited = !fs::exists(Path("tree/a.ya3"));
  // Said while it waits, not once the wait is over.
  std::string told;
  ReadFileBytes(errors, told);
  ::close(held);
  batch.join();
  EXPECT_TRUE(waited);
  EXPECT_EQ(told, "tree/a.yar: waiting for another conversion of the script to end\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(Path("tree/a.ya3")));
  EXPECT_FALSE(fs::exists(Path("tree/.a.ya3.yarshift-tmp")));
}

// Out of file descriptors, a script's first phase may fail where its final
// one does not: the run then says so, and asks for a check, instead of
// reporting a one-phase output as converted.
TEST_F(BatchFolder, FirstPhaseThatFailsIsToldNeverConvertedInSilence) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime checks memory through a pipe of its own: with
  // the descriptors used up it reports objects it cannot read as broken and
  // stops the program, which is no fault of the batch.
  GTEST_SKIP() << "needs file descriptors the sanitizers' runtime uses too";
#endif
  fs::create_directories(Path("few"));
  Copy(kExamples + "/hello.yar", Path("few/two.yar"));
  ASSERT_EQ(Batch("few/two.yar").status, 0);
  const std::string good = Bytes(Path("few/two.ya3"));
  constexpr int kScripts = 200;
  fs::create_directories(Path("t"));
  for (int i = 0; i < kScripts; ++i) {
    Copy(kExamples + "/hello.yar", Path("t/s" + std::to_string(i) + ".yar"));
  }
  Outcome run = Shell(temp_.path(), "ulimit -n 64; " + Quote(YARSHIFT_BATCH_BINARY) + " -j 60 t");
  int converted = 0;
  for (int i = 0; i < kScripts; ++i) {
    std::string script = "t/s" + std::to_string(i) + ".yar";
    if (run.out.find(script + ": failed") != std::string::npos) continue;
    ++converted;
    // One phase leaves markers in this script: said why, not only marked.
    if (Bytes(Path("t/s" + std::to_string(i) + ".ya3")) == good) continue;
    EXPECT_THAT(run.err, HasSubstr(script + ": error[YS606]: First phase failed")) << script;
  }
  EXPECT_GT(converted, 0) << run.out;
}

TEST_F(BatchFolder, AJobThatThrowsFailsItsScriptAndTheOthersGoOn) {
  WriteFileBytes(Path("tree/throws.yar"), kClean);
  std::istringstream in;
  std::ostringstream out, err;
  std::unique_ptr<BatchSystem> system = CreateBatchSystem();
  auto plan = std::make_shared<testing::FaultPlan>();
  plan->lockThrows = "throws";
  int status = batch::RunBatch(
      {"-j", "2", Path("tree")}, [plan] { return testing::CreateFaultHost(plan); }, *system, in,
      out, err);
  EXPECT_EQ(status, 1) << err.str();
  EXPECT_THAT(out.str(), HasSubstr(Path("tree/throws.yar") + ": failed\n"));
  EXPECT_THAT(err.str(), HasSubstr(Path("tree/throws.yar") +
                                   ": error[YS707]: internal error: the lock broke\n"));
  EXPECT_THAT(out.str(), HasSubstr("3 scripts: 2 converted, 0 to check, 0 kept, 1 failed"));
  EXPECT_TRUE(fs::exists(Path("tree/a.ya3")));
  EXPECT_TRUE(fs::exists(Path("tree/sub dir/b.ya3")));
}

// The highest number of threads of the process `pid` seen until it ends.
int PeakThreads(pid_t pid) {
  int peak = 0;
  while (::waitpid(pid, nullptr, WNOHANG) == 0) {
    std::string status;
    ReadFileBytes("/proc/" + std::to_string(pid) + "/status", status);
    size_t at = status.find("Threads:");
    if (at != std::string::npos) peak = std::max(peak, std::atoi(status.c_str() + at + 8));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return peak;
}

// The highest number of threads of a batch run in `folder` with `jobs`.
int PeakThreadsOfBatch(const std::string& folder, const char* jobs) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(120);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(YARSHIFT_BATCH_BINARY, YARSHIFT_BATCH_BINARY, "-j", jobs, "long", nullptr);
    ::_exit(122);
  }
  return PeakThreads(pid);
}

// Scripts long enough to be read ahead, on one job and on two: one thread
// and two, beside whatever threads a sanitizer's runtime adds to both runs
// alike (a conversion read ahead on a thread of its own would add two).
TEST_F(BatchFolder, JobsBoundEveryThreadOfTheRun) {
  std::string script;
  for (int i = 0; i < 20000; ++i) script += "Say, line " + std::to_string(i) + "\r\n";
  fs::create_directories(Path("long"));
  for (int i = 0; i < 24; ++i) WriteFileBytes(Path("long/s" + std::to_string(i) + ".yar"), script);
  const int one = PeakThreadsOfBatch(temp_.path(), "1");
  const int two = PeakThreadsOfBatch(temp_.path(), "2");
  // ThreadSanitizer's runtime starts a thread of its own once the program
  // starts its second one: in the run on two jobs only.
#if defined(__SANITIZE_THREAD__)
  const int sanitizerThreads = 1;
#else
  const int sanitizerThreads = 0;
#endif
  EXPECT_GE(one, 1);
  EXPECT_LE(two, one + 1 + sanitizerThreads);
  EXPECT_TRUE(fs::exists(Path("long/s23.ya3")));
}

TEST(BatchGlob, MatchesAsShellPatternsDo) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.yar", "a.yar", true},
      {"*.yar", "A.YAR", true},
      {"*.yar", "d/a.yar", false},
      {"**.yar", "d/a.yar", true},
      {"a?c", "abc", true},
      {"a?c", "a/c", false},
      {"[a-c]x", "Bx", true},
      {"[!a-c]x", "dx", true},
      {"[!a-c]x", "ax", false},
      {"[ab", "[ab", true},
      {"old", "older", false},
      {"", "", true},
      {"d/*/x.yar", "d/e/x.yar", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(batch::MatchGlob(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

// Stars are matched all at once, not by trying each split: a pattern that
// once backtracked for minutes over a long name is answered at once.
TEST(BatchGlob, ManyStarsOverALongNameEndQuickly) {
  const std::string name(200, 'a');
  EXPECT_FALSE(batch::MatchGlob("*a*a*a*a*a*a*a*a*a*a*ab", name));
  EXPECT_TRUE(batch::MatchGlob("*a*a*a*a*a*a*a*a*a*a*a", name));
  EXPECT_FALSE(batch::MatchGlob("**a**a**a**a**a**a**ab", name + "/" + name));
  EXPECT_TRUE(batch::MatchGlob("*/**a", name + "/" + name));
  EXPECT_FALSE(batch::MatchGlob("*a", name + "/b"));
}

// With the Windows separator, the names below a PATH are joined by "\\" and
// a "\\" in an exclude pattern separates names as "/" does.
TEST(BatchGlob, WindowsSeparatorJoinsNamesAndReadsPatterns) {
  TempFolder folder;
  std::filesystem::create_directories(folder.path() + "/t/sub dir/deeper");
  for (const char* name : {"t/a.yar", "t/sub dir/b.yar", "t/sub dir/deeper/c.yar"}) {
    ASSERT_TRUE(testing::WriteFileBytes(folder.path() + "/" + name, "Say, hi\r\n"));
  }
  const std::string root = folder.path() + "/t";
  std::vector<std::string> paths;
  std::unique_ptr<Host> host = CreateHost();
  for (const batch::ScriptEntry& entry :
       batch::FindScripts(*host, {root}, {"sub dir\\deeper"}, '\\')) {
    paths.push_back(entry.path);
  }
  EXPECT_THAT(paths, ::testing::ElementsAre(root + "\\a.yar", root + "\\sub dir\\b.yar"));
}

}  // namespace
}  // namespace yarshift
