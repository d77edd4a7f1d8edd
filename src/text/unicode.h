// The two encodings a script's text comes in: UTF-8 where it is well formed,
// Windows-1252 otherwise. The reports and the review page decode what they
// show by these rules; the Windows log window and console take the UTF-8
// rule from here and leave the single-byte text to the system's own tables
// (the user's code page, Windows-1252 on a Western system).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace yarshift {

// The length of the well-formed UTF-8 sequence of two to four bytes at `at`
// of `text`, or 0: no overlong forms, no surrogates, nothing beyond
// U+10FFFF, no sequence cut by the end of the text.
inline size_t Utf8SequenceLength(std::string_view text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  unsigned char lead = byte(0);
  size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
  if (length == 0 || text.size() - at < length) return 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead == 0xE0) low = 0xA0;   // overlong
  if (lead == 0xED) high = 0x9F;  // a surrogate
  if (lead == 0xF0) low = 0x90;   // overlong
  if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// The code point of `byte` in Windows-1252. The five bytes it leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) give the control character of the
// same number, as Windows maps them; Windows1252Defined tells them apart.
inline uint32_t Windows1252Code(unsigned char byte) {
  static constexpr uint16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

inline bool Windows1252Defined(unsigned char byte) {
  return byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D;
}

}  // namespace yarshift
