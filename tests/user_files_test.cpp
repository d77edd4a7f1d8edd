// The user's own files as the two programs meet them, run as processes on
// real folders: a script's settings file named like its reference file,
// hand edits told by content, reference files with --output-dir, diffs that
// patch and git apply, and JSON of scripts that are not UTF-8.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "batch/batch.h"
#include "batch/report.h"
#include "e2e_support.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "support/fault_files_host.h"

namespace yarshift {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

using Outcome = testing::ShellOutcome;
constexpr auto RunIn = testing::RunShell;
constexpr auto Quote = testing::ShellQuote;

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

// A converted tree committed and cloned (every file time reset) with one
// output edited by hand: the edit is told by its bytes, not by its time. It
// is kept and reported with its own markers; outputs the batch or yarshift
// wrote are replaced when the conversion changes, whatever their times.
TEST(UserFiles, HandEditsAreToldByContentAfterAClone) {
  TempFolder temp;
  const std::string dir = temp.path();
  fs::create_directories(dir + "/tree/sub");
  WriteFileBytes(dir + "/tree/a.yar", kScript);
  WriteFileBytes(dir + "/tree/sub/b.yar", kScript);
  ASSERT_EQ(RunIn(dir, Batch() + "tree").status, 0);
  // The manifest is what sha256sum checks.
  EXPECT_EQ(RunIn(dir + "/tree", "sha256sum --quiet -c yarshift.manifest").status, 0);
  EXPECT_EQ(RunIn(dir + "/tree/sub", "sha256sum --quiet -c yarshift.manifest").status, 0);
  ASSERT_EQ(RunIn(dir + "/tree",
                  "git init -q && git add -A && git -c user.name=t -c user.email=t@t "
                  "commit -qm converted && cd .. && git clone -q tree clone")
                .status,
            0);
  const std::string clone = dir + "/clone";
  // The edit is older than its script: times would call it stale.
  const std::string edited =
      Bytes(clone + "/a.ya3") + "*** FATAL ERROR left to fix\r\n; fixed by hand\r\n";
  WriteFileBytes(clone + "/a.ya3", edited);
  fs::last_write_time(clone + "/a.ya3",
                      fs::last_write_time(clone + "/a.yar") - std::chrono::hours(1));

  Outcome check = RunIn(dir, Batch() + "--check clone");
  EXPECT_EQ(check.status, 2) << check.out << check.err;
  EXPECT_THAT(check.out, HasSubstr("clone/a.yar: kept (edited by hand), 1 marker; --force"));
  EXPECT_THAT(check.out, HasSubstr("clone/sub/b.yar: converted, 0 markers, up to date\n"));
  EXPECT_THAT(check.out, HasSubstr("2 scripts: 1 converted, 1 to check, 1 kept, 0 failed"));
  Outcome plain = RunIn(dir, Batch() + "clone");
  EXPECT_EQ(plain.status, 2) << plain.out << plain.err;
  EXPECT_EQ(Bytes(clone + "/a.ya3"), edited);

  // Other switches change every output: the batch's own is replaced, the
  // edit is kept.
  Outcome neutral = RunIn(dir, Batch() + "--neutral-header clone");
  EXPECT_THAT(neutral.out, HasSubstr("clone/sub/b.yar: converted, 0 markers\n"));
  EXPECT_THAT(neutral.out, HasSubstr("clone/a.yar: kept (edited by hand)"));
  EXPECT_EQ(Bytes(clone + "/a.ya3"), edited);

  // yarshift replaces the edit as it always has, names it, and records its
  // own output, which the batch then knows for one of its own.
  Outcome single = RunIn(clone, Single() + "a.yar /Q");
  EXPECT_EQ(single.status, 2) << single.out;
  EXPECT_THAT(single.out,
              HasSubstr("Output script file was edited by hand, replaced :  " + clone + "/a.ya3"));
  EXPECT_EQ(RunIn(clone, "sha256sum --quiet -c yarshift.manifest").status, 0);
  EXPECT_EQ(RunIn(clone, Single() + "a.yar /Q").status, 0);
  Outcome after = RunIn(dir, Batch() + "--check --neutral-header clone");
  EXPECT_THAT(after.out, HasSubstr("clone/a.yar: converted, 0 markers, would change\n"));

  WriteFileBytes(clone + "/a.ya3", edited);
  Outcome forced = RunIn(dir, Batch() + "--force clone");
  EXPECT_EQ(forced.status, 0) << forced.out;
  EXPECT_NE(Bytes(clone + "/a.ya3"), edited);
  EXPECT_EQ(RunIn(clone, "sha256sum --quiet -c yarshift.manifest").status, 0);
}

// An output that cannot be read may hold an edit: it is not replaced
// without --force. The system refuses to open it, whoever runs the test.
TEST(UserFiles, UnreadableOutputIsNotReplaced) {
  TempFolder temp;
  const std::string dir = temp.path();
  WriteFileBytes(dir + "/a.yar", kScript);
  WriteFileBytes(dir + "/a.ya3", "mine\r\n");
  auto plan = std::make_shared<testing::FaultPlan>();
  plan->refuseOpen = "a.ya3";
  std::unique_ptr<BatchSystem> system = CreateBatchSystem();
  std::istringstream in;
  std::ostringstream out, err;
  const int status = batch::RunBatch(
      {"-d", std::string(YARSHIFT_SOURCE_DIR) + "/data/Yarshift.dat", dir + "/a.yar"},
      [plan] { return testing::CreateFaultHost(plan); }, *system, in, out, err);
  EXPECT_EQ(status, 1);
  EXPECT_THAT(
      err.str(),
      HasSubstr("a.ya3 cannot be read (Permission denied), not replaced (--force replaces it)"));
  EXPECT_EQ(Bytes(dir + "/a.ya3"), "mine\r\n");
}

// On POSIX a backslash is part of a file name: "x\a.ya3" and "a.ya3" are two
// outputs with an entry each, and a switch that changes both replaces both.
TEST(UserFiles, NamesWithBackslashesHaveEntriesOfTheirOwn) {
  TempFolder temp;
  const std::string dir = temp.path();
  WriteFileBytes(dir + "/a.yar", kScript);
  WriteFileBytes(dir + "/x\\a.yar", "Let, y, 2\r\n");
  ASSERT_EQ(RunIn(dir, Batch() + ".").status, 0);
  EXPECT_EQ(RunIn(dir, "sha256sum --quiet -c yarshift.manifest").status, 0);
  Outcome run = RunIn(dir, Batch() + "--neutral-header .");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("2 scripts: 2 converted, 0 to check, 0 kept")) << run.out;
  EXPECT_EQ(RunIn(dir, "sha256sum --quiet -c yarshift.manifest").status, 0);
}

