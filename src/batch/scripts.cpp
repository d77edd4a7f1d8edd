#include "batch/scripts.h"

#include <algorithm>
#include <set>

#include "text/case_fold.h"
#include "text/scanner.h"

namespace yarshift::batch {

namespace {

// One piece of a pattern: a character, "?", a set, "*" or "**".
enum class Piece { kChar, kAny, kSet, kStar, kStars };

struct Token {
  Piece piece;
  size_t at;  // where it stands in the pattern (a set: after its "[")
};

std::vector<Token> Tokens(std::string_view pattern) {
  std::vector<Token> tokens;
  for (size_t p = 0; p < pattern.size();) {
    char c = pattern[p];
    if (c == '*') {
      bool any = p + 1 < pattern.size() && pattern[p + 1] == '*';
      tokens.push_back({any ? Piece::kStars : Piece::kStar, p});
      p += any ? 2 : 1;
    } else if (c == '?') {
      tokens.push_back({Piece::kAny, p++});
    } else if (c == '[') {
      size_t after = p + 1;
      bool unused = false;
      if (MatchGlobSet(pattern, after, 'x', unused)) {
        tokens.push_back({Piece::kSet, p + 1});
        p = after;
      } else {
        tokens.push_back({Piece::kChar, p++});
      }
    } else {
      tokens.push_back({Piece::kChar, p++});
    }
  }
  return tokens;
}

bool Accepts(std::string_view pattern, const Token& token, char c) {
  switch (token.piece) {
    case Piece::kChar:
      return LowerAscii(pattern[token.at]) == LowerAscii(c);
    case Piece::kAny:
      return c != '/';
    case Piece::kSet: {
      size_t after = token.at;
      bool matched = false;
      return c != '/' && MatchGlobSet(pattern, after, c, matched) && matched;
    }
    case Piece::kStar:
      return c != '/';
    case Piece::kStars:
      return true;
  }
  return false;
}

// Adds `state` and every state after the stars that follow it, which
// match nothing as well as something.
void Enter(const std::vector<Token>& tokens, std::vector<char>& states, size_t state) {
  while (state <= tokens.size() && !states[state]) {
    states[state] = 1;
    if (state == tokens.size()) return;
    Piece piece = tokens[state].piece;
    if (piece != Piece::kStar && piece != Piece::kStars) return;
    ++state;
  }
}

// Every pattern position the name so far can stand at, carried along the
// name at once: the time grows with the name times the pattern, whatever
// the stars.
bool Match(std::string_view pattern, std::string_view name) {
  const std::vector<Token> tokens = Tokens(pattern);
  std::vector<char> states(tokens.size() + 1, 0), next(tokens.size() + 1, 0);
  Enter(tokens, states, 0);
  for (char c : name) {
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    for (size_t state = 0; state < tokens.size(); ++state) {
      if (!states[state] || !Accepts(pattern, tokens[state], c)) continue;
      Piece piece = tokens[state].piece;
      Enter(tokens, next, piece == Piece::kStar || piece == Piece::kStars ? state : state + 1);
      any = true;
    }
    if (!any) return false;
    states.swap(next);
  }
  return states[tokens.size()] != 0;
}

// A name whose extension is "yar" in any case; ".yar" alone is a hidden
// file's name without an extension.
bool IsScriptName(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && EqualsNoCase(name.substr(dot), ".yar");
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/' || folder.back() == '\\') return folder + name;
  return folder + "/" + name;
}

// One name of a folder of the walk: a script goes to `found`, a folder
// (not a link to a folder) to `folders`, by its path below the root.
void ReadEntry(const std::string& root, const std::string& relative, const FolderEntry& entry,
               const std::vector<std::string>& excludes, std::vector<ScriptEntry>& found,
               std::vector<std::string>& folders) {
  std::string below = relative.empty() ? entry.name : relative + "/" + entry.name;
  if (IsExcluded(excludes, below)) return;
  if (entry.kind == EntryKind::kDirectory) {
    folders.push_back(std::move(below));
  } else if (IsScriptName(entry.name)) {
    // Links, and names that are no regular file, are scripts of the tree
    // too: each is converted or reported.
    found.push_back({Joined(root, below), below, ""});
  }
}

// The names of one folder of the walk. A folder that cannot be read, or
// that vanishes while it is read, is a failure naming it; so is each name
// in it that cannot be told (one that is no valid UTF-16 on Windows), and
// the walk goes on.
void ReadFolder(FileServices& files, const std::string& root, const std::string& relative,
                const std::vector<std::string>& excludes, std::vector<ScriptEntry>& found,
                std::vector<std::string>& folders) {
  const std::string path = Joined(root, relative);
  FolderListing listing = files.ListFolder(path);
  for (const FolderEntry& entry : listing.entries) {
    ReadEntry(root, relative, entry, excludes, found, folders);
  }
  for (const std::string& reason : listing.unreadableNames) {
    found.push_back({path, relative, "a name in the folder cannot be read: " + reason});
  }
  if (!listing.failure.empty()) {
    found.push_back({path, relative, "cannot read the folder: " + listing.failure});
  }
}

// Walks the folder `root`, naming what it finds below it.
void WalkFolder(FileServices& files, const std::string& root,
                const std::vector<std::string>& excludes, std::vector<ScriptEntry>& found) {
  std::vector<std::string> folders{""};
  while (!folders.empty()) {
    std::string relative = std::move(folders.back());
    folders.pop_back();
    ReadFolder(files, root, relative, excludes, found, folders);
  }
}

// The paths of the entries from `first` on, found below `root`, with their
// names joined by `separator` (the walk joins them with "/").
void InSeparator(const std::string& root, char separator, std::vector<ScriptEntry>& found,
                 size_t first) {
  for (size_t i = first; i < found.size(); ++i) {
    std::string relative = found[i].relative;
    std::replace(relative.begin(), relative.end(), '/', separator);
    std::string joined = root;
    if (!relative.empty()) {
      if (!joined.empty() && joined.back() != '/' && joined.back() != '\\') joined += separator;
      joined += relative;
    }
    found[i].path = std::move(joined);
  }
}

}  // namespace

bool MatchGlob(std::string_view pattern, std::string_view name) { return Match(pattern, name); }

bool MatchGlobSet(std::string_view pattern, size_t& p, char c, bool& matched) {
  size_t i = p;
  bool negate = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negate) ++i;
  bool hit = false;
  bool first = true;
  for (; i < pattern.size() && (first || pattern[i] != ']'); ++i, first = false) {
    char low = LowerAscii(pattern[i]);
    char high = low;
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      high = LowerAscii(pattern[i + 2]);
      i += 2;
    }
    if (LowerAscii(c) >= low && LowerAscii(c) <= high) hit = true;
  }
  if (i >= pattern.size()) return false;
  p = i + 1;
  matched = hit != negate;
  return true;
}

