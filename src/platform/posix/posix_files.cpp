// Files on POSIX systems: inputs opened without blocking on what is no
// regular file, outputs written whole-or-nothing through a temporary file
// renamed over the target, and the per-script lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/posix/posix.h"

namespace yarshift::posix {

namespace {

OpenFault FaultOf(int error) {
  return error == ENOENT || error == ENOTDIR ? OpenFault::kMissing : OpenFault::kFailed;
}

OpenFault FaultOfMode(mode_t mode) {
  return S_ISDIR(mode) ? OpenFault::kDirectory : OpenFault::kNotRegular;
}

// Opens a regular file for reading. O_NONBLOCK makes the open of a FIFO
// return at once instead of waiting for a writer; the file is checked before
// anything is read from it.
int OpenRegular(const std::string& path, OpenFault& fault) {
  fault = OpenFault::kNone;
  if (path.empty()) {
    fault = OpenFault::kMissing;
    return -1;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  struct stat info;
  if (fd < 0) {
    fault = FaultOf(errno);
    // A socket cannot be opened at all; it is still no regular file.
    if (fault == OpenFault::kFailed && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      fault = FaultOfMode(info.st_mode);
    }
    return -1;
  }
  bool known = ::fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    fault = known ? FaultOfMode(info.st_mode) : OpenFault::kFailed;
    ::close(fd);
    return -1;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override { ::close(fd_); }
  size_t Read(char* data, size_t size) override {
    while (true) {
      ssize_t got = ::read(fd_, data, size);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) return 0;
    }
  }

 private:
  int fd_;
};

class PosixOutputFile : public OutputFile {
 public:
  PosixOutputFile(std::string target, std::string temporary, std::FILE* file)
      : target_(std::move(target)), temporary_(std::move(temporary)), file_(file) {}
  ~PosixOutputFile() override { Drop(); }

  bool Write(const char* data, size_t size) override {
    if (failed_) return false;
    if (std::fwrite(data, 1, size, file_) != size) failed_ = true;
    return !failed_;
  }

  bool Commit() override {
    if (!file_) return false;
    bool ok = !failed_ && std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && ::rename(temporary_.c_str(), target_.c_str()) == 0) {
      committed_ = true;
      return true;
    }
    Drop();
    return false;
  }

 private:
  void Drop() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!committed_) ::unlink(temporary_.c_str());
    committed_ = true;
  }

  std::string target_;
  std::string temporary_;
  std::FILE* file_;
  bool failed_ = false;
  bool committed_ = false;
};

class PosixScriptLock : public ScriptLock {
 public:
  explicit PosixScriptLock(int fd) : fd_(fd) {}
  ~PosixScriptLock() override { ::close(fd_); }

 private:
  int fd_;
};

// The mode a new file gets, as if created with 0666 through the umask.
mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

FileKind KindOfPath(const std::string& path) {
  struct stat info;
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return FileKind::kMissing;
  if (S_ISREG(info.st_mode)) return FileKind::kRegular;
  if (S_ISDIR(info.st_mode)) return FileKind::kDirectory;
  return FileKind::kOther;
}

std::unique_ptr<InputFile> OpenInputFile(const std::string& path, OpenFault& fault) {
  int fd = OpenRegular(path, fault);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixInputFile>(fd);
}

std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path, OpenFault& fault) {
  fault = OpenFault::kNone;
  if (path.empty() || path.back() == '/') {
    fault = OpenFault::kFailed;
    return nullptr;
  }
  // The name itself is looked at, not what a link there points to: a link
  // is replaced by the rename, whatever it points to.
  struct stat info;
  mode_t mode = NewFileMode();
  if (::lstat(path.c_str(), &info) == 0) {
    if (S_ISREG(info.st_mode)) {
      mode = info.st_mode & 07777;
    } else if (!S_ISLNK(info.st_mode)) {
      fault = FaultOfMode(info.st_mode);
      return nullptr;
    }
  } else if (errno != ENOENT) {
    fault = FaultOf(errno);
    return nullptr;
  }
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string pattern = folder + "." + name + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) {
    fault = OpenFault::kFailed;
    return nullptr;
  }
  std::string temporary(buffer.data());
  ::fchmod(fd, mode);
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    ::close(fd);
    ::unlink(temporary.c_str());
    fault = OpenFault::kFailed;
    return nullptr;
  }
  return std::make_unique<PosixOutputFile>(path, std::move(temporary), file);
}

std::unique_ptr<ScriptLock> LockScriptFile(const std::string& path,
                                           const std::function<void()>& onWait) {
  OpenFault fault;
  int fd = OpenRegular(path, fault);
  if (fd < 0) return nullptr;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK && onWait) onWait();
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd);
        return nullptr;
      }
    }
  }
  return std::make_unique<PosixScriptLock>(fd);
}

}  // namespace yarshift::posix
