// What the fuzz targets share: a private work folder for the files a run
// reads and writes, the splitting of one fuzz input into several files, and
// a shell that runs the phase-one child in the same process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_control.h"
#include "model/context.h"
#include "model/host.h"

namespace yarshift::fuzz {

// Parts of one input are separated by this line.
inline constexpr std::string_view kPartSeparator = "\n=====\n";

// Splits `data` at the separator into at most `count` parts; the last part
// takes the rest. Missing parts are empty.
std::vector<std::string> SplitParts(const uint8_t* data, size_t size, size_t count);

// The process's work folder (created on first use, made the current
// directory, so that relative names such as "script.yar" land there).
const std::string& WorkFolder();

// Writes `bytes` to `name` in the work folder.
void WriteWorkFile(const std::string& name, std::string_view bytes);

// Removes every file of the work folder, so each input starts from nothing.
void ClearWorkFolder();

// The system's Host, made once.
Host& FuzzHost();

// Options from the bits of one byte.
void ApplyOptionBits(Options& options, uint8_t bits);

// Run control without a user: no dialog, no message loop, and a phase-one
// child that runs in-process on a fresh Context.
class FuzzShell : public Shell {
 public:
  std::string ExecutablePath() override;
  bool GetVersionText(const std::string& path, std::string& text) override;
  bool AskForScript(std::string& path) override;
  ChildResult RunChildAndWait(const std::string& executable,
                              const std::string& argumentText) override;
  void MessageLoop() override {}

  // What AskForScript answers; empty means cancelled.
  std::string chosenScript;
  int childRuns = 0;
};

}  // namespace yarshift::fuzz