// A folder named two ways in one run ("./tree/a.yar" and "tree") keeps one
// manifest with every output of the run in it: none of them is taken for a
// hand edit by the next run.
TEST(UserFiles, FolderNamedTwoWaysKeepsOneManifest) {
  TempFolder temp;
  const std::string dir = temp.path();
  fs::create_directories(dir + "/tree");
  std::string named;
  for (int i = 0; i < 40; ++i) {
    const std::string script = "tree/s" + std::to_string(i) + ".yar";
    WriteFileBytes(dir + "/" + script, "Let, x, " + std::to_string(i) + "\r\n");
    if (i % 2 == 0) named += "./" + script + " ";
  }
  ASSERT_EQ(RunIn(dir, Batch() + "tree").status, 0);
  for (int i = 0; i < 40; ++i) {
    WriteFileBytes(dir + "/tree/s" + std::to_string(i) + ".yar",
                   "Let, x, " + std::to_string(i) + "\r\nLet, y, 1\r\n");
  }
  ASSERT_EQ(RunIn(dir, Batch() + "-j 8 " + named + "tree").status, 0);
  EXPECT_EQ(RunIn(dir + "/tree", "sha256sum --quiet -c yarshift.manifest").status, 0);
  Outcome again = RunIn(dir, Batch() + "--neutral-header tree");
  EXPECT_THAT(again.out, HasSubstr("40 scripts: 40 converted, 0 to check, 0 kept")) << again.out;
}

