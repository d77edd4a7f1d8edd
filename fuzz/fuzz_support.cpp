/*
 * Turns the bytes of an input into files in one temporary folder and stands in for the user and
 * system around a run. Creating the folder also makes it the current directory, so the conversion
 * finds the files by relative name. Folder and Host last for the whole process, so files stay
 * until ClearWorkFolder runs.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/platform.h"

namespace yarshift::fuzz {

namespace fs = std::filesystem;

std::vector<std::string> SplitParts(const uint8_t* data, size_t size, size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  // Stops one part short of `count`, so later separators stay in the last part: with a count of 2,
  // three separated texts give the first, then the other two still joined.
  while (parts.size() + 1 < count) {
    size_t at = rest.find(kPartSeparator);
    if (at == std::string_view::npos) break;
    parts.emplace_back(rest.substr(0, at));
    rest.remove_prefix(at + kPartSeparator.size());
  }
  parts.emplace_back(rest);
  parts.resize(count);
  return parts;
}

const std::string& WorkFolder() {
  // Never destroyed: the clean-up at exit still needs the name.
  static const std::string& folder = *new std::string([] {
    // Memory-backed when the system has it: the targets write files on
    // every input.
    std::string base =
        fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
    std::string pattern = base + "/yarshift-fuzz-XXXXXX";
    // mkdtemp fills in the X's inside `pattern` and returns a pointer into it, hence the copy
    // returned below.
    char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) std::abort();
    fs::current_path(made);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(WorkFolder(), ignored);
    });
    return std::string(made);
  }());
  return folder;
}

void WriteWorkFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(WorkFolder() + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ClearWorkFolder() {
  std::error_code ignored;
  // Only the entries go; the folder itself must stay, being the current directory.
  for (const fs::directory_entry& entry : fs::directory_iterator(WorkFolder(), ignored)) {
    fs::remove_all(entry.path(), ignored);
  }
}

Host& FuzzHost() {
  static std::unique_ptr<Host> host = CreateHost();
  return *host;
}

// Overwrites all seven fields, so earlier values are lost; bit 7 is ignored.
void ApplyOptionBits(Options& options, uint8_t bits) {
  options.insertSource = bits & 1;
  options.writeReference = bits & 2;
  options.forceErrorLevel = bits & 4;
  options.traceParameters = bits & 8;
  options.traceStatements = bits & 16;
  options.traceDefinitions = bits & 32;
  options.neutralHeader = bits & 64;
}

std::string FuzzShell::ExecutablePath() { return WorkFolder() + "/Yarshift"; }

bool FuzzShell::GetVersionText(const std::string&, std::string& text) {
  text = "1.0.5.0";
  return true;
}

bool FuzzShell::AskForScript(std::string& path) {
  if (chosenScript.empty()) return false;
  path = chosenScript;
  return true;
}

// Passing this same shell on lets `childRuns` count a nested child too.
ChildResult FuzzShell::RunChildAndWait(const std::string&, const std::string& argumentText) {
  // A child that started a child of its own would never end.
  if (++childRuns > 1) std::abort();
  Context child(FuzzHost());
  ChildResult result;
  result.started = true;
  result.status = static_cast<int>(RunProgram(child, *this, argumentText));
  result.log = child.log.text;
  return result;
}

}  // namespace yarshift::fuzz
