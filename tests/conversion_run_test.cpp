/*
 * Runs ConvertScript on a small script in a temporary folder and checks its result code, the log
 * text and line count, and in many cases the files left behind. The fixture writes the script
 * before each test, and a test then replaces it, adds an output file or sets the shared fault
 * plan. The host was built on that same plan object, so a fault set in the test body reaches the
 * conversion through ctx.
 */
#include "convert/conversion_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"
#include "support/fault_files_host.h"

namespace yarshift {
namespace {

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
  // Members are initialised in this order, and each needs the one before it: the host takes the
  // plan, and ctx takes the host by dereferencing it. Moving ctx above host would dereference a
  // pointer not yet constructed.
  std::shared_ptr<testing::FaultPlan> plan = std::make_shared<testing::FaultPlan>();
  std::unique_ptr<Host> host = testing::CreateFaultHost(plan);
  Context ctx{*host};
  std::string script;
};

TEST_F(ConversionRunTest, OutputKeepsEveryDotOfTheBaseName) {
  EXPECT_EQ(ConvertScript(ctx, script), 0);
  // Only the last extension is replaced, so a.b.yar becomes a.b.ya3 and not a.ya3. The script was
  // written with a bare line feed, while the output line ends in CR LF.
  EXPECT_NE(Read(folder.path() + "/a.b.ya3").find("; only a comment\r\n"), std::string::npos);
  EXPECT_EQ(ctx.log.text, "");
  EXPECT_EQ(ctx.log.lineNumber, 1);
}

// The output name a second name of the script itself.
TEST_F(ConversionRunTest, ScriptThatIsItsOwnOutputIsRefused) {
  // A hard link gives one file two names, so comparing the paths would not show that writing the
  // output destroys the script.
  ASSERT_EQ(::link(script.c_str(), (folder.path() + "/a.b.ya3").c_str()), 0);
  EXPECT_EQ(ConvertScript(ctx, script), 1);
  EXPECT_EQ(ctx.log.text,
            "\r\nERROR at line : 0\r\n\tScript file has the output extension, not converted :  " +
                script + "\r\n");
  EXPECT_EQ(Read(script), "; only a comment\n");
}

// A stop asked for during the conversion ends it before the next line: the
// old output stays as it was and no temporary file is left beside it.
TEST_F(ConversionRunTest, StopBeforeALineKeepsTheOldOutput) {
  ASSERT_TRUE(testing::WriteFileBytes(script, "; one\n; two\n; three\n"));
  const std::string output = folder.path() + "/a.b.ya3";
  ASSERT_TRUE(testing::WriteFileBytes(output, "old output"));
  int asked = 0;
  // Only the third call answers true. Two lines have been counted by then, hence the lineNumber of
  // 2 below.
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
  // The script and the old output; a leftover temporary file would make it three.
  EXPECT_EQ(files, 2u);
}

TEST_F(ConversionRunTest, MissingScriptIsReported) {
  EXPECT_EQ(ConvertScript(ctx, "missing.yar"), 1);
  EXPECT_EQ(ctx.log.text, "\r\nERROR at line : 0\r\n\tCannot open script file :  missing.yar\r\n");
}

TEST_F(ConversionRunTest, OutputThatCannotBeOpenedIsReported) {
  plan->refuseCreate = "a.b.ya3";
  EXPECT_EQ(ConvertScript(ctx, script), 1);
  EXPECT_EQ(ctx.log.text, "\r\nERROR at line : 0\r\n\tCannot open Output script file :  " +
                              folder.path() + "/a.b.ya3 (Permission denied)\r\n");
}

TEST_F(ConversionRunTest, FifoAsOutputIsRefused) {
  const std::string output = folder.path() + "/a.b.ya3";
  // Opening a FIFO for writing normally waits for a reader, so a conversion that did so here would
  // hang instead of failing.
  ASSERT_EQ(::mkfifo(output.c_str(), 0644), 0);
  EXPECT_EQ(ConvertScript(ctx, script), 1);
  EXPECT_NE(ctx.log.text.find("\tOutput script file is not a regular file :  " + output + "\r\n"),
            std::string::npos);
}

// A write that fails, however early, keeps the old output and leaves no
// temporary file.
TEST_F(ConversionRunTest, FailedWriteKeepsTheOldOutput) {
  const std::string output = folder.path() + "/a.b.ya3";
  ASSERT_TRUE(testing::WriteFileBytes(output, "old output"));
  plan->failWrite = 1;
  EXPECT_EQ(ConvertScript(ctx, script), 1);
  EXPECT_NE(ctx.log.text.find("Cannot write Output script file :  " + output), std::string::npos)
      << ctx.log.text;
  EXPECT_EQ(Read(output), "old output");
  EXPECT_EQ(plan->events, std::vector<std::string>{"write failed a.b.ya3"});
}

TEST_F(ConversionRunTest, OverlongLineCountsAsTwo) {
  // The first line is 1 + 1,499 = 1,500 characters and arrives as two pieces; with the short
  // second line that makes the count 3.
  ASSERT_TRUE(testing::WriteFileBytes(script, ";" + std::string(1499, 'x') + "\n;\n"));
  EXPECT_EQ(ConvertScript(ctx, script), 0);
  EXPECT_EQ(ctx.log.lineNumber, 3);
}

}  // namespace
}  // namespace yarshift
