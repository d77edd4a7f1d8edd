// The record of what was last written into a folder: one file per folder,
// "yarshift.manifest", with a line "DIGEST  NAME" per output (the SHA-256 of
// its bytes in hexadecimal, two blanks, the file name), in the form
// sha256sum reads and checks. An output whose bytes match neither a new
// conversion nor its line was edited by hand.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "text/files.h"

namespace yarshift {

inline constexpr const char* kManifestName = "yarshift.manifest";

struct Manifest {
  // File name -> SHA-256 of the bytes last written, 64 hexadecimal digits.
  std::map<std::string, std::string> digests;
};

// The entries of a manifest's text; lines of any other form are left out.
Manifest ParseManifest(std::string_view text);

// The text of a manifest: its lines sorted by name, "\n" line ends. A name
// holding a backslash or a line feed is written escaped with a backslash
// before the line, as sha256sum does.
std::string FormatManifest(const Manifest& manifest);

// Reads the manifest at `path`; nullopt when there is none (or it cannot be
// read as a regular file).
std::optional<Manifest> ReadManifest(FileServices& files, const std::string& path);

// Writes the manifest at `path` whole or not at all, flushed to the disk;
// false when it could not be written.
bool WriteManifest(FileServices& files, const std::string& path, const Manifest& manifest);

// The digest recorded for `name`, or nullopt.
std::optional<std::string> RecordedDigest(const Manifest& manifest, const std::string& name);

}  // namespace yarshift
