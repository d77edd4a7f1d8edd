// The Win32 Host: full paths, path parts, the environment and file removal.
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace yarshift {

namespace {

// `text` in the process's code page; empty when it cannot be converted.
std::string InProcessCodePage(std::wstring_view text) {
  const int size = static_cast<int>(text.size());
  int length = WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

class Win32Host : public Host {
 public:
  // A path the system cannot resolve (an empty one, for instance) is kept
  // as written, so whoever opens it reports it as the user wrote it. The
  // wide call takes paths of any length, where the ANSI one stops at 260
  // characters; the path is read and given back in the process's code page,
  // as the ANSI call would.
  std::string FullPath(std::string_view path) override {
    std::string name(path);
    if (name.empty()) return name;
    std::wstring full = win32::FullWidePath(win32::WidePath(name));
    std::string text = InProcessCodePage(full);
    return text.empty() ? name : text;
  }

  bool SamePath(std::string_view a, std::string_view b) override {
    return SameWindowsPath(FullPath(a), FullPath(b));
  }

  // A one-character buffer holds only the terminating zero, so the call
  // returns 0 both for a missing variable and for an empty value, and the
  // needed size for any other.
  bool EnvironmentHas(std::string_view name) override {
    std::string key(name);
    if (key.empty() || key.find('\0') != std::string::npos) return false;
    char value[1];
    return GetEnvironmentVariableA(key.c_str(), value, 1) > 0;
  }

  bool RemoveFile(const std::string& path) override {
    return DeleteFileW(win32::SystemPath(path).c_str()) != 0;
  }

  FileKind KindOf(const std::string& path) override { return win32::KindOfPath(path); }
  EntryKind EntryKindOf(const std::string& path) override { return win32::EntryKindOfPath(path); }
  FolderListing ListFolder(const std::string& path) override {
    return win32::ListFolderNames(path);
  }
  bool ModificationTime(const std::string& path, FileTime& time) override {
    return win32::FileModificationTime(path, time);
  }
  bool SetModificationTime(const std::string& path, FileTime time) override {
    return win32::SetFileModificationTime(path, time);
  }
  bool CreateFolders(const std::string& path) override { return win32::CreateFolderChain(path); }
  std::unique_ptr<InputFile> OpenInput(const std::string& path, OpenFault& fault) override {
    return win32::OpenInputFile(path, fault);
  }
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, OpenFault& fault) override {
    return win32::CreateOutputFile(path, fault);
  }
  std::unique_ptr<ScriptLock> LockScript(const std::string& path,
                                         const std::function<void()>& onWait) override {
    return win32::LockScriptFile(path, onWait);
  }
  void RemoveTemporaries(const std::string& path) override { win32::RemoveTemporaryFiles(path); }
  std::string LastFailure() override { return win32::LastFailureText(); }
  // MoveFileExW with MOVEFILE_WRITE_THROUGH returns only when the rename is
  // on the disk: nothing is left to make durable.
  bool SyncFolders(const std::vector<std::string>&) override { return true; }
};

}  // namespace

std::unique_ptr<Host> CreateHost() { return std::make_unique<Win32Host>(); }

}  // namespace yarshift
