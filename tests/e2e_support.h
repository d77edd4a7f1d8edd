// Helpers shared by the tests: the program run in-process, a temporary
// work folder, and whole-file reading and writing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/run_control.h"
#include "model/host.h"
#include "support/forwarding_host.h"

namespace yarshift::testing {

// The program as the tests run it: version 1.0.5.0, no prompt, no message
// loop, and the phase-one child run in-process on a fresh Context with the
// child's argument text, which is kept in childTexts and whose log is
// collected in childLog. A child that would start a child of its own is
// refused (not started): it would never end.
class InProcessShell : public Shell {
 public:
  InProcessShell(Host& host, std::string folder) : host_(host), folder_(std::move(folder)) {}
  std::string ExecutablePath() override { return folder_ + "/Yarshift"; }
  bool GetVersionText(const std::string&, std::string& text) override {
    text = "1.0.5.0";
    return true;
  }
  bool AskForScript(std::string&) override { return false; }
  ChildResult RunChildAndWait(const std::string&, const std::string& argumentText) override;
  void MessageLoop() override {}

  std::vector<std::string> childTexts;
  std::string childLog;

 private:
  Host& host_;
  std::string folder_;
  bool inChild_ = false;
};

// A fresh folder under the system's temporary directory, removed with its
// contents when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The bytes of a file; false when it cannot be read.
bool ReadFileBytes(const std::string& path, std::string& bytes);
bool WriteFileBytes(const std::string& path, std::string_view bytes);

// A whole file read as the program reads its files (text-mode rules);
// false when it cannot be opened.
bool ReadTextFile(const std::string& path, std::string& out);

// `text` in single quotes for the shell.
std::string ShellQuote(const std::string& text);

struct ShellOutcome {
  int status = -1;  // the exit status; -1 when the command did not exit
  std::string out, err;
};

// Runs `command` through the shell in `folder`, its standard output and
// error collected.
ShellOutcome RunShell(const std::string& folder, const std::string& command);

}  // namespace yarshift::testing
