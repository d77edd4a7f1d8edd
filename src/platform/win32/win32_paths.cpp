// Path texts as Windows reads them; no system call here.
#include <cstdio>

#include "platform/win32/win32.h"
#include "text/case_fold.h"

namespace yarshift::win32 {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char Folded(char c) { return c == '/' ? '\\' : LowerAscii(c); }

}  // namespace

PathParts SplitWindowsPath(std::string_view path) {
  PathParts parts;
  if (path.size() >= 2 && path[1] == ':' && IsLetter(path[0])) {
    parts.drive.assign(path.substr(0, 2));
    path.remove_prefix(2);
  }
  size_t separator = path.find_last_of("\\/");
  std::string_view name = path;
  if (separator != std::string_view::npos) {
    parts.directory.assign(path.substr(0, separator + 1));
    name = path.substr(separator + 1);
  }
  SplitFileName(name, parts);
  return parts;
}

std::string JoinWindowsPath(const PathParts& parts) {
  std::string path = parts.drive;
  if (!path.empty() && path.back() != ':') path += ':';
  path += parts.directory;
  if (!parts.directory.empty() && !IsSeparator(parts.directory.back())) path += '\\';
  path += parts.base;
  if (!parts.extension.empty()) {
    if (parts.extension[0] != '.') path += '.';
    path += parts.extension;
  }
  return path;
}

bool SameWindowsPath(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

std::string ChildCommandLine(std::string_view executable, std::string_view argumentText) {
  std::string line;
  if (executable.find_first_of(" \t") != std::string_view::npos) {
    line += '"';
    line.append(executable);
    line += '"';
  } else {
    line.append(executable);
  }
  line += ' ';
  line.append(argumentText);
  return line;
}

std::string VersionNumbers(uint32_t mostSignificant, uint32_t leastSignificant) {
  char text[48];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", (mostSignificant >> 16) & 0xFFFFu,
                mostSignificant & 0xFFFFu, (leastSignificant >> 16) & 0xFFFFu,
                leastSignificant & 0xFFFFu);
  return text;
}

}  // namespace yarshift::win32
