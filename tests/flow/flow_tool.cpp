// yarshift-flow: the flow harness as a tool.
//
//   yarshift-flow generate SEED COUNT FOLDER
//       writes COUNT generated scripts (g00000.yar ...) into FOLDER
//   yarshift-flow check SCRIPT OUTPUT [SEED]
//       runs a script and its output side by side; exit 0 when they agree
//   yarshift-flow measure PROGRAM SEED COUNT FOLDER [PATTERNS] [JOBS]
//       converts COUNT generated scripts (and every script of PATTERNS) with
//       PROGRAM in the default mode and with /1, each in a folder of its own
//       under FOLDER, and prints the shares of the outcomes
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "flow/check.h"
#include "flow/generator.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace yarshift::flow;

namespace {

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

// Runs PROGRAM with `arguments`, output discarded, in a process group of its
// own so that a conversion that hangs is ended with its phase-one child.
// Gives the exit status, or -1 for a signal or a time-out.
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
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid;
  int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

enum class Outcome { kClean, kMarked, kWrong, kFailed };

struct Result {
  Outcome outcome = Outcome::kFailed;
  int helpers = 0;
  std::string difference;
};

Result Classify(const fs::path& script, int status, uint64_t seed) {
  Result result;
  fs::path output = fs::path(script).replace_extension(".ya3");
  if (status != 0 && status != 2) return result;
  if (!fs::exists(output)) return result;
  FlowVerdict verdict = CheckFlow(ReadFile(script), ReadFile(output), seed);
  result.helpers = verdict.helpers;
  result.difference = verdict.balanced ? verdict.difference : "unbalanced: " + verdict.difference;
  if (status == 2 || verdict.markers > 0)
    result.outcome = Outcome::kMarked;
  else if (verdict.equivalent && verdict.balanced)
    result.outcome = Outcome::kClean;
  else
    result.outcome = Outcome::kWrong;
  return result;
}

struct Job {
  fs::path script;
  std::string shapes;
  bool pattern = false;
};

std::vector<Result> ConvertAll(const std::string& program, const std::vector<Job>& jobs,
                               const std::vector<std::string>& switches, int threads,
                               uint64_t seed) {
  std::vector<Result> results(jobs.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (size_t i = next++; i < jobs.size(); i = next++) {
        std::vector<std::string> arguments = {jobs[i].script.string()};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        int status = RunConverter(program, arguments);
        results[i] = Classify(jobs[i].script, status, seed + i);
      }
    });
  for (std::thread& thread : pool) thread.join();
  return results;
}

std::string Share(int part, int whole) {
  char text[64];
  std::snprintf(text, sizeof text, "%6d  %5.1f%%", part, whole ? 100.0 * part / whole : 0.0);
  return text;
}

void Report(const std::string& mode, const std::vector<Job>& jobs,
            const std::vector<Result>& results) {
  int counts[4] = {}, generated = 0, helped = 0, helpers = 0;
  std::map<std::string, std::pair<int, int>> shapes;  // shape -> clean, all
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].pattern) continue;
    ++generated;
    ++counts[static_cast<int>(results[i].outcome)];
    if (results[i].helpers > 0) ++helped, helpers += results[i].helpers;
    std::stringstream list(jobs[i].shapes);
    std::string shape;
    while (std::getline(list, shape, ','))
      if (!shape.empty()) {
        shapes[shape].second++;
        if (results[i].outcome == Outcome::kClean) shapes[shape].first++;
      }
  }
  std::cout << "mode " << mode << ": " << generated << " generated scripts\n"
            << "  clean and equivalent  " << Share(counts[0], generated) << "\n"
            << "  marked (exit 2)       " << Share(counts[1], generated) << "\n"
            << "  wrong with exit 0     " << Share(counts[2], generated) << "\n"
            << "  failed (exit 1, crash, time-out) " << Share(counts[3], generated) << "\n"
            << "  needed helper variables " << Share(helped, generated) << ", "
            << (helped ? static_cast<double>(helpers) / helped : 0.0) << " per such script\n"
            << "  clean by shape (scripts holding it):\n";
  for (const auto& [shape, tally] : shapes)
    std::cout << "    " << shape << std::string(20 - std::min<size_t>(20, shape.size()), ' ')
              << Share(tally.first, tally.second) << " of " << tally.second << "\n";
  static const char* kNames[] = {"clean", "marked", "WRONG (exit 0)", "failed"};
  for (size_t i = 0; i < jobs.size(); ++i)
    if (jobs[i].pattern)
      std::cout << "  pattern " << jobs[i].script.filename().string() << ": "
                << kNames[static_cast<int>(results[i].outcome)]
                << (results[i].outcome == Outcome::kClean ? "" : "  " + results[i].difference)
                << "\n";
}