// With --output-dir the reference file lives beside its output: written
// there, and read from there by the next run (the one beside the script is
// read only while the output folder has none).
TEST(UserFiles, OutputDirReadsTheReferenceFileBesideTheOutput) {
  TempFolder temp;
  const std::string dir = temp.path();
  fs::create_directories(dir + "/tree");
  WriteFileBytes(dir + "/tree/a.yar", kScript);
  WriteFileBytes(dir + "/tree/a.ini", "[Global]\r\nFromTree\r\n");
  ASSERT_EQ(RunIn(dir, Batch() + "--reference --output-dir out tree").status, 0);
  EXPECT_THAT(Bytes(dir + "/out/a.ya3"), HasSubstr("global $FromTree\r\n"));
  EXPECT_THAT(Bytes(dir + "/out/a.ini"), HasSubstr("FromTree\r\n"));

  WriteFileBytes(dir + "/out/a.ini", "[Global]\r\nFromOut\r\n");
  for (const char* switches : {"--check ", "", "--reference "}) {
    Outcome run = RunIn(dir, Batch() + switches + "--output-dir out tree");
    EXPECT_THAT(run.out, HasSubstr("tree/a.yar: converted, 0 markers")) << switches << run.err;
  }
  EXPECT_THAT(Bytes(dir + "/out/a.ya3"), HasSubstr("global $FromOut\r\n"));
  EXPECT_THAT(Bytes(dir + "/out/a.ya3"), Not(HasSubstr("FromTree")));
  EXPECT_THAT(Bytes(dir + "/out/a.ini"), HasSubstr("FromOut\r\n"));
  EXPECT_EQ(Bytes(dir + "/tree/a.ini"), "[Global]\r\nFromTree\r\n");
}

// Every file below `root`, by relative path, with its bytes.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    files[fs::relative(entry.path(), root).string()] = Bytes(entry.path().string());
  }
  return files;
}

// --diff prints a patch alone on standard output (the report goes to
// standard error) that patch -p0 and git apply -p0 apply: new outputs from
// /dev/null, names with blanks and non-ASCII bytes quoted, CRLF kept, and a
// hand-made last line without its line end replaced. Applied to a copy of
// the tree, it gives the files a real run writes, manifests included.
TEST(UserFiles, DiffIsAPatchThatGivesWhatARunWrites) {
  TempFolder temp;
  const std::string dir = temp.path();
  fs::create_directories(dir + "/tree/sub dir");
  WriteFileBytes(dir + "/tree/a.yar", kScript);
  WriteFileBytes(dir + "/tree/b.yar", kScript);
  WriteFileBytes(dir + "/tree/same.yar", kScript);
  ASSERT_EQ(RunIn(dir, Batch() + "--reference tree").status, 0);
  WriteFileBytes(dir + "/tree/a.yar", "; a clean one\r\nLet, x, 2\r\nSay, %x%\r\nLet, y, 3\r\n");
  WriteFileBytes(dir + "/tree/sub dir/n\xc3\xa9 \"q\".yar", kScript);
  // An output cut short by hand, and the batch told to replace it.
  std::string b = Bytes(dir + "/tree/b.ya3");
  WriteFileBytes(dir + "/tree/b.ya3", b.substr(0, b.size() - 1));

  Outcome diff = RunIn(dir, Batch() + "--reference --force --diff tree");
  WriteFileBytes(dir + "/d.patch", diff.out);
  EXPECT_EQ(diff.status, 1) << diff.err;
  EXPECT_THAT(diff.err, HasSubstr("tree/a.yar: converted, 0 markers, would change\n"));
  EXPECT_THAT(diff.err, HasSubstr("; 3 outputs would change\n"));
  const std::string& patch = diff.out;
  EXPECT_THAT(patch, Not(HasSubstr("converted")));
  EXPECT_THAT(patch, HasSubstr("--- /dev/null\n+++ \"tree/sub dir/n\\303\\251 \\\"q\\\".ya3\"\n"
                               "@@ -0,0 +1,12 @@\n"));
  EXPECT_THAT(patch, HasSubstr("\n-$x = 1\r\n+$x = 2\r\n"));
  EXPECT_THAT(patch, HasSubstr("\n\\ No newline at end of file\n"));
  EXPECT_THAT(patch, HasSubstr("--- tree/a.ini\n"));
  EXPECT_THAT(patch, HasSubstr("--- tree/yarshift.manifest\n"));
  EXPECT_THAT(patch, HasSubstr("--- /dev/null\n+++ \"tree/sub dir/yarshift.manifest\"\n"));

  const std::string tools[] = {"patch -s -p0 < ../d.patch",
                               "git apply -p0 --whitespace=nowarn ../d.patch"};
  for (size_t i = 0; i < 2; ++i) {
    const std::string copy = dir + "/copy" + std::to_string(i);
    fs::create_directories(copy);
    fs::copy(dir + "/tree", copy + "/tree", fs::copy_options::recursive);
    EXPECT_EQ(RunIn(copy, "patch -s -p0 --dry-run < ../d.patch").status, 0);
    Outcome applied = RunIn(copy, tools[i]);
    EXPECT_EQ(applied.status, 0) << tools[i] << applied.out << applied.err;
  }
  ASSERT_EQ(RunIn(dir, Batch() + "--reference --force tree").status, 0);
  const std::map<std::string, std::string> real = Tree(dir + "/tree");
  EXPECT_EQ(real.size(), 14u);
  EXPECT_EQ(Tree(dir + "/copy0/tree"), real);
  EXPECT_EQ(Tree(dir + "/copy1/tree"), real);

  Outcome nothing = RunIn(dir, Batch() + "--reference --diff tree");
  EXPECT_EQ(nothing.status, 0) << nothing.err;
  EXPECT_EQ(nothing.out, "");
}

