// Path texts as POSIX and Windows read them: pure functions, no system
// call. The path rules of host.h are one set of them, chosen by the build;
// the backends use them too, so the two never disagree.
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

// Splits a Windows path: "C:" drive, directory up to the last "\" or "/"
// (kept), base name and the extension after the last dot of the name.
PathParts SplitWindowsPath(std::string_view path);

// Joins the parts again; a directory without its trailing separator gets
// "\", an empty extension adds no dot.
std::string JoinWindowsPath(const PathParts& parts);

// True when both texts name the same path without regard to ASCII case,
// "/" and "\" counting as the same separator.
bool SameWindowsPath(std::string_view a, std::string_view b);

}  // namespace yarshift