std::vector<Job> Prepare(const fs::path& folder, uint64_t seed, int count,
                         const fs::path& patterns) {
  fs::create_directories(folder);
  std::vector<Job> jobs;
  for (int i = 0; i < count; ++i) {
    SeededRandom random(Mix(seed) + static_cast<uint64_t>(i));
    GeneratedScript script = GenerateScript(random);
    char name[32];
    std::snprintf(name, sizeof name, "g%05d.yar", i);
    Job job{folder / name, {}, false};
    for (Shape shape : script.shapes) job.shapes += std::string(ShapeName(shape)) + ",";
    WriteFile(job.script, script.text);
    jobs.push_back(job);
  }
  if (!patterns.empty() && fs::is_directory(patterns)) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(patterns))
      if (entry.path().extension() == ".yar") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing);
      jobs.push_back({folder / file.filename(), {}, true});
    }
  }
  return jobs;
}

int Measure(int argc, char** argv) {
  if (argc < 6) return 64;
  std::string program = fs::absolute(argv[2]).string();
  uint64_t seed = std::stoull(argv[3]);
  int count = std::stoi(argv[4]);
  fs::path folder = argv[5];
  fs::path patterns = argc > 6 ? fs::path(argv[6]) : fs::path();
  int threads =
      argc > 7 ? std::stoi(argv[7]) : static_cast<int>(std::thread::hardware_concurrency());
  auto started = std::chrono::steady_clock::now();
  for (const auto& [mode, switches] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"default", {"/Q", "/X"}}, {"/1", {"/Q", "/X", "/1"}}}) {
    std::vector<Job> jobs =
        Prepare(folder / (mode == "/1" ? "one" : "default"), seed, count, patterns);
    std::vector<Result> results = ConvertAll(program, jobs, switches, threads, seed);
    Report(mode, jobs, results);
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::cout << "seed " << seed << ", " << took.count() << " s\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "generate" && argc == 5) {
    fs::create_directories(argv[4]);
    for (int i = 0; i < std::stoi(argv[3]); ++i) {
      SeededRandom random(Mix(std::stoull(argv[2])) + static_cast<uint64_t>(i));
      char name[32];
      std::snprintf(name, sizeof name, "g%05d.yar", i);
      WriteFile(fs::path(argv[4]) / name, GenerateScript(random).text);
    }
    return 0;
  }
  if (command == "check" && (argc == 4 || argc == 5)) {
    FlowVerdict verdict =
        CheckFlow(ReadFile(argv[2]), ReadFile(argv[3]), argc == 5 ? std::stoull(argv[4]) : 1);
    std::cout << (verdict.equivalent ? "equivalent" : "differs: " + verdict.difference)
              << (verdict.balanced ? "" : " (blocks do not balance)") << ", " << verdict.markers
              << " marker lines, " << verdict.helpers << " helper variables\n";
    return verdict.equivalent ? 0 : 1;
  }
  if (command == "measure") {
    int status = Measure(argc, argv);
    if (status == 0) return 0;
  }
  std::cerr << "usage: yarshift-flow generate SEED COUNT FOLDER\n"
               "       yarshift-flow check SCRIPT OUTPUT [SEED]\n"
               "       yarshift-flow measure PROGRAM SEED COUNT FOLDER [PATTERNS] [JOBS]\n";
  return 64;
}
