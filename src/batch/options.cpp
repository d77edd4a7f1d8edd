/*
 * Turns the arguments after the program name into a BatchOptions, or into a text to print and the
 * reason to stop. ParseCommandLine has Define bind each option to a field of the caller's struct
 * or of a local Flags, lets CLI11 fill them in, and then checks by hand what the bindings leave
 * open: the format's name, and how paths, --files-from and -0 go together. Help and version are
 * answered before those checks, so they need no PATH. Parsing writes straight into the caller's
 * options, which may therefore be partly filled when the result is not kRun.
 */
#include "batch/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "app/run_control.h"
#include "text/case_fold.h"
#include "version.h"

namespace yarshift::batch {

namespace {

// The help text, written for people; the option library's own would show
// its internals (value checks, mutual exclusions).
constexpr const char* kHelp =
    R"(Usage: yarshift-batch [OPTIONS] PATH...

Converts Yarvik version-2 scripts (.yar) into version-3 scripts (.ya3), many
at a time. Each PATH is a script or a folder searched recursively for *.yar
(any case). Every output is what 'yarshift SCRIPT /Q' writes for that script.

Which scripts:
  PATH...                 scripts and folders to convert
  --files-from FILE       read more paths from FILE, one a line ('-': standard
                          input)
  -0, --null              paths in the --files-from file end with a NUL
                          character instead of a line end
  --exclude GLOB          leave out scripts and folders matching GLOB; a
                          pattern without '/' matches any one name of the path
                          (repeatable)

How they are converted (the switches of yarshift):
  -d, --definitions FILE  definitions file (default: the shipped Yarshift.dat)
  --one-phase             convert in one phase only (/1)
  --reference             create or update each script's .ini file (/R)
  --insert-source         insert each version-2 line as a comment (/C)
  --force-errorlevel      force code generation for ERRORLEVEL checking (/G)
  --neutral-header        neutral header: no definitions title, version x.x.x
                          (/X)
  -j, --jobs N            scripts converted at once, 1 to 1024 (default: one per
                          hardware thread)

Where the outputs go:
  --output-dir DIR        write into a mirror of the tree under DIR
  --check                 write nothing; exit 1 when an output would change
  --diff                  print a unified diff of every change; write nothing
  --stdout                print the output of the one script instead of
                          writing it (not with --output-dir, --check, --diff,
                          --format, --report)
  --force                 replace outputs edited after their conversion

The report:
  --format NAME           text (the default), json, sarif (SARIF 2.1.0),
                          junit (JUnit XML, a test case per script) or github
                          (GitHub workflow annotations)
  --report FILE.html      also write a review page: every script beside its
                          output, and what to check
  -q, --quiet             report only the scripts that need a look, and the
                          summary
  -h, --help              print this help and exit
  --version               print the version and exit

Every diagnostic names its script, line and message id:
  scripts/setup.yar:14: error[YS201]: Statement unknown :  Bogus
docs/messages.md (or the manual page) explains every id.

Exit status: 0 every script converted cleanly (with --check: and nothing would
change; with --diff: nothing would change); 2 every script converted, but some
need checking; 1 a script failed, the command line is bad, or (with --check or
--diff) an output would be created or changed.
)";

// What BatchOptions has no place for: two switches that end the run, and the format as the word
// that was typed, until FormatNamed turns it into a ReportFormat.
struct Flags {
  bool help = false;
  bool version = false;
  std::string format = "text";
};

// CLI11 keeps references to the bound fields, so `o` and `flags` must outlive the parse. An option
// that is not given leaves its field alone, which is how the defaults in the structs take effect.
// An option added here has to be added to kHelp by hand.
void Define(CLI::App& app, BatchOptions& o, Flags& flags) {
  app.add_flag("-h,--help", flags.help);
  app.add_flag("--version", flags.version);
  // A name without a dash makes this the positional argument; the vector takes any number of them.
  app.add_option("PATH", o.paths);
  app.add_option("--files-from", o.filesFrom);
  app.add_flag("-0,--null", o.nulSeparated);
  // One value for each --exclude. Otherwise the vector would go on taking words: in "--exclude old
  // scripts" the PATH "scripts" would become a second pattern.
  app.add_option("--exclude", o.excludes)->allow_extra_args(false);
  app.add_option("-d,--definitions", o.definitionsPath);
  // The range refuses 0 too, so a `jobs` of 0 can only mean that the option was not given.
  app.add_option("-j,--jobs", o.jobs)->check(CLI::Range(1u, 1024u));
  app.add_flag("--one-phase", o.onePhase);
  app.add_flag("--reference", o.reference);
  app.add_flag("--insert-source", o.insertSource);
  app.add_flag("--force-errorlevel", o.forceErrorLevel);
  app.add_flag("--neutral-header", o.neutralHeader);
  CLI::Option* dir = app.add_option("--output-dir", o.outputDir);
  CLI::Option* check = app.add_flag("--check", o.check);
  CLI::Option* diff = app.add_flag("--diff", o.diff);
  CLI::Option* out = app.add_flag("--stdout", o.toStdout);
  app.add_flag("--force", o.force);
  CLI::Option* format = app.add_option("--format", flags.format);
  CLI::Option* report = app.add_option("--report", o.reportPath);
  app.add_flag("-q,--quiet", o.quiet);
  // An exclusion asks whether an option was given, not what it holds: --stdout with "--format
  // text" is refused although text is the default.
  out->excludes(dir)->excludes(check)->excludes(diff)->excludes(format)->excludes(report);
}

// The format named `name` (its exact name, in any case); false for any
// other word.
bool FormatNamed(std::string_view given, ReportFormat& format) {
  // Only the given word is folded, so the names in the table must be in lower case: "JSON" matches
  // "json", "js" matches nothing.
  const std::string name = LowerAscii(given);
  static const std::pair<const char*, ReportFormat> kFormats[] = {
      {"text", ReportFormat::kText},
      {"json", ReportFormat::kJson},
      {"sarif", ReportFormat::kSarif},
      {"junit", ReportFormat::kJunit},
      {"github", ReportFormat::kGithub}};
  for (const auto& [known, value] : kFormats) {
    if (name == known) {
      // Written only on a match; after a false the caller's format is as it was.
      format = value;
      return true;
    }
  }
  return false;
}

ParseResult Done(std::string& text, std::string shown) {
  text = std::move(shown);
  return ParseResult::kDone;
}

// Adds the program's name and the closing hint, so `why` is a bare clause without a full stop or a
// line end.
ParseResult Bad(std::string& text, const std::string& why) {
  text = "yarshift-batch: " + why + "\nRun with --help for more information.\n";
  return ParseResult::kBad;
}

}  // namespace

