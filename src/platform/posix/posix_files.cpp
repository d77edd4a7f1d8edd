// Files on POSIX systems: inputs opened without blocking on what is no
// regular file, outputs written whole-or-nothing through a temporary file
// renamed over the target, and the per-script lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/posix/posix.h"

namespace yarshift::posix {

namespace {

// The system's reason for the last refusal on this thread (every Host
// serves one thread).
thread_local int lastError = 0;

OpenFault FaultOf(int error) {
  lastError = error;
  return error == ENOENT || error == ENOTDIR ? OpenFault::kMissing : OpenFault::kFailed;
}

OpenFault FaultOfMode(mode_t mode) {
  lastError = S_ISDIR(mode) ? EISDIR : 0;
  return S_ISDIR(mode) ? OpenFault::kDirectory : OpenFault::kNotRegular;
}

// Opens a regular file for reading. O_NONBLOCK makes the open of a FIFO
// return at once instead of waiting for a writer; the file is checked before
// anything is read from it.
int OpenRegular(const std::string& path, OpenFault& fault) {
  fault = OpenFault::kNone;
  lastError = 0;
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
    fault = known ? FaultOfMode(info.st_mode) : FaultOf(errno);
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
      if (errno != EINTR) {
        Fail(std::error_code(errno, std::generic_category()).message());
        return 0;
      }
    }
  }

 private:
  int fd_;
};

// The writer hands over blocks of its own buffer: they go to the file as
// they come.
class PosixOutputFile : public OutputFile {
 public:
  PosixOutputFile(std::string target, std::string temporary, int fd)
      : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}
  ~PosixOutputFile() override { Drop(); }

  bool Write(const char* data, size_t size) override {
    while (!failed_ && size > 0) {
      ssize_t written = ::write(fd_, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        failed_ = true;
        break;
      }
      data += written;
      size -= static_cast<size_t>(written);
      written_ += static_cast<uint64_t>(written);
    }
    StartWriteback();
    return !failed_;
  }

  // The rest of the file, from where the writing not yet started begins to
  // its end, goes to the disk now.
  bool StartFlush() override {
    if (fd_ < 0 || failed_) return false;
    ::sync_file_range(fd_, static_cast<off_t>(writebackFrom_), 0, SYNC_FILE_RANGE_WRITE);
    writebackFrom_ = written_;
    return true;
  }

  // The data and the size and blocks that read it back; the file's times
  // need not be on the disk, so fdatasync suffices.
  bool Flush() override {
    if (fd_ < 0 || failed_) return false;
    return Flushed(::fdatasync(fd_) == 0);
  }

  // What the flush of a group (FlushOutputGroup) needs of the file.
  int fd() const { return failed_ ? -1 : fd_; }
  bool Flushed(bool ok) {
    flushed_ = ok;
    if (!ok) failed_ = true;
    return ok;
  }

  bool Commit(CommitMode mode) override {
    if (fd_ < 0) return false;
    // A file said to be flushed that was not is flushed here all the same.
    bool synced = mode == CommitMode::kUnsynced || (mode == CommitMode::kFlushed && flushed_);
    bool ok = !failed_ && (synced || ::fsync(fd_) == 0);
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (ok && ::rename(temporary_.c_str(), target_.c_str()) == 0) {
      committed_ = true;
      return true;
    }
    Drop();
    return false;
  }

 private:
  // The sync before the rename would wait for the whole file: the system is
  // asked to start writing each few megabytes as soon as they are written
  // (without waiting for it here), so the sync waits only for the rest.
  void StartWriteback() {
    constexpr uint64_t kWritebackStep = 4 << 20;
    if (failed_ || written_ - writebackFrom_ < kWritebackStep) return;
    ::sync_file_range(fd_, static_cast<off_t>(writebackFrom_),
                      static_cast<off_t>(written_ - writebackFrom_), SYNC_FILE_RANGE_WRITE);
    writebackFrom_ = written_;
  }

  void Drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!committed_) ::unlink(temporary_.c_str());
    committed_ = true;
  }

  std::string target_;
  std::string temporary_;
  int fd_;
  bool failed_ = false;
  bool flushed_ = false;
  bool committed_ = false;
  uint64_t written_ = 0;        // bytes written to the file
  uint64_t writebackFrom_ = 0;  // where the writing not yet started begins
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
  lastError = 0;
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
  std::string temporary = folder + TemporaryName(name);
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) {
    // Another run writes into this folder without this script's lock (an
    // output folder shared by two batches), or a killed run left it: a
    // name of its own, of the same form.
    std::string pattern = folder + TemporaryStem(name) + ".XXXXXX" + std::string(kTemporarySuffix);
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    fd = ::mkostemps(buffer.data(), static_cast<int>(kTemporarySuffix.size()), O_CLOEXEC);
    if (fd >= 0) temporary = buffer.data();
  }
  if (fd < 0) {
    FaultOf(errno);
    fault = OpenFault::kFailed;
    return nullptr;
  }
  ::fchmod(fd, mode);
  return std::make_unique<PosixOutputFile>(path, std::move(temporary), fd);
}

