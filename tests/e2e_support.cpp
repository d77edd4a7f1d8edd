/*
 * Backs the tests with real files and processes: temporary folders, byte-exact and text-mode file
 * access, a shell runner, and the conversion's child phase run as a nested call. RunShell builds
 * on TempFolder, ShellQuote and ReadFileBytes. Failures come back as return values or an empty
 * folder path, so callers must check them.
 */
#include "e2e_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "model/context.h"
#include "model/paths.h"
#include "text/text_file.h"

namespace yarshift::testing {

TempFolder::TempFolder() {
  // mkdtemp replaces the XXXXXX in place, so it needs a writable, null-terminated copy; if it
  // fails, path_ stays empty.
  std::string pattern = (std::filesystem::temp_directory_path() / "yarshift-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data())) path_ = buffer.data();
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  // An empty file sets failbit on content, not on in, so it still reads as success with empty
  // bytes.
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

bool ReadTextFile(const std::string& path, std::string& out) {
  SystemHost host;
  TextReader reader;
  if (!reader.Open(host, path)) return false;
  while (reader.ReadPiece(out, 1 << 20)) {
  }
  return true;
}

ChildResult InProcessShell::RunChildAndWait(const std::string&, const std::string& argumentText) {
  childTexts.push_back(argumentText);
  ChildResult result;
  if (inChild_) return result;
  Context child(host_);
  result.started = true;
  // The child gets this same shell, so a nested request comes back here and must find the flag
  // set.
  inChild_ = true;
  result.status = static_cast<int>(RunProgram(child, *this, argumentText));
  inChild_ = false;
  childLog += child.log.text;
  // As the terminal program does: the child's messages reach the parent's
  // log only when the first phase failed.
  result.log = child.log.text;
  return result;
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  // A quote closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ShellOutcome RunShell(const std::string& folder, const std::string& command) {
  ShellOutcome run;
  // Kept apart from folder so the captured streams don't appear among the command's files; they
  // must be read before this goes out of scope.
  TempFolder streams;
  std::string out = streams.path() + "/out", err = streams.path() + "/err";
  int raw = std::system(("cd " + ShellQuote(folder) + " && " + command + " >" + ShellQuote(out) +
                         " 2>" + ShellQuote(err))
                            .c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  ReadFileBytes(out, run.out);
  ReadFileBytes(err, run.err);
  return run;
}

}  // namespace yarshift::testing
