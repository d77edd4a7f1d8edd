// ASCII case folding eight characters at a time, for comparing and hashing
// names without regard to case and without a lowered copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace yarshift {

// `c` with an ASCII capital made its small letter; every other byte as it
// is. Names compare this way everywhere, whatever the locale.
inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// `text` with every ASCII capital made its small letter.
inline std::string LowerAscii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = LowerAscii(c);
  return lowered;
}

// Eight characters of a name with every ASCII capital made its small
// letter (bytes from 0x80 on are left as they are).
inline uint64_t FoldCase8(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  const uint64_t low7 = word & (0x7f * kOnes);
  // Per byte, the high bit of low7 + n is set when low7 >= 0x80 - n; no
  // byte carries into the next.
  const uint64_t fromA = low7 + (0x80 - 'A') * kOnes;
  const uint64_t pastZ = low7 + (0x80 - 'Z' - 1) * kOnes;
  const uint64_t capitals = fromA & ~pastZ & ~word & (0x80 * kOnes);
  return word | (capitals >> 2);  // 0x80 >> 2 is the case bit, 0x20
}

// The `n` characters at `p` (1 to 7) as the low bytes of a word, the rest
// zero: two overlapping loads, or for fewer than four characters the first,
// middle and last (which cover them all).
inline uint64_t LoadShort(const char* p, size_t n) {
  if (n >= 4) {
    uint32_t first;
    uint32_t last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    return first | (uint64_t{last} << (8 * (n - 4)));
  }
  auto byte = [p](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
  return byte(0) | byte(n / 2) | byte(n - 1);
}

}  // namespace yarshift
