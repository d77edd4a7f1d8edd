// The operating-system services the conversion needs, behind one interface:
// the POSIX and Win32 backends implement it, tests may fake it. The core
// library calls nothing of the system but through this (its files through
// the FileServices it extends). How a path text is cut into parts asks
// nothing of the system: those rules are plain functions, below.
#pragma once

#include <string>
#include <string_view>

#include "text/files.h"

namespace yarshift {

struct PathParts {
  std::string drive;      // "C:" on Windows, empty elsewhere
  std::string directory;  // with its trailing separator, or empty
  std::string base;       // file name without extension
  std::string extension;  // without the dot, or empty
};

// Fills the base name and extension of `parts` from a file name without
// directory: the extension is what follows its last dot.
inline void SplitFileName(std::string_view name, PathParts& parts) {
  size_t dot = name.rfind('.');
  parts.base.assign(name.substr(0, dot));
  parts.extension.assign(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
}

// The path rules of the system the program is built for, pure functions of
// the text (model/paths.h has both systems' rules; CMake builds the one in
// that the backend needs). SplitPath splits a path into drive, directory,
// base name and extension (what follows the last dot of the file name);
// JoinPath joins the parts again, an empty extension adding no dot.
PathParts SplitPath(std::string_view path);
std::string JoinPath(const PathParts& parts);

// `path` with its extension replaced by `extension` (given without the
// dot), or given one when it has none; the directory and base name are kept
// as written.
std::string ReplaceExtension(std::string_view path, std::string_view extension);

// Threads: as for FileServices, one Host serves one thread at a time (the
// backends keep per-object state, such as the environment read once), and
// the system backends' Hosts may be used on several threads at once, one
// each: the batch makes one for every thread of its pool.
class Host : public FileServices {
 public:
  virtual ~Host() = default;
  // `path` made absolute against the current directory.
  virtual std::string FullPath(std::string_view path) = 0;
  // True when both name the same file (compared as the file system does).
  virtual bool SamePath(std::string_view a, std::string_view b) = 0;
  // True when the process environment holds `name` with a non-empty value.
  virtual bool EnvironmentHas(std::string_view name) = 0;
  // Deletes a file; false when it could not be deleted.
  virtual bool RemoveFile(const std::string& path) = 0;
};

// True when `path` (a full path) is a definitions file: one named as such
// (the extension "dat", in any case), or the file at `definitionsPath`, the
// run's own, whatever its name. Neither program converts one as a script,
// nor reads, replaces or deletes one as a reference file.
bool IsDefinitionsFile(Host& host, const std::string& path, const std::string& definitionsPath);

}  // namespace yarshift