// Each fdatasync of a file whose blocks another one's journal commit
// already carried still waits for a flush of the disk's cache of its own;
// syncfs writes and waits for every file of the file system once, with one
// journal commit and one cache flush, and reports any write error since
// the file was opened. Files not of this backend are flushed one by one.
bool FlushOutputGroup(const std::vector<OutputFile*>& group) {
  std::vector<PosixOutputFile*> files;
  for (OutputFile* file : group) {
    auto* own = dynamic_cast<PosixOutputFile*>(file);
    if (!own) return group.empty() || FileServices().FlushOutputs(group);
    files.push_back(own);
  }
  bool ok = true;
  std::vector<dev_t> devices;
  for (PosixOutputFile* file : files) {
    struct stat info;
    if (!file->StartFlush() || ::fstat(file->fd(), &info) != 0) {
      ok = false;
      continue;
    }
    if (std::find(devices.begin(), devices.end(), info.st_dev) != devices.end()) continue;
    devices.push_back(info.st_dev);
    ok = ::syncfs(file->fd()) == 0 && ok;
  }
  for (PosixOutputFile* file : files) file->Flushed(ok);
  return ok;
}

// The renames are in the file system's journal: one syncfs of each file
// system commits them all, where an fsync of each folder would commit it
// once a folder.
bool SyncFolderNames(const std::vector<std::string>& folders) {
  bool ok = true;
  std::vector<dev_t> devices;
  for (const std::string& folder : folders) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0) {
      ok = false;
    } else if (std::find(devices.begin(), devices.end(), info.st_dev) == devices.end()) {
      devices.push_back(info.st_dev);
      ok = ::syncfs(fd) == 0 && ok;
    }
    if (fd >= 0) ::close(fd);
  }
  return ok;
}

namespace {

struct Locked {
  int fd;
  dev_t device;
  ino_t inode;
};

// The script itself and every other regular file of its folder whose name
// is its base name with the extension "yar" in another case: they all
// write the same outputs. Each file once, in the order of the files
// (device, inode), so that runs that lock overlapping sets never wait for
// each other in a circle.
std::vector<Locked> OpenLockSet(const std::string& path) {
  std::vector<Locked> set;
  OpenFault fault;
  auto add = [&set](int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0) {
      ::close(fd);
      return;
    }
    for (const Locked& held : set) {
      if (held.device == info.st_dev && held.inode == info.st_ino) {
        ::close(fd);
        return;
      }
    }
    set.push_back({fd, info.st_dev, info.st_ino});
  };
  int fd = OpenRegular(path, fault);
  if (fd < 0) return set;
  add(fd);
  size_t slash = path.rfind('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  std::string stem =
      path.substr(0, dot == std::string::npos || dot < nameStart ? path.size() : dot);
  for (int variant = 0; variant < 8; ++variant) {
    std::string sibling = stem + "." + (variant & 1 ? "Y" : "y") + (variant & 2 ? "A" : "a") +
                          (variant & 4 ? "R" : "r");
    if (sibling == path) continue;
    int other = OpenRegular(sibling, fault);
    if (other >= 0) add(other);
  }
  std::sort(set.begin(), set.end(), [](const Locked& a, const Locked& b) {
    return a.device != b.device ? a.device < b.device : a.inode < b.inode;
  });
  return set;
}

class PosixScriptLock : public ScriptLock {
 public:
  explicit PosixScriptLock(std::vector<Locked> set) : set_(std::move(set)) {}
  ~PosixScriptLock() override {
    for (const Locked& held : set_) ::close(held.fd);
  }

 private:
  std::vector<Locked> set_;
};

}  // namespace

std::unique_ptr<ScriptLock> LockScriptFile(const std::string& path,
                                           const std::function<void()>& onWait) {
  std::vector<Locked> set = OpenLockSet(path);
  if (set.empty()) return nullptr;
  auto lock = std::make_unique<PosixScriptLock>(set);
  bool told = false;
  for (const Locked& held : set) {
    if (::flock(held.fd, LOCK_EX | LOCK_NB) == 0) continue;
    if (errno == EWOULDBLOCK && onWait && !told) onWait();
    told = true;
    while (::flock(held.fd, LOCK_EX) != 0) {
      if (errno != EINTR) return nullptr;
    }
  }
  return lock;
}

void RemoveTemporaryFiles(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  std::string base = path.substr(
      nameStart, (dot == std::string::npos || dot < nameStart ? path.size() : dot) - nameStart);
  std::string folder = path.substr(0, nameStart);
  for (const char* extension : kScriptOutputExtensions) {
    std::string temporary = folder + TemporaryName(base + "." + extension);
    struct stat info;
    if (::lstat(temporary.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      ::unlink(temporary.c_str());
    }
  }
}

std::string LastFailureText() {
  return lastError == 0 ? std::string()
                        : std::error_code(lastError, std::generic_category()).message();
}

}  // namespace yarshift::posix
