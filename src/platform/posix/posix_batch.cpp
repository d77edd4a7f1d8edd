// The POSIX side of the batch program.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "batch/batch_system.h"
#include "platform/platform.h"

namespace yarshift {

namespace {

std::atomic<unsigned> temporaryCounter{0};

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

  bool WriteWholeFile(const std::string& path, std::string_view bytes,
                      std::string& error) override {
    // A name of its own in the same folder, so the rename cannot cross file
    // systems and no other writer picks the same one.
    std::string temporary =
        path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(temporaryCounter++);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = std::strerror(errno);
      return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    bool written = done == bytes.size() && ::fsync(fd) == 0;
    if (!written) error = std::strerror(errno);
    if (::close(fd) != 0 && written) {
      written = false;
      error = std::strerror(errno);
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
      written = false;
      error = std::strerror(errno);
    }
    if (!written) ::unlink(temporary.c_str());
    return written;
  }
};

}  // namespace

std::unique_ptr<BatchSystem> CreateBatchSystem() { return std::make_unique<PosixBatchSystem>(); }

}  // namespace yarshift
