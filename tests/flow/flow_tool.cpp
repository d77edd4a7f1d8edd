// yarshift-flow: the flow harness as a tool.
//
//   yarshift-flow generate SEED COUNT FOLDER [SHAPE]
//       writes COUNT generated scripts (g00000.yar ...) into FOLDER, of the
//       one shape SHAPE when it is named (error_exits, menu, ...)
//   yarshift-flow check SCRIPT OUTPUT [SEED]
//       runs a script and its output side by side; exit 0 when they agree
//   yarshift-flow measure PROGRAM SEED COUNT FOLDER [PATTERNS] [JOBS]
//       converts COUNT generated scripts (and every script of PATTERNS) with
//       PROGRAM in the default mode and with /1, each in a folder of its own
//       under FOLDER, and prints the shares of the outcomes
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "flow/check.h"
#include "flow/generator.h"
#include "flow/measure.h"

namespace fs = std::filesystem;
using namespace yarshift::flow;

namespace {

// One script of a measuring run. `shapes` holds the shape names with a comma after each
// ("menu,sub_retry,"), and stays empty for a pattern, which Report leaves out of the shares and
// lists by itself.
struct Job {
  fs::path script;
  std::string shapes;
  bool pattern = false;
};

// A `whole` of 0 gives 0.0% instead of a division by zero, as for a run without generated scripts.
// The fixed widths keep the columns aligned: 1 of 8 gives a count padded to six places, then
// 12.5%.
std::string Share(int part, int whole) {
  char text[64];
  std::snprintf(text, sizeof text, "%6d  %5.1f%%", part, whole ? 100.0 * part / whole : 0.0);
  return text;
}

// The shares of the outcomes over the generated scripts, those of each shape
// alone and with others, the helper variables, and each pattern's outcome.
void Report(const std::string& mode, const std::vector<Job>& jobs,
            const std::vector<ConversionResult>& results) {
  // `counts` is indexed by the numeric value of Outcome, and the table below prints slots 0 to 3
  // as clean, marked, wrong and failed. The enumerators must keep that order, and a fifth would
  // need a larger array and a line of its own.
  int counts[4] = {}, generated = 0, helped = 0, helpers = 0;
  struct Tally {
    // `all` includes the scripts counted in `alone`; the `clean` fields count the clean outcomes
    // among each.
    int clean = 0, all = 0, cleanAlone = 0, alone = 0;
  };
  std::map<std::string, Tally> shapes;
  for (size_t i = 0; i < jobs.size(); ++i) {
    // Patterns are skipped here so that `generated`, the whole of every share, counts random
    // scripts alone. `results[i]` is taken as the result of `jobs[i]`, so the two vectors must
    // keep the same order.
    if (jobs[i].pattern) continue;
    ++generated;
    bool clean = results[i].outcome == Outcome::kClean;
    ++counts[static_cast<int>(results[i].outcome)];
    if (results[i].helpers > 0) ++helped, helpers += results[i].helpers;
    std::vector<std::string> names;
    std::stringstream list(jobs[i].shapes);
    // The comma that ends the list yields no empty name: after the last one the stream is at its
    // end and getline fails, so "menu,sub_retry," gives two names.
    for (std::string shape; std::getline(list, shape, ',');) names.push_back(shape);
    for (const std::string& shape : names) {
      Tally& tally = shapes[shape];
      ++tally.all, tally.clean += clean;
      // A script of one shape counts in both columns. One that drew the same shape twice has two
      // names, so it adds 2 to `all` and nothing to `alone`.
      if (names.size() == 1) ++tally.alone, tally.cleanAlone += clean;
    }
  }
  std::cout << "mode " << mode << ": " << generated << " generated scripts\n"
            << "  clean and equivalent     " << Share(counts[0], generated) << "\n"
            << "  marked (exit 2)          " << Share(counts[1], generated) << "\n"
            << "  wrong with exit 0        " << Share(counts[2], generated) << "\n"
            << "  failed (exit 1, crash)   " << Share(counts[3], generated) << "\n"
            << "  needed helper variables  " << Share(helped, generated) << ", "
            << (helped ? static_cast<double>(helpers) / helped : 0.0) << " per such script\n"
            << "  clean by shape               alone               with others too\n";
  // The min keeps the unsigned subtraction from wrapping for a name longer than 20 characters,
  // which then gets no padding.
  for (const auto& [shape, tally] : shapes)
    std::cout << "    " << shape << std::string(20 - std::min<size_t>(20, shape.size()), ' ')
              << Share(tally.cleanAlone, tally.alone) << " of " << tally.alone << "   "
              << Share(tally.clean, tally.all) << " of " << tally.all << "\n";
  for (size_t i = 0; i < jobs.size(); ++i)
    if (jobs[i].pattern)
      std::cout << "  pattern " << jobs[i].script.stem().string() << ": "
                << OutcomeName(results[i].outcome)
                << (results[i].outcome == Outcome::kClean ? "" : "; " + results[i].difference)
                << "\n";
}

// Fills `folder` with the scripts of one mode and returns a job for each: first the generated ones
// by number, then the patterns by path. The same seed and count give the same generated texts, so
// both modes of Measure are compared on equal input.
std::vector<Job> Prepare(const fs::path& folder, uint64_t seed, int count,
                         const fs::path& patterns) {
  fs::create_directories(folder);
  std::vector<Job> jobs;
  for (int i = 0; i < count; ++i) {
    // Each script has a generator of its own, seeded from the run's seed and its number. Script 42
    // is therefore the same whatever `count` is, and `generate` without a shape writes the same
    // text for the same seed.
    SeededRandom random(Mix(seed) + static_cast<uint64_t>(i));
    GeneratedScript script = GenerateScript(random);
    char name[32];
    std::snprintf(name, sizeof name, "g%05d.yar", i);
    Job job{folder / name, {}, false};
    for (Shape shape : script.shapes) job.shapes += std::string(ShapeName(shape)) + ",";
    WriteFile(job.script, script.text);
    jobs.push_back(job);
  }
  // A `patterns` path that is empty or no folder adds no jobs and is not reported.
  if (!patterns.empty() && fs::is_directory(patterns)) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(patterns))
      if (entry.path().extension() == ".yar") files.push_back(entry.path());
    // A directory iterator gives no fixed order; sorting keeps the report's pattern lines in the
    // same order from run to run.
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
  // Made absolute so that a relative PROGRAM still names the same file if a conversion is started
  // from another folder.
  std::string program = fs::absolute(argv[2]).string();
  uint64_t seed = std::stoull(argv[3]);
  int count = std::stoi(argv[4]);
  fs::path folder = argv[5];
  fs::path patterns = argc > 6 ? fs::path(argv[6]) : fs::path();
  int threads =
      argc > 7 ? std::stoi(argv[7]) : static_cast<int>(std::thread::hardware_concurrency());
  auto started = std::chrono::steady_clock::now();
  // Each mode gets freshly written scripts in a subfolder of its own, so neither run sees the
  // files of the other.
  for (const auto& [mode, switches] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"default", {"/Q", "/X"}}, {"/1", {"/Q", "/X", "/1"}}}) {
    // The mode name cannot serve as the folder name: "/1" begins with a slash, and appending such
    // a path would replace `folder` instead of extending it.
    std::vector<Job> jobs =
        Prepare(folder / (mode == "/1" ? "one" : "default"), seed, count, patterns);
    std::vector<fs::path> scripts;
    for (const Job& job : jobs) scripts.push_back(job.script);
    std::vector<ConversionResult> results =
        ConvertAndCheckAll(program, scripts, switches, seed, threads);
    Report(mode, jobs, results);
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::cout << "seed " << seed << ", " << took.count() << " s\n";
  return 0;
}

