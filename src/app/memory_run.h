// One conversion request run inside the calling process, with every file it
// writes kept in memory: the batch program converts many scripts this way,
// each in contexts of its own, and decides itself what reaches the disk.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/context.h"
#include "model/memory_host.h"

namespace yarshift {

struct MemoryConversion {
  int status = 1;      // 0 when the final phase ran to its end
  std::string output;  // the version-3 script, bytes as its file holds them
  bool referenceWritten = false;
  std::string reference;  // the ".ini" file, when the final phase wrote one
  int32_t lines = 0;      // script lines read by the final phase
  // The final phase's output holds a marker line, or it logged an error or
  // a warning: what the single-script program exits 2 for.
  bool needsChecking = false;
  // With Options::mapSourceLines: where each source line's output begins
  // in `output` (ConversionState::outputLineOfSource).
  std::vector<int32_t> outputLineOfSource;
};

// Called on each fresh context before it converts, with `finalPhase` false
// for the first phase of a two-phase request: sets the version text, the
// definitions path and, where wanted, a log sink.
using PrepareContext = std::function<void(Context& ctx, bool finalPhase)>;

// Converts `scriptPath` as the program does for two phases (both
// phases: the first writes its reference file into memory, the second reads
// it from there) or a single phase. Reference files of the script and of its
// includes are read from disk as they are, or from `frozen` where it holds
// them; nothing is written to or deleted from the disk. The log of the final
// phase is left in `finalLog`. Every context reads `definitions`, which may
// be shared with conversions on other threads.
MemoryConversion ConvertInMemory(Host& host, const Definitions& definitions, const Options& options,
                                 const std::string& scriptPath, const PrepareContext& prepare,
                                 MessageLog& finalLog, const FrozenFiles* frozen = nullptr);

}  // namespace yarshift