// A script in Windows-1252 (and a file name that is no UTF-8) reaches the
// JSON report decoded, in every mode: the document is always whole.
TEST(UserFiles, JsonTakesScriptsThatAreNotUtf8) {
  TempFolder temp;
  const std::string dir = temp.path();
  fs::create_directories(dir + "/tree");
  const std::string script = "Let, x, caf\xe9\r\nB\x80gus\xe9, 1\r\n";
  WriteFileBytes(dir + "/tree/caf\xe9.yar", script);
  for (const char* mode : {"--check ", "--diff ", "", "--reference "}) {
    Outcome run = RunIn(dir, Batch() + "--format json " + mode + "tree");
    EXPECT_NE(run.status, 134) << mode;
    nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << mode << run.out << run.err;
    const nlohmann::json& report = document["scripts"][0];
    EXPECT_EQ(report["path"], "tree/caf\u00e9.yar") << mode;
    ASSERT_FALSE(report["messages"].empty()) << mode;
    EXPECT_THAT(report["messages"][0]["text"].get<std::string>(), HasSubstr("B\u20acgus\u00e9"))
        << mode;
    if (*mode == '-' && mode[2] == 'd') {
      EXPECT_THAT(report["diff"].get<std::string>(), HasSubstr("+$x = 'caf\u00e9'\r\n"));
    }
  }
}

// A script whose name holds a line end keeps to one line of the text report
// and of each diagnostic, its name quoted as the diff quotes it; names of
// plain characters, blanks and non-ASCII letters stand as they are.
TEST(UserFiles, TextReportQuotesNamesThatWouldBreakItsLines) {
  TempFolder temp;
  const std::string dir = temp.path();
  fs::create_directories(dir + "/tree");
  WriteFileBytes(dir + "/tree/two\nlines.yar", kScript);
  WriteFileBytes(dir + "/tree/caf\xc3\xa9 au lait.yar", "Bogus, 1\r\n");
  Outcome run = RunIn(dir, Batch() + "tree");
  EXPECT_THAT(run.out, HasSubstr("\n\"tree/two\\nlines.yar\": converted, 0 markers\n"));
  EXPECT_THAT(run.out, HasSubstr("tree/caf\xc3\xa9 au lait.yar: converted with"));
  EXPECT_THAT(run.err, HasSubstr("tree/caf\xc3\xa9 au lait.yar:1: error"));
  EXPECT_THAT(run.out, Not(HasSubstr("two\nlines")));
}

// Text for the JSON report: well-formed UTF-8 passes as it is; every byte of
// anything else is one Windows-1252 character, the undefined ones the
// control characters of the same number.
TEST(UserFiles, DecodeTextReadsWhatIsNotUtf8AsWindows1252) {
  const struct {
    std::string_view bytes, text;
  } cases[] = {
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\u00e9 \u20ac \U0001F600"},
      {"caf\xe9 \x80 \x9f", "caf\u00e9 \u20ac \u0178"},
      {"\x81\x8d\x8f\x90\x9d", "\u0081\u008d\u008f\u0090\u009d"},
      {"\xc0\x80", "\u00c0\u20ac"},                      // overlong NUL
      {"\xed\xa0\x80", "\u00ed\u00a0\u20ac"},            // a surrogate
      {"\xf4\x90\x80\x80", "\u00f4\u0090\u20ac\u20ac"},  // above U+10FFFF
      {"\xe2\x82", "\u00e2\u201a"},                      // cut short at the end
      {"\xe2\x82x", "\u00e2\u201ax"},
      {"\xff\xfe", "\u00ff\u00fe"},
  };
  for (const auto& c : cases) EXPECT_EQ(batch::DecodeText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace yarshift
