// The POSIX side of the batch program.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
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

  // The soft limit is often far below the hard one (1,024 against a
  // million): it is raised as far as the batch could use.
  size_t OpenFilesAllowed() override {
    constexpr rlim_t kWanted = 16384;
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < kWanted && limit.rlim_cur < limit.rlim_max) {
      struct rlimit raised = limit;
      raised.rlim_cur = std::min(kWanted, limit.rlim_max);
      if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return static_cast<size_t>(limit.rlim_cur);
  }
};

}  // namespace

std::unique_ptr<BatchSystem> CreateBatchSystem() { return std::make_unique<PosixBatchSystem>(); }

}  // namespace yarshift
