/*
 * Runs the converter as a child process on a script, then hands the texts of the script and of the
 * output to CheckFlow and turns its verdict into a ConversionResult. ConvertAndCheck does this for
 * one script; ConvertAndCheckAll spreads many over a pool of threads that take their work from a
 * shared counter.
 */
#include "flow/measure.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "flow/check.h"

extern char** environ;

namespace yarshift::flow {
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

int RunConverter(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // With group 0 the child leads a new group whose id is its own pid; the kill below relies on
  // that.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid;
  // posix_spawn returns an error number and does not search PATH, so `program` must be a path.
  int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      // The negative pid signals the whole group; the blocking wait after it reaps the child, so
      // that no zombie is left.
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ConversionResult ConvertAndCheck(const std::string& program, const fs::path& script,
                                 const std::vector<std::string>& switches, uint64_t seed) {
  ConversionResult result;
  fs::path output = fs::path(script).replace_extension(".ya3");
  std::error_code ignored;
  // An output left by an earlier run would otherwise pass for the result of a conversion that
  // wrote nothing.
  fs::remove(output, ignored);
  std::vector<std::string> arguments = {script.string()};
  arguments.insert(arguments.end(), switches.begin(), switches.end());
  result.status = RunConverter(program, arguments);
  // Status 2 is checked like 0 but reaches Classify as a flag; on other statuses, or without an
  // output, `outcome` keeps its kFailed default.
  if ((result.status != 0 && result.status != 2) || !fs::exists(output)) {
    result.difference = "exit status " + std::to_string(result.status);
    return result;
  }
  FlowVerdict verdict = CheckFlow(ReadFile(script), ReadFile(output), seed);
  result.helpers = verdict.helpers;
  result.equivalent = verdict.equivalent && verdict.balanced;
  result.difference = verdict.balanced ? verdict.difference : "unbalanced: " + verdict.difference;
  result.outcome = Classify(result.status == 2, verdict);
  return result;
}

std::vector<ConversionResult> ConvertAndCheckAll(const std::string& program,
                                                 const std::vector<fs::path>& scripts,
                                                 const std::vector<std::string>& switches,
                                                 uint64_t seed, int threads) {
  std::vector<ConversionResult> results(scripts.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < std::max(1, threads); ++t)
    pool.emplace_back([&] {
      // next++ gives each index to one thread, so results[i] has a single writer and needs no
      // lock. The seed depends on the index, not on the thread: with seed 10, script 2 is checked
      // with 12 whatever the thread count.
      for (size_t i = next++; i < scripts.size(); i = next++)
        results[i] = ConvertAndCheck(program, scripts[i], switches, seed + i);
    });
  for (std::thread& thread : pool) thread.join();
  return results;
}

}  // namespace yarshift::flow
