/*
 * Cuts path texts into parts, joins them again and compares them, by text alone. Both splitters
 * share SplitDirectory and differ in the separators they accept and in the drive, which the
 * Windows one takes off first. The joiners supply a separator or dot the parts lack, so parts
 * changed by hand still make a path.
 */
#include "model/paths.h"

#include <vector>

#include "text/case_fold.h"

namespace yarshift {

// Keeps a stack of names: "/a/./b//../c" pushes a and b, drops b at "..", pushes c and gives
// "/a/c". The stacked views point into `absolute`, so nothing is copied before the result is
// built.
std::string NormalizePosixPath(std::string_view absolute, bool trailingSlash) {
  std::vector<std::string_view> names;
  std::string_view rest(absolute);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view name = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // A ".." at the root has nothing to take back and is dropped: "/../a" gives "/a".
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  std::string full;
  for (std::string_view name : names) {
    full += '/';
    full.append(name);
  }
  // With no names left the result would be empty, so the root gets its slash here, and just one
  // even with `trailingSlash` set.
  if (full.empty() || trailingSlash) full += '/';
  return full;
}

namespace {

// Fills the directory of `parts` (up to and with the last of `separators`),
// its base name and its extension from `path`, a path without drive.
void SplitDirectory(std::string_view path, const char* separators, PathParts& parts) {
  // The name is cut off before its extension is looked for, so a dot in a folder does not count:
  // "/a.b/c" has base "c" and no extension.
  size_t separator = path.find_last_of(separators);
  std::string_view name = path;
  if (separator != std::string_view::npos) {
    parts.directory.assign(path.substr(0, separator + 1));
    name = path.substr(separator + 1);
  }
  SplitFileName(name, parts);
}

}  // namespace

PathParts SplitPosixPath(std::string_view path) {
  PathParts parts;
  SplitDirectory(path, "/", parts);
  return parts;
}

std::string JoinPosixPath(const PathParts& parts) {
  std::string path = parts.drive + parts.directory;
  if (!parts.directory.empty() && parts.directory.back() != '/') path += '/';
  path += parts.base;
  if (!parts.extension.empty()) {
    path += '.';
    path += parts.extension;
  }
  return path;
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char Folded(char c) { return c == '/' ? '\\' : LowerAscii(c); }

}  // namespace

PathParts SplitWindowsPath(std::string_view path) {
  PathParts parts;
  // Only a single letter before the colon makes a drive. "C:a.txt" becomes drive "C:", an empty
  // directory, base "a" and extension "txt".
  if (path.size() >= 2 && path[1] == ':' && IsLetter(path[0])) {
    parts.drive.assign(path.substr(0, 2));
    path.remove_prefix(2);
  }
  SplitDirectory(path, "\\/", parts);
  return parts;
}

std::string JoinWindowsPath(const PathParts& parts) {
  std::string path = parts.drive;
  if (!path.empty() && path.back() != ':') path += ':';
  path += parts.directory;
  // An empty directory gets no separator: "C:" with "a.txt" must stay "C:a.txt", since "C:\a.txt"
  // names a file in the root of the drive.
  if (!parts.directory.empty() && !IsSeparator(parts.directory.back())) path += '\\';
  path += parts.base;
  if (!parts.extension.empty()) {
    // An extension is taken with or without its dot: "txt" and ".txt" both end the path in ".txt".
    if (parts.extension[0] != '.') path += '.';
    path += parts.extension;
  }
  return path;
}

bool SameWindowsPath(std::string_view a, std::string_view b) {
  // Folding replaces one character by one, so texts of different length cannot match; the check
  // also keeps the index within `b`.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

}  // namespace yarshift
