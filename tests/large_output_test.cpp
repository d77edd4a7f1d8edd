// A script whose output fills many of the writer's blocks is checked and
// written on the writer's own thread, while the same conversion in memory
// runs on the caller's thread alone: both must give the same bytes, the
// structure markers included, and the same log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/memory_run.h"
#include "convert/conversion_run.h"
#include "e2e_support.h"
#include "model/context.h"

namespace yarshift {
namespace {

namespace fs = std::filesystem;

const fs::path kFixture = fs::path(YARSHIFT_SOURCE_DIR) / "tests" / "e2e" / "label_unbalanced_run";

// Copies of the fixture's script, each with labels of its own: jumps that
// the label counters cannot follow in every copy.
std::string ManyCopies(int copies) {
  std::string one;
  testing::ReadFileBytes((kFixture / "script.yar").string(), one);
  std::string script;
  for (int copy = 0; copy < copies; ++copy) {
    const std::string suffix = "_" + std::to_string(copy);
    for (size_t from = 0; from < one.size();) {
      size_t end = one.find('\n', from);
      std::string line = one.substr(from, end - from);
      from = end == std::string::npos ? one.size() : end + 1;
      // Labels are "L" and a digit, in jumps and definitions alike.
      for (size_t at = line.find(" L"); at != std::string::npos; at = line.find(" L", at + 1)) {
        line.insert(at + 3, suffix);
      }
      if (line.size() >= 2 && line[0] == 'L' && line[1] >= '0' && line[1] <= '9') {
        line.insert(2, suffix);
      }
      script += line + "\n";
    }
  }
  return script;
}

TEST(LargeOutput, WriterThreadWritesWhatTheConversionInMemoryWrites) {
  testing::TempFolder folder;
  const std::string script = folder.path() + "/many.yar";
  const std::string definitions = (kFixture / "Yarshift.dat").string();
  ASSERT_TRUE(testing::WriteFileBytes(script, ManyCopies(20000)));

  testing::SystemHost host;
  Context ctx(host);
  ASSERT_EQ(LoadContextDefinitions(ctx, definitions), 0);
  ctx.log.text.clear();
  ctx.options.phase = Phase::kSingle;
  ctx.options.neutralHeader = true;
  ctx.definitionsPath = definitions;
  ASSERT_EQ(ConvertScript(ctx, script), 0);
  std::string written;
  testing::ReadFileBytes(folder.path() + "/many.ya3", written);
  // Many blocks: the crossed jumps of every copy written by the structurer.
  ASSERT_GT(written.size(), 8u << 16);
  EXPECT_NE(written.find("do\t\t; L5_1000\r\n"), std::string::npos)
      << written.substr(written.size() - 2000);

  MessageLog memoryLog;
  MemoryConversion memory = ConvertInMemory(
      host, ctx.definitions, ctx.options, script,
      [&](Context& each, bool) { each.definitionsPath = definitions; }, memoryLog);
  ASSERT_EQ(memory.status, 0);
  EXPECT_TRUE(memory.output == written) << "the outputs differ";
  EXPECT_EQ(memoryLog.text, ctx.log.text);
}

}  // namespace
}  // namespace yarshift
