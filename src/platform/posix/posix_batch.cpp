// The POSIX side of the batch program.
#include <unistd.h>

#include <string>
#include <vector>

#include "batch/batch_system.h"
#include "platform/platform.h"
#include "platform/posix/posix.h"

namespace yarshift {

namespace {

class PosixBatchSystem : public BatchSystem {
 public:
  std::string ExecutablePath() override { return posix::RunningExecutablePath(); }

  std::vector<std::string> DefinitionsPlaces(const std::string& besideProgram) override {
    return yarshift::DefinitionsPlaces(besideProgram);
  }

  bool StandardErrorIsTerminal() override { return ::isatty(STDERR_FILENO) == 1; }
};

}  // namespace

std::unique_ptr<BatchSystem> CreateBatchSystem() { return std::make_unique<PosixBatchSystem>(); }

}  // namespace yarshift
