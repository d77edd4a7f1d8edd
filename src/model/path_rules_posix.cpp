// The path rules of a POSIX build.
#include "model/paths.h"

namespace yarshift {

PathParts SplitPath(std::string_view path) { return SplitPosixPath(path); }

std::string JoinPath(const PathParts& parts) { return JoinPosixPath(parts); }

}  // namespace yarshift
