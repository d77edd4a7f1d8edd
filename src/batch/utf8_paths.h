// Paths between the batch's texts, which are UTF-8 on every system, and
// std::filesystem. A path's narrow form is the ANSI code page on Windows,
// which cannot hold every name (a folder named in Cyrillic and Japanese on
// a Western system); these conversions go through UTF-8 everywhere.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace yarshift::batch {

// The path named by the UTF-8 text `text`.
inline std::filesystem::path PathOf(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The UTF-8 text of `path` in the system's own form.
inline std::string TextOf(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The UTF-8 text of `path` with "/" between its names.
inline std::string GenericTextOf(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace yarshift::batch
