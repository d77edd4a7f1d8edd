// The POSIX Host: paths, the environment and file removal.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <vector>

#include "model/paths.h"
#include "platform/platform.h"
#include "platform/posix/posix.h"
#include "text/case_fold.h"

extern char** environ;

namespace yarshift {

namespace {

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

class PosixHost : public Host {
 public:
  // Resolved by the names alone, as the path reads: "." and ".." are taken
  // out and no link is followed, and the file need not exist.
  std::string FullPath(std::string_view path) override {
    std::string absolute;
    if (path.empty() || path[0] != '/') {
      absolute = CurrentDirectory();
      absolute += '/';
    }
    absolute.append(path);
    return NormalizePosixPath(absolute, !path.empty() && path.back() == '/');
  }

  bool SamePath(std::string_view a, std::string_view b) override {
    struct stat first, second;
    std::string pathA(a), pathB(b);
    if (::stat(pathA.c_str(), &first) == 0 && ::stat(pathB.c_str(), &second) == 0) {
      return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    return FullPath(a) == FullPath(b);
  }

  // Names compare without regard to ASCII case, as they do where the
  // converted scripts run, so a conversion gives the same result here. The
  // environment is read once, at the first question: a conversion asks for
  // every variable of the script.
  bool EnvironmentHas(std::string_view name) override {
    if (name.empty()) return false;
    if (!environmentRead_) ReadEnvironment();
    lowered_.assign(name);
    for (char& c : lowered_) c = LowerAscii(c);
    return environment_.count(lowered_) != 0;
  }

  bool RemoveFile(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

  FileKind KindOf(const std::string& path) override { return posix::KindOfPath(path); }
  EntryKind EntryKindOf(const std::string& path) override { return posix::EntryKindOfPath(path); }
  FolderListing ListFolder(const std::string& path) override {
    return posix::ListFolderNames(path);
  }
  bool ModificationTime(const std::string& path, FileTime& time) override {
    return posix::FileModificationTime(path, time);
  }
  bool SetModificationTime(const std::string& path, FileTime time) override {
    return posix::SetFileModificationTime(path, time);
  }
  bool CreateFolders(const std::string& path) override { return posix::CreateFolderChain(path); }
  std::unique_ptr<InputFile> OpenInput(const std::string& path, OpenFault& fault) override {
    return posix::OpenInputFile(path, fault);
  }
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, OpenFault& fault) override {
    return posix::CreateOutputFile(path, fault);
  }
  std::unique_ptr<ScriptLock> LockScript(const std::string& path,
                                         const std::function<void()>& onWait) override {
    return posix::LockScriptFile(path, onWait);
  }
  void RemoveTemporaries(const std::string& path) override { posix::RemoveTemporaryFiles(path); }
  std::string LastFailure() override { return posix::LastFailureText(); }
  bool FlushOutputs(const std::vector<OutputFile*>& group) override {
    return posix::FlushOutputGroup(group);
  }
  bool SyncFolders(const std::vector<std::string>& folders) override {
    return posix::SyncFolderNames(folders);
  }

 private:
  // The lower-cased names of the variables with a non-empty value.
  void ReadEnvironment() {
    environmentRead_ = true;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
      std::string_view variable(*entry);
      size_t equals = variable.find('=');
      if (equals == 0 || equals == std::string_view::npos || equals + 1 >= variable.size()) {
        continue;
      }
      environment_.insert(LowerAscii(variable.substr(0, equals)));
    }
  }

  bool environmentRead_ = false;
  std::unordered_set<std::string> environment_;
  std::string lowered_;
};

}  // namespace

std::unique_ptr<Host> CreateHost() { return std::make_unique<PosixHost>(); }

}  // namespace yarshift
