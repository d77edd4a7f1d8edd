// SHA-256 digests of file contents: what the batch records of every output
// it writes, so that a later run tells its own output from a hand edit by
// the bytes alone.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace yarshift {

using Sha256Digest = std::array<uint8_t, 32>;

// The SHA-256 digest of `bytes`.
Sha256Digest Sha256(std::string_view bytes);

// The digest as 64 lower-case hexadecimal digits.
std::string DigestHex(const Sha256Digest& digest);

// Sha256 of `bytes` as 64 lower-case hexadecimal digits.
inline std::string Sha256Hex(std::string_view bytes) { return DigestHex(Sha256(bytes)); }

}  // namespace yarshift
