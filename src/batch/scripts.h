// Finding the scripts of a batch: the PATH arguments walked into a sorted
// list of scripts, each with where its outputs go.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/host.h"

namespace yarshift::batch {

struct ScriptEntry {
  std::string path;      // as found: the PATH argument, then the folders below it
  std::string relative;  // below the PATH argument (its file name for a script)
  std::string problem;   // why it cannot be converted, or empty
};

// True when `name` matches `pattern`: "*" any run of characters but "/",
// "**" any run at all, "?" one character but "/", "[...]" a set ("!" or "^"
// first negates, "a-z" a range); letters compare without regard to case.
bool MatchGlob(std::string_view pattern, std::string_view name);

// The "[...]" set of a glob that begins after the "[" at `pattern[p]`,
// against the character `c` (letter case ignored; "!" or "^" first
// negates, "a-z" is a range): false when the set has no "]", and the "[" is
// a plain character; else `matched` says whether `c` is in the set and `p`
// moves past its "]".
bool MatchGlobSet(std::string_view pattern, size_t& p, char c, bool& matched);

// True when `relative` (below a PATH argument, "/"-separated) is left out by
// one of `excludes`: a pattern without "/" is matched against every single
// name of the path, one with "/" against the whole relative path.
bool IsExcluded(const std::vector<std::string>& excludes, std::string_view relative);

// Walks `paths` through `host`'s files: a file is taken as it is named, a
// folder is searched recursively for files whose extension is "yar" in any
// case (links to folders are not followed). The result is sorted by path,
// each script once; a PATH that does not exist, or cannot be walked, gives
// an entry with its problem set. The names found below a PATH are joined
// to it with `separator`; with "\\" (Windows) a "\\" in a pattern of
// `excludes` is read as "/".
std::vector<ScriptEntry> FindScripts(Host& host, const std::vector<std::string>& paths,
                                     const std::vector<std::string>& excludes,
                                     char separator = '/');

}  // namespace yarshift::batch
