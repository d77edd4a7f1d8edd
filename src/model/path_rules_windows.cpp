// The path rules of a Windows build.
#include "model/paths.h"

namespace yarshift {

PathParts SplitPath(std::string_view path) { return SplitWindowsPath(path); }

std::string JoinPath(const PathParts& parts) { return JoinWindowsPath(parts); }

}  // namespace yarshift