// Writes the generated scripts; with a shape name, scripts of that shape
// alone.
int Generate(int argc, char** argv) {
  // Stays empty when no shape is named, which later selects the random mix of GenerateScript. An
  // unknown name ends the command before the folder is created.
  std::vector<Shape> only;
  if (argc == 6) {
    for (int shape = 0; shape < static_cast<int>(Shape::kCount); ++shape)
      if (argv[5] == std::string(ShapeName(static_cast<Shape>(shape))))
        only.push_back(static_cast<Shape>(shape));
    if (only.empty()) {
      std::cerr << "no shape " << argv[5] << "\n";
      return 64;
    }
  }
  fs::create_directories(argv[4]);
  for (int i = 0; i < std::stoi(argv[3]); ++i) {
    // The same seeding as in Prepare, so a script of a `measure` run can be written again from its
    // seed and number.
    SeededRandom random(Mix(std::stoull(argv[2])) + static_cast<uint64_t>(i));
    char name[32];
    std::snprintf(name, sizeof name, "g%05d.yar", i);
    GeneratedScript script = only.empty() ? GenerateScript(random) : GenerateShapes(random, only);
    WriteFile(fs::path(argv[4]) / name, script.text);
  }
  return 0;
}

}  // namespace

// Exit codes: 0 for success, 1 when `check` finds a difference, 64 for wrong usage. A command with
// the wrong number of arguments matches no branch and reaches the usage text.
int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "generate" && (argc == 5 || argc == 6)) return Generate(argc, argv);
  if (command == "check" && (argc == 4 || argc == 5)) {
    FlowVerdict verdict =
        CheckFlow(ReadFile(argv[2]), ReadFile(argv[3]), argc == 5 ? std::stoull(argv[4]) : 1);
    std::cout << (verdict.equivalent ? "equivalent" : "differs: " + verdict.difference)
              << (verdict.balanced ? "" : " (blocks do not balance)") << ", " << verdict.markers
              << " marker lines, " << verdict.helpers << " helper variables\n";
    // The verdict on behaviour alone sets the exit code; unbalanced blocks, marker lines and
    // helper variables are just printed.
    return verdict.equivalent ? 0 : 1;
  }
  // Measure checks its own argument count and returns 64 when it is too low; that falls through to
  // the usage text.
  if (command == "measure") {
    int status = Measure(argc, argv);
    if (status == 0) return 0;
  }
  std::cerr << "usage: yarshift-flow generate SEED COUNT FOLDER [SHAPE]\n"
               "       yarshift-flow check SCRIPT OUTPUT [SEED]\n"
               "       yarshift-flow measure PROGRAM SEED COUNT FOLDER [PATTERNS] [JOBS]\n";
  return 64;
}
