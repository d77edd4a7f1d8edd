// The POSIX Host: paths, the environment and file removal.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "model/paths.h"
#include "platform/platform.h"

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

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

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

  PathParts SplitPath(std::string_view path) override { return SplitPosixPath(path); }

  std::string JoinPath(const PathParts& parts) override { return JoinPosixPath(parts); }

  bool SamePath(std::string_view a, std::string_view b) override {
    struct stat first, second;
    std::string pathA(a), pathB(b);
    if (::stat(pathA.c_str(), &first) == 0 && ::stat(pathB.c_str(), &second) == 0) {
      return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    return FullPath(a) == FullPath(b);
  }

  // Names compare without regard to ASCII case, as they do where the
  // converted scripts run, so a conversion gives the same result here.
  bool EnvironmentHas(std::string_view name) override {
    if (name.empty()) return false;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
      std::string_view variable(*entry);
      size_t equals = variable.find('=');
      if (equals != name.size() || equals + 1 >= variable.size()) continue;
      bool same = true;
      for (size_t i = 0; i < equals && same; ++i) same = Lower(variable[i]) == Lower(name[i]);
      if (same) return true;
    }
    return false;
  }

  bool RemoveFile(const std::string& path) override { return ::unlink(path.c_str()) == 0; }
};

}  // namespace

std::unique_ptr<Host> CreateHost() { return std::make_unique<PosixHost>(); }

}  // namespace yarshift
