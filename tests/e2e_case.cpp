/*
 * Helpers for end-to-end cases kept as folders: they list the cases, copy one to a working folder,
 * read its argument line and its list of absent files, and describe how two texts differ. They
 * share no state. A folder or argument file that cannot be opened gives an empty result or false,
 * so the caller has to notice it.
 */
#include "e2e_case.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace yarshift::e2e {

namespace fs = std::filesystem;

std::vector<std::string> CaseNames(const fs::path& root) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting makes the order of the cases repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// Leaves out the "expected" entry, so the copy holds only the input. It stops at the first
// failure, such as a file already present in `to`, and leaves what was copied so far.
bool CopyCase(const fs::path& caseFolder, const fs::path& to) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(caseFolder, error)) {
    if (entry.path().filename() == "expected") continue;
    fs::copy(entry.path(), to / entry.path().filename(), fs::copy_options::recursive, error);
    if (error) return false;
  }
  // Also false when the case folder could not be opened, as the loop then never ran.
  return !error;
}

std::string ArgumentText(const fs::path& caseFolder) {
  std::ifstream in(caseFolder / "args", std::ios::binary);
  std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only the first line counts. The file is read in binary, so the cut is made at CR or LF,
  // whichever comes first.
  size_t end = args.find_first_of("\r\n");
  if (end != std::string::npos) args.resize(end);
  return args;
}

// Takes one name per line and skips empty ones: "a\r\n\r\nb" gives a and b.
std::vector<std::string> AbsentNames(const std::string& absentText) {
  std::vector<std::string> names;
  std::istringstream lines(absentText);
  std::string file;
  while (std::getline(lines, file)) {
    if (!file.empty() && file.back() == '\r') file.pop_back();
    if (!file.empty()) names.push_back(file);
  }
  return names;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // An empty search text matches everywhere, so the loop below would not end.
  if (from.empty()) return text;
  // The search resumes after the inserted text, so replacing "a" by "aa" terminates: "aba" becomes
  // "aabaa".
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

namespace {

// Makes line ends visible, since they are often the only difference: "a\r\nb" gives "a\r" with the
// CR spelled out, and "b" marked as having no line end.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  for (char c : text) {
    if (c == '\r') {
      current += "\\r";
    } else if (c == '\n') {
      lines.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) lines.push_back(current + "   (no line end)");
  return lines;
}

}  // namespace

std::string FirstDifference(const std::string& expected, const std::string& actual) {
  std::vector<std::string> want = Lines(expected);
  std::vector<std::string> got = Lines(actual);
  size_t first = 0;
  while (first < want.size() && first < got.size() && want[first] == got[first]) ++first;
  std::ostringstream out;
  size_t from = first >= 3 ? first - 3 : 0;
  out << "@@ first difference at line " << first + 1 << " @@\n";
  for (size_t i = from; i < first; ++i) out << "  " << want[i] << "\n";
  for (size_t i = first; i < want.size() && i < first + 4; ++i) out << "- " << want[i] << "\n";
  for (size_t i = first; i < got.size() && i < first + 4; ++i) out << "+ " << got[i] << "\n";
  if (first == want.size() && first == got.size()) out << "(texts differ only in the last line)\n";
  return out.str();
}

}  // namespace yarshift::e2e
