#include "model/memory_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"
#include "text/text_file.h"

namespace yarshift {
namespace {

// The bytes `host` reads at `path`, or "(missing)".
std::string Read(Host& host, const std::string& path) {
  std::string bytes;
  return ReadWholeFile(host, path, bytes) ? bytes : "(missing)";
}

// Reads go to memory, then to the frozen files, then to the disk; writes
// and removals never reach the disk.
TEST(MemoryHost, ReadsMemoryThenFrozenThenDiskAndWritesNothingToDisk) {
  testing::TempFolder folder;
  const std::string dir = folder.path() + "/";
  for (const char* name : {"written", "frozen", "hidden", "disk"}) {
    ASSERT_TRUE(testing::WriteFileBytes(dir + name, std::string("disk ") + name));
  }
  FrozenFiles frozen{{dir + "written", "frozen written"},
                     {dir + "frozen", "frozen frozen"},
                     {dir + "hidden", std::nullopt}};
  testing::SystemHost system;
  MemoryHost memory(system, &frozen);
  memory.files[dir + "written"] = "memory written";

  const struct {
    const char* name;
    const char* read;
    FileKind kind;
  } cases[] = {
      {"written", "memory written", FileKind::kRegular},
      {"frozen", "frozen frozen", FileKind::kRegular},
      {"hidden", "(missing)", FileKind::kMissing},  // frozen as missing: missing now
      {"disk", "disk disk", FileKind::kRegular},
      {"none", "(missing)", FileKind::kMissing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(memory, dir + c.name), c.read) << c.name;
    EXPECT_EQ(memory.KindOf(dir + c.name), c.kind) << c.name;
  }

  TextWriter writer;
  ASSERT_TRUE(writer.Open(memory, dir + "disk"));
  writer.Write("new\n");
  EXPECT_EQ(Read(memory, dir + "disk"), "disk disk");  // not before it is closed
  ASSERT_TRUE(writer.Close());
  EXPECT_EQ(Read(memory, dir + "disk"), "new\r\n");
  EXPECT_TRUE(memory.RemoveFile(dir + "written"));
  EXPECT_FALSE(memory.RemoveFile(dir + "frozen"));  // only what memory holds goes
  EXPECT_EQ(Read(memory, dir + "written"), "frozen written");
  for (const char* name : {"written", "frozen", "hidden", "disk"}) {
    EXPECT_EQ(Read(system, dir + name), std::string("disk ") + name) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "none"));
  EXPECT_FALSE(writer.Open(memory, ""));
}

}  // namespace
}  // namespace yarshift
