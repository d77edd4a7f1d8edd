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

namespace fs = std::filesystem;
using namespace yarshift::windows_test;

namespace {

constexpr DWORD kRunLimit = 120000;

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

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

std::string Escaped(const std::string& line) {
  std::string out;
  for (char c : line) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out;
}

// The first differing line of two texts, both shown.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  size_t line = 1;
  size_t start = 0;
  size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) {
    if (expected[i] == '\n') {
      ++line;
      start = i + 1;
    }
    ++i;
  }
  auto lineOf = [&](const std::string& text) {
    size_t end = text.find('\n', start);
    return Escaped(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
  };
  return "line " + std::to_string(line) + "\n      want: " + lineOf(expected) +
         "\n      got:  " + lineOf(actual);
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

std::string ArgumentText(const fs::path& caseFolder) {
  std::string args;
  ReadFileBytes((caseFolder / "args").string(), args);
  size_t end = args.find_first_of("\r\n");
  if (end != std::string::npos) args.resize(end);
  return args;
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
  for (const fs::directory_entry& entry : fs::directory_iterator(caseFolder)) {
    if (entry.path().filename() == "expected") continue;
    fs::copy(entry.path(), work / entry.path().filename(), fs::copy_options::recursive, error);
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
      size_t at = 0;
      while (at < expected.size()) {
        size_t end = expected.find('\n', at);
        std::string file = expected.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? expected.size() : end + 1;
        if (!file.empty() && file.back() == '\r') file.pop_back();
        if (!file.empty() && HasEntryNamed(work, file)) outcome.Fail(file + " should not exist");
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
    if (actual != expected) outcome.Fail(name + " differs at " + FirstDifference(expected, actual));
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
  if (names.empty()) {
    for (const fs::directory_entry& entry : fs::directory_iterator(cases)) {
      if (entry.is_directory()) names.push_back(entry.path().filename().string());
    }
  }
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
