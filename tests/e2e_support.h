// Helpers shared by the tests: a Host that follows POSIX path rules, a
// temporary work folder, and whole-file reading and writing.
#pragma once

#include <string>
#include <string_view>

#include "platform/host.h"

namespace yarshift::testing {

// POSIX paths ("/" separators, no drive) resolved against the current
// directory, the real process environment and real file removal.
class PathRulesHost : public Host {
 public:
  std::string FullPath(std::string_view path) override;
  PathParts SplitPath(std::string_view path) override;
  std::string JoinPath(const PathParts& parts) override;
  bool SamePath(std::string_view a, std::string_view b) override;
  bool EnvironmentHas(std::string_view name) override;
  bool RemoveFile(const std::string& path) override;
};

// A fresh folder under the system's temporary directory, removed with its
// contents when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The bytes of a file; false when it cannot be read.
bool ReadFileBytes(const std::string& path, std::string& bytes);
bool WriteFileBytes(const std::string& path, std::string_view bytes);

}  // namespace yarshift::testing
