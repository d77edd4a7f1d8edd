// The --exclude matcher: a pattern and a path, split at the first NUL byte.
// Every match ends at once whatever the stars, and short inputs are
// checked against a plain matcher that tries every split, the meaning of
// the stars written out directly (sets are the matcher's own).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "batch/scripts.h"

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool Plain(std::string_view pattern, size_t p, std::string_view name, size_t n) {
  if (p == pattern.size()) return n == name.size();
  if (pattern[p] == '*') {
    bool any = p + 1 < pattern.size() && pattern[p + 1] == '*';
    size_t rest = p + (any ? 2 : 1);
    for (size_t k = n; k <= name.size(); ++k) {
      if (Plain(pattern, rest, name, k)) return true;
      if (k < name.size() && name[k] == '/' && !any) return false;
    }
    return false;
  }
  if (n == name.size()) return false;
  char c = name[n];
  if (pattern[p] == '?') return c != '/' && Plain(pattern, p + 1, name, n + 1);
  if (pattern[p] == '[') {
    size_t after = p + 1;
    bool in = false;
    if (yarshift::batch::MatchGlobSet(pattern, after, c, in))
      return in && c != '/' && Plain(pattern, after, name, n + 1);
  }
  return Lower(pattern[p]) == Lower(c) && Plain(pattern, p + 1, name, n + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t split = input.find('\0');
  std::string_view pattern = input.substr(0, split);
  std::string_view path =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  bool matched = yarshift::batch::MatchGlob(pattern, path);
  size_t stars = 0;
  for (char c : pattern) stars += c == '*';
  // The plain matcher takes time exponential in the stars.
  if (stars <= 4 && pattern.size() <= 40 && path.size() <= 40 &&
      matched != Plain(pattern, 0, path, 0)) {
    std::abort();
  }
  yarshift::batch::IsExcluded({std::string(pattern)}, path);
  return 0;
}
