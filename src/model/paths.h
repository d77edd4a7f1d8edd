// Path texts as POSIX reads them: pure functions, no system call. The POSIX
// host and the tests' host both use them, so the two never disagree.
#pragma once

#include <string>
#include <string_view>

#include "model/host.h"

namespace yarshift {

// `absolute` (a path that begins with "/") resolved by its names alone:
// "." and ".." are taken out, doubled separators too, and no link is
// followed. The result ends with "/" when it is the root or when
// `trailingSlash` is set.
std::string NormalizePosixPath(std::string_view absolute, bool trailingSlash);

// Splits at the last "/": the directory keeps it; POSIX paths have no drive.
PathParts SplitPosixPath(std::string_view path);

// Drive, directory (with a "/" added when it lacks one), base name and, when
// there is one, "." and the extension.
std::string JoinPosixPath(const PathParts& parts);

}  // namespace yarshift