// Serves both --version and the SARIF log that Reporter::Finish writes, so the two agree.
std::string VersionText() { return ShownVersion(YARSHIFT_FILE_VERSION); }

// Expects freshly made options, since fields of options that are not given keep what they held.
// `text` is left alone on kRun.
ParseResult ParseCommandLine(const std::vector<std::string>& arguments, BatchOptions& options,
                             std::string& text) {
  CLI::App app("", "yarshift-batch");
  // Removes CLI11's built-in help flag, whose names would clash with the -h,--help that Define
  // adds.
  app.set_help_flag();
  Flags flags;
  Define(app, options, flags);
  // CLI11 takes the arguments last to first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    // The handlers below go from narrow to wide: an ArgumentMismatch is also a ParseError, and
    // that is also a std::exception, so in another order the special message would never be
    // reached.
    app.parse(reversed);
  } catch (const CLI::ArgumentMismatch& error) {
    if (flags.help) return Done(text, kHelp);
    // Every option here takes one value; the library's own text names its
    // value types ("1 required TEXT missing").
    std::string what = error.what();
    // Keeps the part before the first colon: "--report: 1 required TEXT missing" becomes "--report
    // needs a value". Without a colon the whole text stays.
    return Bad(text, what.substr(0, what.find(':')) + " needs a value");
  } catch (const CLI::ParseError& error) {
    if (flags.help) return Done(text, kHelp);
    return Bad(text, error.what());
  } catch (const std::exception& error) {
    return Bad(text, error.what());
  }
  // Help is asked first, so it wins when --version is given as well.
  if (flags.help) return Done(text, kHelp);
  if (flags.version) return Done(text, "yarshift-batch " + VersionText() + "\n");
  if (!FormatNamed(flags.format, options.format)) {
    return Bad(text,
               "--format takes text, json, sarif, junit or github, not '" + flags.format + "'");
  }
  // Either source of paths will do. The list file is not opened here, so one that turns out empty
  // still passes.
  if (options.paths.empty() && options.filesFrom.empty()) {
    return Bad(text, "no PATH given: name scripts or folders, or use --files-from");
  }
  // Reached when a PATH was given but no list: -0 only says how the list is divided.
  if (options.nulSeparated && options.filesFrom.empty()) {
    return Bad(text, "-0 belongs to --files-from");
  }
  return ParseResult::kRun;
}

}  // namespace yarshift::batch
