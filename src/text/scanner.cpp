#include "text/scanner.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace yarshift {

namespace {

// Where the text after the first NUL at `nul` holds more than NULs, blanks
// and the line feed, or -1: what the cut drops that the user wrote.
int DroppedAt(std::string_view line, size_t nul) {
  if (nul == std::string_view::npos) return -1;
  for (size_t at = nul + 1; at < line.size(); ++at) {
    const char c = line[at];
    if (c != '\0' && c != '\n' && !IsBlank(c)) return static_cast<int>(nul);
  }
  return -1;
}

// Cuts the line that starts at `start` in `text` at its first NUL, which
// stands at `nul` or nowhere (npos): the text ends there, as a C string's
// would. Moves the cursor (counted from `start`) past the leading blanks
// and removes the trailing blanks and line feeds, never those before the
// cursor. The reader says where the NUL is: the line is not searched again.
int TrimLine(std::string& text, size_t start, size_t nul, int& cursor, int& dropped) {
  const std::string_view line = std::string_view(text).substr(start);
  dropped = nul == std::string::npos ? -1 : DroppedAt(line, nul - start);
  if (nul != std::string::npos) text.resize(nul);
  const char* chars = text.data() + start;
  const int length = static_cast<int>(text.size() - start);
  while (cursor < length && IsBlank(chars[cursor])) ++cursor;
  int end = length;
  while (end > cursor && (IsBlank(chars[end - 1]) || chars[end - 1] == '\n')) --end;
  text.resize(start + static_cast<size_t>(end));
  return end - cursor;
}

}  // namespace

int ReadLineInto(std::string& text, TextReader& file, int& cursor, int& dropped) {
  cursor = 0;
  dropped = -1;
  const size_t start = text.size();
  size_t nul = std::string::npos;
  if (!file.ReadPiece(text, kLineLimit, nul)) return -1;
  return TrimLine(text, start, nul, cursor, dropped);
}

int ReadLine(std::string& line, TextReader& file, int& cursor, int& dropped) {
  line.clear();
  return ReadLineInto(line, file, cursor, dropped);
}

int ReadLine(std::string& line, TextReader& file, int& cursor) {
  int dropped = -1;
  return ReadLine(line, file, cursor, dropped);
}

int ReadWholeLine(std::string& line, TextReader& file, int& cursor, size_t limit) {
  cursor = 0;
  line.clear();
  size_t nul = std::string::npos;
  if (!file.ReadPiece(line, kLineLimit, nul)) return -1;
  // Joining stops at a NUL too: the text ends there anyway, and a file of
  // NULs must not grow one endless line.
  while (line.back() != '\n' && line.size() < limit && nul == std::string::npos &&
         file.ReadPiece(line, kLineLimit, nul)) {
  }
  int dropped = -1;
  return TrimLine(line, 0, nul, cursor, dropped);
}

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;

// The first place from `at` on that holds `stop` or a NUL, or the size of
// the text: eight characters at a time, a zero byte in the word or in its
// difference from the stop marking a match. A borrow can mark a byte only
// above a true match, so the lowest mark is the first match.
size_t FindStopOrNul(std::string_view text, size_t at, char stop) {
  static_assert(std::endian::native == std::endian::little, "the lowest byte comes first");
  const uint64_t pattern = kOnes * static_cast<unsigned char>(stop);
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    const uint64_t other = word ^ pattern;
    const uint64_t marks = (((word - kOnes) & ~word) | ((other - kOnes) & ~other)) & (0x80 * kOnes);
    if (marks != 0) return at + static_cast<size_t>(std::countr_zero(marks)) / 8;
  }
  while (at < text.size() && text[at] != stop && text[at] != '\0') ++at;
  return at;
}

// The first place from `at` on that holds one of `delimiters` or a NUL, or
// the size of the text.
size_t FindStop(std::string_view text, size_t at, std::string_view delimiters) {
  if (delimiters.size() == 1) return FindStopOrNul(text, at, delimiters[0]);
  // Delimiters are blanks and punctuation: those below 64 as a bit each,
  // NUL among them, the rare others searched for.
  uint64_t low = 1;
  bool high = false;
  for (char d : delimiters) {
    const auto u = static_cast<unsigned char>(d);
    if (u < 64) {
      low |= uint64_t{1} << u;
    } else {
      high = true;
    }
  }
  for (; at < text.size(); ++at) {
    const auto u = static_cast<unsigned char>(text[at]);
    if (u < 64 ? ((low >> u) & 1) != 0
               : high && delimiters.find(text[at]) != std::string_view::npos)
      break;
  }
  return at;
}

int Scan(std::string_view& out, std::string_view text, int& cursor, std::string_view delimiters,
         bool passDelimiter) {
  const size_t size = text.size();
  // A cursor outside the text stands at its end: nothing is read past it.
  size_t at = cursor < 0 || static_cast<size_t>(cursor) > size ? size : static_cast<size_t>(cursor);
  while (at < size && IsBlank(text[at])) ++at;
  const size_t begin = at;
  at = FindStop(text, at, delimiters);
  cursor = static_cast<int>(at);
  if (at == size || text[at] == '\0') {
    out = text.substr(begin, at - begin);
    return -static_cast<int>(out.size());
  }
  size_t end = at;
  while (end > begin && IsBlank(text[end - 1])) --end;
  out = text.substr(begin, end - begin);
  if (passDelimiter) {
    ++at;
    while (at < size && IsBlank(text[at])) ++at;
    cursor = static_cast<int>(at);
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

}  // namespace yarshift
