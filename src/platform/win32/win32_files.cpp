// Files on Windows: inputs checked to be disk files before they are read,
// outputs written whole-or-nothing through a temporary file that
// MoveFileExW puts over the target, and the per-script lock.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/win32.h"

namespace yarshift::win32 {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The system's reason for the last refusal on this thread (every Host
// serves one thread).
thread_local DWORD lastError = 0;

}  // namespace

std::string ErrorText(DWORD error) {
  char* text = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = length > 0 && text != nullptr ? std::string(text, length)
                                                     : "system error " + std::to_string(error);
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason;
}

// Read as the ANSI calls read it: in the process's code page, which the
// manifest makes UTF-8.
std::wstring WidePath(const std::string& path) {
  return DecodeLogText(path, LogCodePages{GetACP(), CP_ACP});
}

std::wstring FullWidePath(const std::wstring& wide) {
  DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return std::wstring();
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (length == 0 || length >= full.size()) return std::wstring();
  full.resize(length);
  return full;
}

std::wstring SystemPath(const std::string& path, bool always) {
  std::wstring wide = WidePath(path);
  // Short paths go to the system as they are (relative, with "/"); the
  // \\?\ form, which lifts the 260-character limit, takes only a full path
  // with "\" between its names. The limit is on the full path: a short
  // relative path in a deep current folder is long.
  constexpr size_t kShortEnough = MAX_PATH - 12;  // room for a folder's 8.3 name
  if (wide.empty() || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  std::wstring full = FullWidePath(wide);
  if (full.empty()) return wide;
  if (!always && full.size() < kShortEnough) return wide;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share
  return L"\\\\?\\" + full;
}

namespace {

OpenFault FaultOfError(DWORD error) {
  lastError = error;
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? OpenFault::kMissing
                                                                        : OpenFault::kFailed;
}

// Opens an existing file for reading; a directory, a pipe or a device is
// refused. Named pipes and devices do not block an open as a FIFO does, but
// reading them might.
HANDLE OpenDiskFile(const std::string& path, OpenFault& fault) {
  fault = OpenFault::kNone;
  lastError = 0;
  if (path.empty()) {
    fault = OpenFault::kMissing;
    return INVALID_HANDLE_VALUE;
  }
  DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    fault = OpenFault::kDirectory;
    lastError = ERROR_DIRECTORY;
    return INVALID_HANDLE_VALUE;
  }
  HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    fault = FaultOfError(GetLastError());
    return file;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    fault = OpenFault::kNotRegular;
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

class Win32InputFile : public InputFile {
 public:
  explicit Win32InputFile(HANDLE file) : file_(file) {}
  ~Win32InputFile() override { CloseHandle(file_); }
  size_t Read(char* data, size_t size) override {
    DWORD got = 0;
    DWORD wanted = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    if (!ReadFile(file_, data, wanted, &got, nullptr)) {
      Fail(ErrorText(GetLastError()));
      return 0;
    }
    return got;
  }

 private:
  HANDLE file_;
};

class Win32OutputFile : public OutputFile {
 public:
  Win32OutputFile(std::string target, std::string temporary, HANDLE file)
      : target_(std::move(target)), temporary_(std::move(temporary)), file_(file) {}
  ~Win32OutputFile() override { Drop(); }

  // The writer hands over blocks of its own buffer: they go to the file as
  // they come, in pieces a WriteFile call can take.
  bool Write(const char* data, size_t size) override {
    while (!failed_ && size > 0) {
      DWORD written = 0;
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
      if (!WriteFile(file_, data, chunk, &written, nullptr) || written == 0) failed_ = true;
      data += written;
      size -= written;
    }
    return !failed_;
  }

  // Windows has no way to start a flush without waiting for it: the batch
  // flushes the files of its groups on each of its threads at once.
  bool Flush() override {
    if (file_ == INVALID_HANDLE_VALUE || failed_) return false;
    flushed_ = FlushFileBuffers(file_) != 0;
    if (!flushed_) failed_ = true;
    return flushed_;
  }

  bool Commit(CommitMode mode) override {
    if (file_ == INVALID_HANDLE_VALUE) return false;
    // A file said to be flushed that was not is flushed here all the same.
    bool synced = mode == CommitMode::kUnsynced || (mode == CommitMode::kFlushed && flushed_);
    bool ok = !failed_ && (synced || FlushFileBuffers(file_));
    ok = CloseHandle(file_) && ok;
    file_ = INVALID_HANDLE_VALUE;
    if (ok && MoveFileExW(SystemPath(temporary_).c_str(), SystemPath(target_).c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      committed_ = true;
      return true;
    }
    Drop();
    return false;
  }

 private:
  void Drop() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (!committed_) DeleteFileW(SystemPath(temporary_).c_str());
    committed_ = true;
  }

  std::string target_;
  std::string temporary_;
  HANDLE file_;
  bool failed_ = false;
  bool flushed_ = false;
  bool committed_ = false;
};

class Win32ScriptLock : public ScriptLock {
 public:
  explicit Win32ScriptLock(HANDLE file) : file_(file) {}
  ~Win32ScriptLock() override { CloseHandle(file_); }

 private:
  HANDLE file_;
};

// The lock covers one byte far beyond the end of any script: a Windows lock
// also bars reading, and the first phase reads the script while its parent
// holds the lock.
OVERLAPPED LockPlace() {
  OVERLAPPED place{};
  place.Offset = 0;
  place.OffsetHigh = 0x7FFFFFFF;
  return place;
}

}  // namespace

FileKind KindOfPath(const std::string& path) {
  if (path.empty()) return FileKind::kMissing;
  DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::kMissing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::kDirectory;
  OpenFault fault;
  HANDLE file = OpenDiskFile(path, fault);
  if (file == INVALID_HANDLE_VALUE) {
    return fault == OpenFault::kNotRegular ? FileKind::kOther : FileKind::kRegular;
  }
  CloseHandle(file);
  return FileKind::kRegular;
}

std::unique_ptr<InputFile> OpenInputFile(const std::string& path, OpenFault& fault) {
  HANDLE file = OpenDiskFile(path, fault);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32InputFile>(file);
}

std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path, OpenFault& fault) {
  fault = OpenFault::kNone;
  lastError = 0;
  if (path.empty()) {
    fault = OpenFault::kFailed;
    return nullptr;
  }
  DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
  // A link (a reparse point) is replaced by the move, whatever it points to.
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      fault = OpenFault::kDirectory;
      return nullptr;
    }
    if (KindOfPath(path) == FileKind::kOther) {
      fault = OpenFault::kNotRegular;
      return nullptr;
    }
  }
  // Named by the target, in its folder, and created only when no file of
  // that name is there: whatever fails, no file is left that this run
  // cannot name and remove.
  PathParts parts = SplitWindowsPath(path);
  const std::string folder = parts.drive + parts.directory;
  const std::string name = path.substr(folder.size());
  std::string temporary = folder + TemporaryName(name);
  HANDLE file = CreateFileW(SystemPath(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // Another writer without this script's lock (an output folder shared by
  // two batches) has that name, or a killed run left it: a name of the
  // same form with a number of its own.
  for (DWORD attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 16; ++attempt) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    char number[16];
    wsprintfA(number, ".%08lx", (GetTickCount() * 2654435761u + attempt) & 0xFFFFFFFFu);
    temporary = folder + TemporaryName(name + number);
    file = CreateFileW(SystemPath(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    lastError = GetLastError();
    fault = OpenFault::kFailed;
    return nullptr;
  }
  return std::make_unique<Win32OutputFile>(path, std::move(temporary), file);
}

std::unique_ptr<ScriptLock> LockScriptFile(const std::string& path,
                                           const std::function<void()>& onWait) {
  OpenFault fault;
  HANDLE file = OpenDiskFile(path, fault);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  OVERLAPPED place = LockPlace();
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) {
    if (onWait) onWait();
    place = LockPlace();
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &place)) {
      CloseHandle(file);
      return nullptr;
    }
  }
  return std::make_unique<Win32ScriptLock>(file);
}

void RemoveTemporaryFiles(const std::string& path) {
  PathParts parts = SplitWindowsPath(path);
  for (const char* extension : kScriptOutputExtensions) {
    PathParts output = parts;
    output.base = TemporaryName(parts.base + "." + extension);
    output.extension.clear();
    // A file that a writer still holds open cannot be deleted: it is left.
    DeleteFileW(SystemPath(JoinWindowsPath(output)).c_str());
  }
}

std::string LastFailureText() { return lastError == 0 ? std::string() : ErrorText(lastError); }

}  // namespace yarshift::win32