bool IsExcluded(const std::vector<std::string>& excludes, std::string_view relative) {
  for (const std::string& pattern : excludes) {
    if (pattern.find('/') != std::string::npos) {
      if (MatchGlob(pattern, relative)) return true;
      continue;
    }
    std::string_view rest = relative;
    while (!rest.empty()) {
      size_t slash = rest.find('/');
      if (MatchGlob(pattern, rest.substr(0, slash))) return true;
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
  }
  return false;
}

std::vector<ScriptEntry> FindScripts(Host& host, const std::vector<std::string>& paths,
                                     const std::vector<std::string>& excludes, char separator) {
  std::vector<ScriptEntry> found;
  std::vector<std::string> patterns = excludes;
  if (separator == '\\') {
    for (std::string& pattern : patterns) std::replace(pattern.begin(), pattern.end(), '\\', '/');
  }
  for (const std::string& path : paths) {
    FileKind kind = host.KindOf(path);
    if (kind == FileKind::kDirectory) {
      const size_t first = found.size();
      WalkFolder(host, path, patterns, found);
      if (separator != '/') InSeparator(path, separator, found, first);
    } else if (kind != FileKind::kMissing) {
      PathParts parts = SplitPath(path);
      std::string name = path.substr(parts.drive.size() + parts.directory.size());
      if (!IsExcluded(patterns, name)) found.push_back({path, name, ""});
    } else {
      found.push_back({path, "", "no such script or folder"});
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const ScriptEntry& a, const ScriptEntry& b) { return a.path < b.path; });
  // A script named twice (as a file and inside a folder) is converted once;
  // a link to a script is a name of its own, with an output of its own.
  std::set<std::string> seen;
  std::vector<ScriptEntry> unique;
  for (ScriptEntry& entry : found) {
    if (entry.problem.empty() && !seen.insert(host.FullPath(entry.path)).second) continue;
    unique.push_back(std::move(entry));
  }
  return unique;
}

}  // namespace yarshift::batch
