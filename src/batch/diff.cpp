#include "batch/diff.h"

#include <dtl/dtl.hpp>
#include <sstream>
#include <vector>

namespace yarshift::batch {

namespace {

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::string UnifiedDiff(std::string_view before, std::string_view after, const std::string& label,
                        bool created) {
  std::vector<std::string> a = Lines(before), b = Lines(after);
  dtl::Diff<std::string, std::vector<std::string>> diff(a, b);
  diff.onHuge();
  diff.compose();
  diff.composeUnifiedHunks();
  if (diff.getUniHunks().empty()) return std::string();
  std::ostringstream out;
  out << "--- " << (created ? std::string("/dev/null") : label) << "\n";
  out << "+++ " << label << "\n";
  diff.printUnifiedFormat(out);
  return out.str();
}

}  // namespace yarshift::batch
