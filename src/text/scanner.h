// Line reading and token scanning with an integer cursor kept by the caller.
// A text ends at the end of the string or at its first NUL character; a blank
// is a space or a tab.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/case_fold.h"
#include "text/text_file.h"

namespace yarshift {

// A line read by ReadLine holds at most this many characters; a longer
// physical line arrives in pieces.
inline constexpr size_t kLineLimit = 1022;

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The character at `i`, or NUL at and past the end of the text.
inline char CharAt(std::string_view text, int i) {
  return i >= 0 && static_cast<size_t>(i) < text.size() ? text[static_cast<size_t>(i)] : '\0';
}

// Reads the next line into `line` (replacing it) and sets `cursor` to its
// first non-blank character. Trailing blanks and line feeds are removed, but
// never those before the cursor. Returns the length from the cursor to the
// end of the line, or -1 at the end of the file (line empty, cursor 0).
int ReadLine(std::string& line, TextReader& file, int& cursor);

// As ReadLine, and `dropped` is where the line was cut at a NUL that had
// more than NULs, blanks and the line feed after it (text the cut loses),
// or -1 when the cut lost nothing.
int ReadLine(std::string& line, TextReader& file, int& cursor, int& dropped);

// As ReadLine, but the line is appended to `text` instead of replacing a
// line: `cursor` and `dropped` count from where it starts there. At the end
// of the file `text` stays as it was.
int ReadLineInto(std::string& text, TextReader& file, int& cursor, int& dropped);

// As ReadLine, but a line longer than kLineLimit is read whole, up to its
// line feed or `limit` characters (the rest then arrives as the next line).
int ReadWholeLine(std::string& line, TextReader& file, int& cursor, size_t limit);

// Skips blanks, copies into `out` up to one of `delimiters` or the end of the
// text. At the end of the text without a delimiter: returns minus the number
// of characters copied (out keeps its trailing blanks), cursor at the end.
// Otherwise trims trailing blanks from out, moves past the delimiter and the
// blanks after it, and returns the length of out.
int ScanToken(std::string& out, std::string_view text, int& cursor, std::string_view delimiters);

// As ScanToken, but `out` views the token inside `text` instead of holding a
// copy: it stays valid as long as the text it was scanned from.
int ScanToken(std::string_view& out, std::string_view text, int& cursor,
              std::string_view delimiters);

// As ScanToken with one delimiter, but a found delimiter is not passed: the
// cursor stays on it.
int ScanUntil(std::string& out, std::string_view text, int& cursor, char delimiter);
int ScanUntil(std::string_view& out, std::string_view text, int& cursor, char delimiter);

// True when `literal` stands at the cursor after blanks (case-sensitive); the
// cursor then stands after it, and past `stop` and its following blanks when
// `stop` comes next. On false the cursor is unchanged.
bool ExpectLiteral(std::string_view literal, std::string_view text, int& cursor, char stop);

// Every character an ASCII letter, digit or underscore (the empty text too).
bool IsIdentifier(std::string_view text);

// Every character a digit 0 to 9 (the empty text too).
bool IsDigits(std::string_view text);

// ASCII case-insensitive equality, compared eight characters at a time and
// inline: name look-ups confirm every hash match with it.
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  size_t at = 0;
  for (; at + 8 <= a.size(); at += 8) {
    uint64_t wordA;
    uint64_t wordB;
    std::memcpy(&wordA, a.data() + at, 8);
    std::memcpy(&wordB, b.data() + at, 8);
    if (wordA != wordB && FoldCase8(wordA) != FoldCase8(wordB)) return false;
  }
  if (at == a.size()) return true;
  const size_t rest = a.size() - at;
  const uint64_t tailA = LoadShort(a.data() + at, rest);
  const uint64_t tailB = LoadShort(b.data() + at, rest);
  return tailA == tailB || FoldCase8(tailA) == FoldCase8(tailB);
}

}  // namespace yarshift
