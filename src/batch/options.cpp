#include "batch/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>

#include "version.h"

namespace yarshift::batch {

namespace {

constexpr const char* kDescription =
    "Converts Yarvik version-2 scripts (.yar) into version-3 scripts (.ya3), many at a time.\n"
    "Each PATH is a script or a folder searched recursively for *.yar (any case).\n"
    "Every output is what 'yarshift SCRIPT /Q' writes for that script.";

constexpr const char* kFooter =
    "Exit status: 0 every script converted cleanly (with --check: and nothing would change),\n"
    "2 every script converted but some need checking, 1 a script failed, the command line\n"
    "is bad, or (with --check) an output would be created or changed.";

void Define(CLI::App& app, BatchOptions& o) {
  app.add_option("PATH", o.paths, "Scripts and folders to convert")->required();
  app.add_option("--exclude", o.excludes,
                 "Leave out scripts and folders matching GLOB (a pattern without '/' "
                 "matches any one name of the path; repeatable)")
      ->type_name("GLOB")
      ->allow_extra_args(false);
  app.add_option("-d,--definitions", o.definitionsPath,
                 "Definitions file (default: the shipped Yarshift.dat)")
      ->type_name("FILE");
  app.add_option("-j,--jobs", o.jobs, "Scripts converted at once (default: hardware threads)")
      ->type_name("N")
      ->check(CLI::Range(1u, 1024u));
  app.add_flag("--one-phase", o.onePhase, "Convert in one phase only (/1)");
  app.add_flag("--reference", o.reference, "Create or update each script's .ini file (/R)");
  app.add_flag("--insert-source", o.insertSource, "Insert each version-2 line (/C)");
  app.add_flag("--force-errorlevel", o.forceErrorLevel,
               "Force code generation for ERRORLEVEL checking (/G)");
  app.add_flag("--neutral-header", o.neutralHeader,
               "Neutral header: no definitions title, version x.x.x (/X)");
  CLI::Option* dir =
      app.add_option("--output-dir", o.outputDir, "Write into a mirror of the tree under DIR")
          ->type_name("DIR");
  CLI::Option* check =
      app.add_flag("--check", o.check, "Write nothing; exit 1 when an output would change");
  CLI::Option* diff = app.add_flag("--diff", o.diff, "Print a unified diff of every change");
  CLI::Option* out = app.add_flag("--stdout", o.toStdout,
                                  "Print the output of the one script instead of writing it");
  app.add_flag("--force", o.force, "Replace outputs edited after their conversion");
  std::map<std::string, ReportFormat> formats{{"text", ReportFormat::kText},
                                              {"json", ReportFormat::kJson}};
  CLI::Option* format = app.add_option("--format", o.format, "Report as text or json")
                            ->type_name("text|json")
                            ->transform(CLI::CheckedTransformer(formats, CLI::ignore_case));
  CLI::Option* report =
      app.add_option("--report", o.reportPath,
                     "Also write a review page: every script beside its output, what to check")
          ->type_name("FILE.html");
  out->excludes(dir)->excludes(check)->excludes(diff)->excludes(format)->excludes(report);
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& arguments, BatchOptions& options,
                             std::string& text) {
  CLI::App app(kDescription, "yarshift-batch");
  app.footer(kFooter);
  app.set_version_flag("--version", std::string("yarshift-batch ") + YARSHIFT_FILE_VERSION);
  Define(app, options);
  // CLI11 takes the arguments last to first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    text = app.help();
    return ParseResult::kDone;
  } catch (const CLI::CallForVersion&) {
    text = app.version() + "\n";
    return ParseResult::kDone;
  } catch (const CLI::ParseError& error) {
    text = std::string("yarshift-batch: ") + error.what() +
           "\nRun with --help for more information.\n";
    return ParseResult::kBad;
  } catch (const std::exception& error) {
    text = std::string("yarshift-batch: ") + error.what() + "\n";
    return ParseResult::kBad;
  }
  return ParseResult::kRun;
}

}  // namespace yarshift::batch
