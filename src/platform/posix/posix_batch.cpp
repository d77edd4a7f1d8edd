// The POSIX side of the batch program.
#include <unistd.h>

#include <string>
#include <vector>

#include "batch/batch_system.h"
#include "platform/platform.h"

namespace yarshift {

namespace {

class PosixBatchSystem : public BatchSystem {
 public:
  std::string ExecutablePath() override {
    std::vector<char> buffer(256);
    while (true) {
      ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
      if (length < 0) return std::string();
      if (static_cast<size_t>(length) < buffer.size()) {
        return std::string(buffer.data(), static_cast<size_t>(length));
      }
      buffer.resize(buffer.size() * 2);
    }
  }

  std::vector<std::string> DefinitionsPlaces(const std::string& besideProgram) override {
    return yarshift::DefinitionsPlaces(besideProgram);
  }

  bool StandardErrorIsTerminal() override { return ::isatty(STDERR_FILENO) == 1; }
};

}  // namespace

std::unique_ptr<BatchSystem> CreateBatchSystem() { return std::make_unique<PosixBatchSystem>(); }

}  // namespace yarshift
