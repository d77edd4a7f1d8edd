#include "batch/scripts.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace yarshift::batch {

namespace fs = std::filesystem;

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Matches a "[...]" set at `pattern[p]` (after the "[") against `c`; moves
// `p` past the "]". False for a set without its "]", which then matches a
// plain "[".
bool MatchSet(std::string_view pattern, size_t& p, char c, bool& matched) {
  size_t i = p;
  bool negate = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negate) ++i;
  bool hit = false;
  bool first = true;
  for (; i < pattern.size() && (first || pattern[i] != ']'); ++i, first = false) {
    char low = Lower(pattern[i]);
    char high = low;
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      high = Lower(pattern[i + 2]);
      i += 2;
    }
    if (Lower(c) >= low && Lower(c) <= high) hit = true;
  }
  if (i >= pattern.size()) return false;
  p = i + 1;
  matched = hit != negate;
  return true;
}

// One match of `pattern` from `p` against `name` from `n`. `failed` marks
// the places already tried in vain: without it, every "*" would try every
// split again, and a pattern of a dozen stars against a long name would run
// for hours.
struct Matcher {
  std::string_view pattern, name;
  std::vector<bool> failed;

  bool Match(size_t p, size_t n) {
    const size_t at = p * (name.size() + 1) + n;
    if (failed[at]) return false;
    if (MatchFrom(p, n)) return true;
    failed[at] = true;
    return false;
  }
  bool MatchFrom(size_t p, size_t n);
};

bool Matcher::MatchFrom(size_t p, size_t n) {
  while (p < pattern.size()) {
    char c = pattern[p];
    if (c == '*') {
      bool any = p + 1 < pattern.size() && pattern[p + 1] == '*';
      p += any ? 2 : 1;
      for (size_t k = n; k <= name.size(); ++k) {
        if (Match(p, k)) return true;
        if (k < name.size() && name[k] == '/' && !any) return false;
      }
      return false;
    }
    if (n >= name.size()) return false;
    if (c == '?') {
      if (name[n] == '/') return false;
      ++p;
    } else if (c == '[') {
      size_t after = p + 1;
      bool matched = false;
      if (MatchSet(pattern, after, name[n], matched)) {
        if (!matched || name[n] == '/') return false;
        p = after;
      } else {
        if (name[n] != '[') return false;
        ++p;
      }
    } else {
      if (Lower(c) != Lower(name[n])) return false;
      ++p;
    }
    ++n;
  }
  return n == name.size();
}

bool IsScriptName(const fs::path& path) {
  std::string extension = path.extension().string();
  return extension.size() == 4 && extension[0] == '.' && Lower(extension[1]) == 'y' &&
         Lower(extension[2]) == 'a' && Lower(extension[3]) == 'r';
}

std::string Generic(const fs::path& path) { return path.generic_string(); }

void WalkFolder(const std::string& root, const std::vector<std::string>& excludes,
                std::vector<ScriptEntry>& found) {
  std::error_code error;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
  if (error) {
    found.push_back({root, "", "cannot read the folder: " + error.message()});
    return;
  }
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) {
      found.push_back({root, "", "cannot read the folder: " + error.message()});
      return;
    }
    std::string relative = Generic(it->path().lexically_relative(root));
    if (IsExcluded(excludes, relative)) {
      if (it->is_directory(error)) it.disable_recursion_pending();
      continue;
    }
    std::error_code kind;
    if (!IsScriptName(it->path()) || it->is_directory(kind)) continue;
    std::string path = root;
    if (path.back() != '/' && path.back() != '\\') path += '/';
    found.push_back({path + relative, relative, ""});
  }
}

}  // namespace

bool MatchGlob(std::string_view pattern, std::string_view name) {
  Matcher matcher{pattern, name, std::vector<bool>((pattern.size() + 1) * (name.size() + 1))};
  return matcher.Match(0, 0);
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

std::vector<ScriptEntry> FindScripts(const std::vector<std::string>& paths,
                                     const std::vector<std::string>& excludes) {
  std::vector<ScriptEntry> found;
  for (const std::string& path : paths) {
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status)) {
      // A name that the narrow code page cannot hold (Windows) cannot be
      // converted either; the folder is reported instead of the run ending.
      try {
        WalkFolder(path, excludes, found);
      } catch (const std::exception& e) {
        found.push_back({path, "", std::string("cannot read the folder: ") + e.what()});
      }
    } else if (fs::exists(status)) {
      std::string name = Generic(fs::path(path).filename());
      if (!IsExcluded(excludes, name)) found.push_back({path, name, ""});
    } else {
      found.push_back({path, "", "no such script or folder"});
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const ScriptEntry& a, const ScriptEntry& b) { return a.path < b.path; });
  // A script named twice (as a file and inside a folder) is converted once.
  std::set<std::string> seen;
  std::vector<ScriptEntry> unique;
  for (ScriptEntry& entry : found) {
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(entry.path, error);
    std::string key = error ? entry.path : canonical.string();
    if (entry.problem.empty() && !seen.insert(key).second) continue;
    unique.push_back(std::move(entry));
  }
  return unique;
}

}  // namespace yarshift::batch
