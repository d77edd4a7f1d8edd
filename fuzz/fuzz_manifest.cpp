// The batch program's manifests and diffs of arbitrary bytes: a file name, a
// manifest that is also the old side of a diff, and the new side (three
// parts). A manifest must read back as it is written, and the unified diff
// of the two sides, applied to the old side as patch applies it, must give
// the new side byte for byte.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "batch/diff.h"
#include "fuzz_support.h"
#include "text/manifest.h"

using namespace yarshift;

namespace {

// The lines of `text`, each with its line feed (a last line may have none).
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    size_t size = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, size));
    text.remove_prefix(size);
  }
  return lines;
}

// The start of the old side of a hunk header "@@ -start[,count] +...".
size_t OldStart(std::string_view header, bool& empty) {
  size_t at = 4, start = 0;
  while (at < header.size() && header[at] >= '0' && header[at] <= '9') {
    start = start * 10 + static_cast<size_t>(header[at++] - '0');
  }
  empty = header.substr(at, 3) == ",0 ";
  return start;
}

// `before` with `patch` applied, as patch applies a unified diff; aborts on
// a patch that does not fit.
std::string Apply(std::string_view before, std::string_view patch) {
  std::vector<std::string_view> old = Lines(before), lines = Lines(patch);
  std::string out;
  size_t pos = 0;
  for (size_t i = 2; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.substr(0, 3) == "@@ ") {
      bool empty = false;
      size_t start = OldStart(line, empty);
      size_t first = empty ? start : start - 1;
      if (first < pos || first > old.size()) std::abort();
      for (; pos < first; ++pos) out += old[pos];
      continue;
    }
    if (line.empty()) std::abort();
    std::string_view content = line.substr(1);
    if (i + 1 < lines.size() && lines[i + 1] == "\\ No newline at end of file\n") {
      content.remove_suffix(1);
      ++i;
    }
    if (line[0] == '+') {
      out += content;
      continue;
    }
    if (pos >= old.size() || old[pos] != content) std::abort();
    if (line[0] == ' ') out += content;
    ++pos;
  }
  for (; pos < old.size(); ++pos) out += old[pos];
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = fuzz::SplitParts(data, size, 3);
  Manifest manifest = ParseManifest(parts[1]);
  std::string written = FormatManifest(manifest);
  if (ParseManifest(written).digests != manifest.digests) std::abort();
  if (FormatManifest(ParseManifest(written)) != written) std::abort();

  std::string patch = batch::UnifiedDiff(parts[1], parts[2], parts[0], false);
  if (Apply(parts[1], patch) != parts[2]) std::abort();
  return 0;
}
