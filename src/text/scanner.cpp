#include "text/scanner.h"

#include <algorithm>
#include <array>
#include <bitset>

namespace yarshift {

namespace {

// Cuts the line at its first NUL (the text ends there, as a C string
// would), moves the cursor past the leading blanks and removes the trailing
// blanks and line feeds, never those before the cursor.
int TrimLine(std::string& line, int& cursor) {
  size_t nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
  int length = static_cast<int>(line.size());
  while (cursor < length && IsBlank(line[cursor])) ++cursor;
  int end = length;
  while (end > cursor && (IsBlank(line[end - 1]) || line[end - 1] == '\n')) --end;
  line.resize(static_cast<size_t>(end));
  return end - cursor;
}

}  // namespace

int ReadLine(std::string& line, TextReader& file, int& cursor) {
  cursor = 0;
  line.clear();
  if (!file.ReadPiece(line, kLineLimit)) return -1;
  return TrimLine(line, cursor);
}

int ReadWholeLine(std::string& line, TextReader& file, int& cursor, size_t limit) {
  cursor = 0;
  line.clear();
  if (!file.ReadPiece(line, kLineLimit)) return -1;
  // Joining stops at a NUL too: the text ends there anyway, and a file of
  // NULs must not grow one endless line.
  while (line.back() != '\n' && line.size() < limit &&
         line.find('\0', line.size() - std::min(line.size(), kLineLimit)) == std::string::npos &&
         file.ReadPiece(line, kLineLimit)) {
  }
  return TrimLine(line, cursor);
}

namespace {

int Scan(std::string_view& out, std::string_view text, int& cursor, std::string_view delimiters,
         bool passDelimiter) {
  // A cursor outside the text stands at its end: nothing is read past it.
  if (cursor < 0 || static_cast<size_t>(cursor) > text.size()) {
    cursor = static_cast<int>(text.size());
  }
  while (IsBlank(CharAt(text, cursor))) ++cursor;
  const size_t size = text.size();
  size_t at = static_cast<size_t>(cursor);
  if (delimiters.size() == 1) {
    // The common case, one delimiter, needs no stop set. NUL always stops,
    // as the end of the text.
    const char d = delimiters[0];
    while (at < size && text[at] != d && text[at] != '\0') ++at;
  } else {
    // The stop set as a bit per byte value: one test per character instead
    // of a search of the delimiters.
    std::bitset<256> stops;
    stops[0] = true;
    for (char d : delimiters) stops[static_cast<unsigned char>(d)] = true;
    while (at < size && !stops[static_cast<unsigned char>(text[at])]) ++at;
  }
  const char c = at < size ? text[at] : '\0';
  out = text.substr(static_cast<size_t>(cursor), at - static_cast<size_t>(cursor));
  cursor = static_cast<int>(at);
  if (c == '\0') return -static_cast<int>(out.size());
  while (!out.empty() && IsBlank(out.back())) out.remove_suffix(1);
  if (passDelimiter) {
    ++cursor;
    while (IsBlank(CharAt(text, cursor))) ++cursor;
  }
  return static_cast<int>(out.size());
}

}  // namespace

int ScanToken(std::string_view& out, std::string_view text, int& cursor,
              std::string_view delimiters) {
  return Scan(out, text, cursor, delimiters, true);
}

int ScanToken(std::string& out, std::string_view text, int& cursor, std::string_view delimiters) {
  std::string_view token;
  int result = Scan(token, text, cursor, delimiters, true);
  out.assign(token);
  return result;
}

int ScanUntil(std::string_view& out, std::string_view text, int& cursor, char delimiter) {
  return Scan(out, text, cursor, std::string_view(&delimiter, 1), false);
}

int ScanUntil(std::string& out, std::string_view text, int& cursor, char delimiter) {
  std::string_view token;
  int result = Scan(token, text, cursor, std::string_view(&delimiter, 1), false);
  out.assign(token);
  return result;
}

bool ExpectLiteral(std::string_view literal, std::string_view text, int& cursor, char stop) {
  int at = cursor;
  while (IsBlank(CharAt(text, at))) ++at;
  for (char wanted : literal) {
    char c = CharAt(text, at);
    if (c == '\0' || c == stop || c != wanted) return false;
    ++at;
  }
  if (CharAt(text, at) == stop && stop != '\0') {
    ++at;
    while (IsBlank(CharAt(text, at))) ++at;
  }
  cursor = at;
  return true;
}

namespace {

// Which byte values an identifier may hold.
constexpr std::array<bool, 256> IdentifierCharacters() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  return table;
}

}  // namespace

bool IsIdentifier(std::string_view text) {
  static constexpr std::array<bool, 256> kIdentifier = IdentifierCharacters();
  for (char c : text) {
    // The text ends at a NUL.
    if (!kIdentifier[static_cast<unsigned char>(c)]) return c == '\0';
  }
  return true;
}

bool IsDigits(std::string_view text) {
  for (char c : text) {
    if (c == '\0') break;
    if (c < '0' || c > '9') return false;
  }
  return true;
}

namespace {
inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Names are mostly written the same way each time they appear.
  if (a == b) return true;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string LowerKey(std::string_view text) {
  std::string key(text);
  for (char& c : key) c = Lower(c);
  return key;
}

}  // namespace yarshift
