// Converting scripts with the built program, as a process, and telling the
// outcomes apart: what yarshift-flow measures and the flow tests check.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/check.h"

namespace yarshift::flow {

// A whole file as bytes ("" when it cannot be read), and a file written
// with `text`.
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& text);

// Runs `program` with `arguments`, its output discarded, in a process group
// of its own, so that a conversion that hangs is ended with its phase-one
// child after 30 seconds. Gives the exit status, or -1 for a signal, a
// time-out or a program that cannot start.
int RunConverter(const std::string& program, const std::vector<std::string>& arguments);

struct ConversionResult {
  Outcome outcome = Outcome::kFailed;
  int status = -1;
  int helpers = 0;
  bool equivalent = false;
  std::string difference;
};

// Converts `script` with `program` and `switches` (the output lands beside
// it) and runs the script and its output side by side with answers from `seed`.
ConversionResult ConvertAndCheck(const std::string& program, const std::filesystem::path& script,
                                 const std::vector<std::string>& switches, uint64_t seed);

// The same for many scripts on `threads` threads; result i is script i's,
// checked with answers from seed + i.
std::vector<ConversionResult> ConvertAndCheckAll(const std::string& program,
                                                 const std::vector<std::filesystem::path>& scripts,
                                                 const std::vector<std::string>& switches,
                                                 uint64_t seed, int threads);

}  // namespace yarshift::flow
