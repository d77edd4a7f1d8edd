#include "model/host.h"

#include "text/scanner.h"

namespace yarshift {

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  PathParts parts = SplitPath(path);
  parts.extension = extension;
  return JoinPath(parts);
}

bool IsDefinitionsFile(Host& host, const std::string& path, const std::string& definitionsPath) {
  // A copy of the definitions file in a tree of scripts is told by its
  // name: it is no script of the tree, whichever definitions the run loads.
  if (EqualsNoCase(SplitPath(path).extension, "dat")) return true;
  return !definitionsPath.empty() && host.SamePath(path, definitionsPath);
}

}  // namespace yarshift
