#include "model/paths.h"

#include <vector>

namespace yarshift {

std::string NormalizePosixPath(std::string_view absolute, bool trailingSlash) {
  std::vector<std::string_view> names;
  std::string_view rest(absolute);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view name = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    if (name == "..") {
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
  if (full.empty() || trailingSlash) full += '/';
  return full;
}

PathParts SplitPosixPath(std::string_view path) {
  PathParts parts;
  size_t slash = path.rfind('/');
  std::string_view name = path;
  if (slash != std::string_view::npos) {
    parts.directory.assign(path.substr(0, slash + 1));
    name = path.substr(slash + 1);
  }
  SplitFileName(name, parts);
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

}  // namespace yarshift
