// Runs the end-to-end cases against Yarshift.exe as a user would: every
// case folder of tests/e2e (without expected/) is copied to a fresh work
// folder together with the program, the program is started there with the
// one line of `args`, its log is read from its window once the conversion is
// over, and the program is ended with Enter.
//
// Usage: yarshift_e2e <Yarshift.exe> <cases folder> <work root> [case...]
//
// Every file of expected/ is compared byte for byte with the file of that
// name in the work folder, except:
//   log        the log control's text, with the work folder written as
//              $WORK and the "\" separators of the paths under it as "/";
//              a run that ends by itself (/Q) shows no log, so this is then
//              not compared;
//   child_log  the phase-one child's window closes as it ends, so this is
//              not compared here;
//   absent     one file name a line, each of which must not exist (with
//              exactly that name);
//   status     the exit status of the program as a decimal number; a case
//              without it must exit 0.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver.h"
#include "e2e_case.h"

namespace fs = std::filesystem;
using namespace yarshift::windows_test;
using namespace yarshift::e2e;

namespace {

constexpr DWORD kRunLimit = 120000;

// The work folder as "$WORK" and the separators of the path that follows it
// as "/", so that the log reads as the Linux build writes it.
std::string Placeholders(std::string text, const std::string& work) {
  std::string folded = work;
  if (!folded.empty() && folded.back() == '\\') folded.pop_back();
  text = ReplaceAll(std::move(text), folded, "$WORK");
  for (size_t at = text.find("$WORK"); at != std::string::npos; at = text.find("$WORK", at + 1)) {
    for (size_t i = at + 5;
         i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n';
         ++i) {
      if (text[i] == '\\') text[i] = '/';
    }
  }
  return text;
}

// Names are compared exactly: on a file system that ignores case, a file
// that merely differs in case from an absent one is another file of the case
// (script.YA3 beside an absent script.ya3), and its content is compared on
// its own.
bool HasEntryNamed(const fs::path& folder, const std::string& name) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().filename().string() == name) return true;
  }
  return false;
}

struct Outcome {
  bool passed = true;
  std::vector<std::string> notes;
  void Fail(const std::string& why) {
    passed = false;
    notes.push_back(why);
  }
};

Outcome RunCase(const std::string& program, const fs::path& caseFolder, const fs::path& work) {
  Outcome outcome;
  std::error_code error;
  fs::remove_all(work, error);
  fs::create_directories(work, error);
  if (!CopyCase(caseFolder, work)) {
    outcome.Fail("cannot copy the case");
    return outcome;
  }
  // The program beside the case's files, so that its default definitions
  // file is the case's own, as in the in-process suite.
  const fs::path copy = work / "Yarshift.exe";
  fs::copy_file(program, copy, fs::copy_options::overwrite_existing, error);
  if (error) {
    outcome.Fail("cannot copy the program: " + error.message());
    return outcome;
  }
  const std::string workPath = fs::absolute(work).string();

  Started started = Start(copy.string(), ArgumentText(caseFolder), workPath);
  if (!started.ok) {
    outcome.Fail("cannot start the program");
    return outcome;
  }
  std::string log;
  bool logShown = false;
  HWND window = FindMainWindow(started.process.dwProcessId, started.process.hProcess, kRunLimit);
  if (window != nullptr && WaitUntilTakingInput(window, kRunLimit)) {
    // Read until two readings agree, in case the program took a message
    // before its loop started.
    std::string previous;
    for (int i = 0; i < 20 && ReadLog(window, log); ++i) {
      if (i > 0 && log == previous) break;
      previous = log;
      Sleep(150);
      WaitUntilTakingInput(window, kRunLimit);
    }
    logShown = true;
    PressKey(window, VK_RETURN);
  }
  DWORD code = 0;
  if (!WaitForExit(started, kRunLimit, code)) {
    outcome.Fail("the program did not end");
    return outcome;
  }
  Stop(started);

  const fs::path expectedFolder = caseFolder / "expected";
  if (!fs::is_directory(expectedFolder)) {
    outcome.Fail("case has no expected folder");
    return outcome;
  }
  if (!fs::exists(expectedFolder / "status") && code != 0) {
    outcome.Fail("exit status " + std::to_string(code) + ", want 0");
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(expectedFolder)) {
    const std::string name = entry.path().filename().string();
    std::string expected;
    if (!ReadFileBytes(entry.path().string(), expected)) {
      outcome.Fail("cannot read expected/" + name);
      continue;
    }
    if (name == "status") {
      const std::string actual = std::to_string(code) + "\n";
      if (actual != expected) {
        outcome.Fail("exit status " + std::to_string(code) + ", want " + expected.substr(0, 1));
      }
      continue;
    }
    if (name == "absent") {
      for (const std::string& file : AbsentNames(expected)) {
        if (HasEntryNamed(work, file)) outcome.Fail(file + " should not exist");
      }
      continue;
    }
    if (name == "child_log") {
      outcome.notes.push_back("child_log not compared (the child's window closes)");
      continue;
    }
    std::string actual;
    if (name == "log") {
      if (!logShown) {
        outcome.notes.push_back("log not compared (the program ended without showing it)");
        continue;
      }
      actual = Placeholders(log, workPath);
    } else if (!ReadFileBytes((work / name).string(), actual)) {
      outcome.Fail(name + " was not written");
      continue;
    }
    if (actual != expected) outcome.Fail(name + " differs\n" + FirstDifference(expected, actual));
  }
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: yarshift_e2e <Yarshift.exe> <cases folder> <work root> [case...]\n");
    return 2;
  }
  const std::string program = fs::absolute(argv[1]).string();
  const fs::path cases = argv[2];
  const fs::path workRoot = argv[3];
  std::vector<std::string> names;
  for (int i = 4; i < argc; ++i) names.push_back(argv[i]);
  if (names.empty()) names = CaseNames(cases);
  std::sort(names.begin(), names.end());

  int passed = 0;
  int failed = 0;
  for (const std::string& name : names) {
    Outcome outcome = RunCase(program, cases / name, workRoot / name);
    std::printf("%s %s\n", outcome.passed ? "PASS" : "FAIL", name.c_str());
    for (const std::string& note : outcome.notes) std::printf("    %s\n", note.c_str());
    std::fflush(stdout);
    (outcome.passed ? passed : failed)++;
  }
  std::printf("windows e2e: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
