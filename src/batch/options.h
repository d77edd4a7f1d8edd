// The command line of the batch program.
#pragma once

#include <string>
#include <vector>

namespace yarshift::batch {

enum class ReportFormat {
  kText,    // a line per script, diagnostics on standard error, a summary
  kJson,    // one JSON document
  kSarif,   // one SARIF 2.1.0 log
  kJunit,   // one JUnit XML document, a test case per script
  kGithub,  // GitHub workflow annotations, a line per diagnostic
};

struct BatchOptions {
  std::vector<std::string> paths;  // scripts and folders
  // A file listing further paths, one a line ("-": standard input), or
  // separated by NUL characters with `nulSeparated`.
  std::string filesFrom;
  bool nulSeparated = false;          // -0
  std::vector<std::string> excludes;  // glob patterns
  std::string definitionsPath;        // empty: the shipped definitions file
  unsigned jobs = 0;                  // 0: one per hardware thread
  // The conversion switches of the single-script program.
  bool onePhase = false;         // /1
  bool reference = false;        // /R
  bool insertSource = false;     // /C
  bool forceErrorLevel = false;  // /G
  bool neutralHeader = false;    // /X
  // Where the outputs go and whether they are written.
  std::string outputDir;  // empty: beside each script
  bool check = false;     // write nothing; exit 1 when an output would change
  bool diff = false;      // print a unified diff of every change; write nothing
  bool toStdout = false;  // print the one script's output instead of writing it
  bool force = false;     // replace outputs edited after their conversion
  ReportFormat format = ReportFormat::kText;
  bool quiet = false;      // only the scripts that need a look, and the summary
  std::string reportPath;  // --report: the review page to write; empty: none
};

enum class ParseResult {
  kRun,   // options read; go on
  kDone,  // --help or --version: `text` is to be printed, exit 0
  kBad,   // bad command line: `text` is the message, exit 1
};

// The version the batch gives: the single-script program's version text
// ("1.0.5").
std::string VersionText();

// Reads the arguments after the program name. Never throws.
ParseResult ParseCommandLine(const std::vector<std::string>& arguments, BatchOptions& options,
                             std::string& text);

}  // namespace yarshift::batch
