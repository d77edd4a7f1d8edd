#include "batch/diff.h"

#include <algorithm>
#include <dtl/dtl.hpp>
#include <vector>

namespace yarshift::batch {

namespace {

// Lines of context around each change.
constexpr size_t kContext = 3;

// The lines of a file, each with its own line end; a last line without one
// is kept as it is, so that the diff can say so.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    size_t size = end == std::string_view::npos ? text.size() : end + 1;
    lines.emplace_back(text.substr(0, size));
    text.remove_prefix(size);
  }
  return lines;
}

struct Edit {
  char kind;  // ' ' both sides, '-' the old side only, '+' the new side only
  const std::string* line;
};

std::vector<Edit> EditScript(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  dtl::Diff<std::string, std::vector<std::string>> diff(a, b);
  diff.onHuge();
  diff.compose();
  std::vector<Edit> edits;
  size_t i = 0, j = 0;
  for (const auto& element : diff.getSes().getSequence()) {
    switch (element.second.type) {
      case dtl::SES_COMMON:
        edits.push_back({' ', &a[i++]});
        ++j;
        break;
      case dtl::SES_DELETE:
        edits.push_back({'-', &a[i++]});
        break;
      default:
        edits.push_back({'+', &b[j++]});
        break;
    }
  }
  // In each run of changes the old lines come first, as diff shows them.
  for (size_t k = 0; k < edits.size();) {
    size_t end = k;
    while (end < edits.size() && edits[end].kind != ' ') ++end;
    std::stable_partition(edits.begin() + static_cast<std::ptrdiff_t>(k),
                          edits.begin() + static_cast<std::ptrdiff_t>(end),
                          [](const Edit& edit) { return edit.kind == '-'; });
    k = end == k ? k + 1 : end;
  }
  return edits;
}

// "start,count" of one side of a hunk header, as diff writes it: the count
// left out when it is 1, and an empty range numbered by the line before it.
std::string Range(size_t before, size_t count) {
  if (count == 1) return std::to_string(before + 1);
  return std::to_string(count == 0 ? before : before + 1) + "," + std::to_string(count);
}

// The hunk of edits [first, last) with `oldBefore` and `newBefore` lines of
// each side before it.
void PrintHunk(std::string& out, const std::vector<Edit>& edits, size_t first, size_t last,
               size_t oldBefore, size_t newBefore) {
  size_t oldCount = 0, newCount = 0;
  for (size_t k = first; k < last; ++k) {
    if (edits[k].kind != '+') ++oldCount;
    if (edits[k].kind != '-') ++newCount;
  }
  out += "@@ -" + Range(oldBefore, oldCount) + " +" + Range(newBefore, newCount) + " @@\n";
  for (size_t k = first; k < last; ++k) {
    out += edits[k].kind;
    out += *edits[k].line;
    if (edits[k].line->empty() || edits[k].line->back() != '\n') {
      out += "\n\\ No newline at end of file\n";
    }
  }
}

}  // namespace

std::string QuotePath(std::string_view path) {
  bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte > ' ' && byte < 127 && c != '"' && c != '\\';
  });
  if (plain) return std::string(path);
  std::string quoted = "\"";
  for (char c : path) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (byte < ' ' || byte >= 127) {
      quoted += '\\';
      quoted += static_cast<char>('0' + (byte >> 6));
      quoted += static_cast<char>('0' + ((byte >> 3) & 7));
      quoted += static_cast<char>('0' + (byte & 7));
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string UnifiedDiff(std::string_view before, std::string_view after, const std::string& path,
                        bool created) {
  if (before == after && !created) return std::string();
  std::vector<std::string> a = Lines(before), b = Lines(after);
  std::vector<Edit> edits = EditScript(a, b);
  std::string quoted = QuotePath(path);
  std::string out = "--- " + (created ? std::string("/dev/null") : quoted) + "\n";
  out += "+++ " + quoted + "\n";
  size_t oldLine = 0, newLine = 0;  // lines of each side before edit k
  size_t k = 0;
  while (k < edits.size()) {
    if (edits[k].kind == ' ') {
      ++oldLine, ++newLine, ++k;
      continue;
    }
    // A hunk: the change at k with its context, joined with every later
    // change whose context would touch it.
    size_t first = k - std::min(k, kContext);
    while (first < k && edits[first].kind != ' ') ++first;
    size_t lead = k - first;
    size_t last = k;
    for (size_t common = 0; last < edits.size(); ++last) {
      common = edits[last].kind == ' ' ? common + 1 : 0;
      if (common > 2 * kContext) break;
    }
    // Back to kContext lines after the last change.
    size_t end = last;
    while (end > k && edits[end - 1].kind == ' ') --end;
    end = std::min(edits.size(), end + kContext);
    PrintHunk(out, edits, first, end, oldLine - lead, newLine - lead);
    for (; k < end; ++k) {
      if (edits[k].kind != '+') ++oldLine;
      if (edits[k].kind != '-') ++newLine;
    }
  }
  return out;
}

}  // namespace yarshift::batch
