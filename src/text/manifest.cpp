/*
 * Converts between the text of a folder's digest record and a map from file name to digest, and
 * moves that text through FileServices. Reading loads the whole file before parsing it; writing
 * formats the whole map before a single write and commit. The parser undoes the escaping that the
 * formatter applies to backslashes and line feeds, so the two must change together.
 */
#include "text/manifest.h"

#include <memory>

#include "text/text_file.h"

namespace yarshift {

namespace {

bool IsHexDigest(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A name as an escaped line holds it: "\\" for a backslash, "\n" for a line
// feed; nullopt for any other escape.
std::optional<std::string> Unescape(std::string_view text) {
  std::string name;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      name.push_back(text[i]);
    } else if (i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == 'n')) {
      name.push_back(text[++i] == 'n' ? '\n' : '\\');
    } else {
      return std::nullopt;
    }
  }
  return name;
}

}  // namespace

Manifest ParseManifest(std::string_view text) {
  Manifest manifest;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line feed takes all that is left; there, end + 1 would wrap to 0 and
    // the loop would never finish.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    bool escaped = !line.empty() && line.front() == '\\';
    // The mark has to go before the fixed offsets below hold.
    if (escaped) line.remove_prefix(1);
    // 67 is 64 digits, two blanks and at least one character of name. Testing the size first keeps
    // the substr calls in range.
    if (line.size() < 67 || !IsHexDigest(line.substr(0, 64)) || line.substr(64, 2) != "  ") {
      continue;
    }
    std::string_view rest = line.substr(66);
    std::optional<std::string> name = escaped ? Unescape(rest) : std::string(rest);
    // A name with a bad escape drops its line; of two lines for one name, the later wins.
    if (name && !name->empty()) manifest.digests[*name] = std::string(line.substr(0, 64));
  }
  return manifest;
}

std::string FormatManifest(const Manifest& manifest) {
  std::string text;
  for (const auto& [name, digest] : manifest.digests) {
    // The name a\b gives a line that starts with a backslash and ends in a\\b.
    bool escape = name.find_first_of("\\\n") != std::string::npos;
    if (escape) text += '\\';
    text += digest;
    text += "  ";
    for (char c : name) {
      if (escape && c == '\\') {
        text += "\\\\";
      } else if (c == '\n') {
        text += "\\n";
      } else {
        text += c;
      }
    }
    text += '\n';
  }
  return text;
}

std::optional<Manifest> ReadManifest(FileServices& files, const std::string& path) {
  std::string text;
  if (!ReadWholeFile(files, path, text)) return std::nullopt;
  return ParseManifest(text);
}

bool WriteManifest(FileServices& files, const std::string& path, const Manifest& manifest) {
  OpenFault fault = OpenFault::kNone;
  std::unique_ptr<OutputFile> file = files.CreateOutput(path, fault);
  if (!file) return false;
  std::string text = FormatManifest(manifest);
  // A failed write skips the commit, and destroying the file then removes its temporary.
  return file->Write(text.data(), text.size()) && file->Commit(CommitMode::kSynced);
}

std::optional<std::string> RecordedDigest(const Manifest& manifest, const std::string& name) {
  auto found = manifest.digests.find(name);
  if (found == manifest.digests.end()) return std::nullopt;
  return found->second;
}

}  // namespace yarshift
