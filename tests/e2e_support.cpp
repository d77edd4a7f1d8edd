#include "e2e_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "model/context.h"

namespace yarshift::testing {

namespace {

// Removes "." and ".." components and doubled separators of an absolute path.
std::string Normalize(std::string_view path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    std::string part(path.substr(i, slash - i));
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = slash + 1;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  if (result.empty()) result = "/";
  if (!path.empty() && path.back() == '/' && result != "/") result += "/";
  return result;
}

}  // namespace

std::string PathRulesHost::FullPath(std::string_view path) {
  if (!path.empty() && path.front() == '/') return Normalize(path);
  char buffer[4096];
  std::string cwd = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
  return Normalize(cwd + "/" + std::string(path));
}

PathParts PathRulesHost::SplitPath(std::string_view path) {
  PathParts parts;
  size_t slash = path.rfind('/');
  size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  parts.directory = std::string(path.substr(0, nameStart));
  std::string_view name = path.substr(nameStart);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    parts.base = std::string(name);
  } else {
    parts.base = std::string(name.substr(0, dot));
    parts.extension = std::string(name.substr(dot + 1));
  }
  return parts;
}

std::string PathRulesHost::JoinPath(const PathParts& parts) {
  std::string path = parts.drive + parts.directory + parts.base;
  if (!parts.extension.empty()) path += "." + parts.extension;
  return path;
}

bool PathRulesHost::SamePath(std::string_view a, std::string_view b) {
  return FullPath(a) == FullPath(b);
}

bool PathRulesHost::EnvironmentHas(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value && *value;
}

bool PathRulesHost::RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "yarshift-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data())) path_ = buffer.data();
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  bytes = content.str();
  return true;
}

bool WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

void InProcessShell::RunChildAndWait(const std::string&, const std::string& argumentText) {
  Context child(host_);
  RunProgram(child, *this, argumentText);
  childLog += child.log.text;
}

}  // namespace yarshift::testing
