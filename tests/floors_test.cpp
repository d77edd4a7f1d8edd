// The floors of src/: a folder includes headers only of its own floor and of
// the floors below it (docs/design.md draws them). Read from the sources
// themselves, so a new include that reaches up fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace yarshift {
namespace {

namespace fs = std::filesystem;

// The folders each folder of src/ may include, its own included.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"log", {"log"}},
    {"text", {"text"}},
    {"definitions", {"definitions", "log", "text"}},
    {"model", {"model", "definitions", "log", "text"}},
    {"reference", {"reference", "model", "log", "text"}},
    {"convert", {"convert", "reference", "model", "definitions", "log", "text"}},
    {"app", {"app", "convert", "reference", "model", "definitions", "log", "text"}},
    {"batch", {"batch", "app", "convert", "reference", "model", "definitions", "log", "text"}},
    {"platform",
     {"platform", "batch", "app", "convert", "reference", "model", "definitions", "log", "text"}},
};

// The folder of a quoted include such as "model/context.h", or "" for one
// without a folder (a generated header).
std::string IncludedFolder(const std::string& line) {
  const std::string mark = "#include \"";
  if (line.rfind(mark, 0) != 0) return {};
  std::string path = line.substr(mark.size());
  size_t slash = path.find('/');
  size_t quote = path.find('"');
  return slash == std::string::npos || slash > quote ? std::string() : path.substr(0, slash);
}

TEST(Floors, EveryIncludeStaysOnItsFloorOrBelow) {
  const fs::path src = fs::path(YARSHIFT_SOURCE_DIR) / "src";
  size_t files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    std::string folder = fs::relative(entry.path(), src).begin()->string();
    auto allowed = kMayInclude.find(folder);
    ASSERT_NE(allowed, kMayInclude.end()) << "a folder without a floor: " << folder;
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      std::string included = IncludedFolder(line);
      if (included.empty()) continue;
      EXPECT_TRUE(allowed->second.count(included))
          << entry.path().string() << " includes " << line.substr(9);
    }
  }
  EXPECT_GT(files, 30u);
}

// The batch learns what a conversion said from the log's records: the text
// of the log is for people, and its shape may change with the log window.
TEST(Floors, BatchReadsLogRecordsNotLogText) {
  const fs::path batch = fs::path(YARSHIFT_SOURCE_DIR) / "src" / "batch";
  size_t files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(batch)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      for (const char* text : {"ERROR at line", "Warning at line", ".rendered", "log.text"}) {
        EXPECT_EQ(line.find(text), std::string::npos)
            << entry.path().string() << ":" << number << " reads the log's text: " << line;
      }
    }
  }
  EXPECT_GT(files, 5u);
}

// The symbol tables take the tables and the few facts of the conversion
// their rules use, never the whole context: the context holds the tables,
// not the other way round.
TEST(Floors, SymbolTablesTakeWhatTheyUse) {
  for (const char* name : {"symbols.h", "symbols.cpp"}) {
    std::ifstream in(fs::path(YARSHIFT_SOURCE_DIR) / "src" / "model" / name);
    ASSERT_TRUE(in) << name;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      EXPECT_EQ(line.find("Context"), std::string::npos) << name << ":" << number << ": " << line;
    }
  }
}

// The system is reached through the file services and the platform's
// backends: std::filesystem only in src/platform. Threads are started by
// their owners only: the batch's pool (batch/batch.cpp) and the script
// reader's and writer's threads (text/slot_thread.h).
TEST(Floors, FilesystemAndThreadsOnlyWhereTheyBelong) {
  const fs::path src = fs::path(YARSHIFT_SOURCE_DIR) / "src";
  const std::set<std::string> threadOwners = {"batch/batch.cpp", "text/slot_thread.h"};
  struct Rule {
    std::vector<std::string> marks;  // an include, and the names it gives
    const char* what;
  };
  const Rule filesystem{{"<filesystem>", "std::filesystem"}, "uses std::filesystem"};
  const Rule threads{{"<thread>", "std::thread", "std::jthread"}, "starts threads"};
  size_t files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), src).generic_string();
    std::vector<const Rule*> rules;
    if (relative.rfind("platform/", 0) != 0) rules.push_back(&filesystem);
    if (!threadOwners.count(relative)) rules.push_back(&threads);
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      for (const Rule* rule : rules) {
        for (const std::string& mark : rule->marks) {
          EXPECT_EQ(line.find(mark), std::string::npos)
              << relative << ":" << number << " " << rule->what << ": " << line;
        }
      }
    }
  }
  EXPECT_GT(files, 30u);
  for (const std::string& owner : threadOwners) EXPECT_TRUE(fs::exists(src / owner)) << owner;
}

}  // namespace
}  // namespace yarshift
