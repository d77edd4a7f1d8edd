#include "convert/conversion_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"

namespace yarshift {
namespace {

// Path rules of the system, with the output path and the same-file test
// under the test's control.
class SteeredHost : public testing::PathRulesHost {
 public:
  std::string JoinPath(const PathParts& parts) override {
    bool output = parts.extension == "ya3" && !outputPath.empty();
    return output ? outputPath : PathRulesHost::JoinPath(parts);
  }
  bool SamePath(std::string_view a, std::string_view b) override {
    return sameFile || PathRulesHost::SamePath(a, b);
  }
  std::string outputPath;
  bool sameFile = false;
};

class ConversionRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script = folder.path() + "/a.b.yar";
    ASSERT_TRUE(testing::WriteFileBytes(script, "; only a comment\n"));
  }
  std::string Read(const std::string& path) {
    std::string bytes;
    testing::ReadFileBytes(path, bytes);
    return bytes;
  }

  testing::TempFolder folder;
  SteeredHost host;
  Context ctx{host};
  std::string script;
};

TEST_F(ConversionRunTest, OutputKeepsEveryDotOfTheBaseName) {
  EXPECT_EQ(ConvertScript(ctx, script), 0);
  EXPECT_NE(Read(folder.path() + "/a.b.ya3").find("; only a comment\r\n"), std::string::npos);
  EXPECT_EQ(ctx.log.text, "");
  EXPECT_EQ(ctx.log.lineNumber, 1);
}

TEST_F(ConversionRunTest, ScriptThatIsItsOwnOutputIsRefused) {
  host.sameFile = true;
  EXPECT_EQ(ConvertScript(ctx, script), 1);
  EXPECT_EQ(ctx.log.text,
            "\r\nERROR at line : 0\r\n\tScript file has the output extension, not converted :  " +
                script + "\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/a.b.ya3"));
  EXPECT_EQ(Read(script), "; only a comment\n");
}

// A stop asked for during the conversion ends it before the next line: the
// old output stays as it was and no temporary file is left beside it.
TEST_F(ConversionRunTest, StopBeforeALineKeepsTheOldOutput) {
  ASSERT_TRUE(testing::WriteFileBytes(script, "; one\n; two\n; three\n"));
  const std::string output = folder.path() + "/a.b.ya3";
  ASSERT_TRUE(testing::WriteFileBytes(output, "old output"));
  int asked = 0;
  ctx.stopRequested = [&asked] { return ++asked == 3; };
  EXPECT_EQ(ConvertScript(ctx, script), 1);
  EXPECT_EQ(ctx.log.lineNumber, 2);
  EXPECT_EQ(ctx.log.text,
            "\r\nConversion stopped, the output is left as it was : " + output + "\r\n");
  EXPECT_EQ(Read(output), "old output");
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2u);
}

TEST_F(ConversionRunTest, MissingScriptIsReported) {
  EXPECT_EQ(ConvertScript(ctx, "missing.yar"), 1);
  EXPECT_EQ(ctx.log.text, "\r\nERROR at line : 0\r\n\tCannot open script file :  missing.yar\r\n");
}

TEST_F(ConversionRunTest, OutputThatCannotBeOpenedIsReported) {
  host.outputPath = folder.path() + "/no/such/folder/a.ya3";
  EXPECT_EQ(ConvertScript(ctx, script), 1);
  EXPECT_EQ(ctx.log.text, "\r\nERROR at line : 0\r\n\tCannot open Output script file :  " +
                              host.outputPath + "\r\n");
}

TEST_F(ConversionRunTest, DeviceAsOutputIsRefused) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  host.outputPath = "/dev/full";
  EXPECT_EQ(ConvertScript(ctx, script), 1);
  EXPECT_NE(ctx.log.text.find("\tOutput script file is not a regular file :  /dev/full\r\n"),
            std::string::npos);
}

TEST_F(ConversionRunTest, OverlongLineCountsAsTwo) {
  ASSERT_TRUE(testing::WriteFileBytes(script, ";" + std::string(1499, 'x') + "\n;\n"));
  EXPECT_EQ(ConvertScript(ctx, script), 0);
  EXPECT_EQ(ctx.log.lineNumber, 3);
}

}  // namespace
}  // namespace yarshift
