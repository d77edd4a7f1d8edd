// Reading the argument text into the options, the script and the
// definitions file.
#include "app/run_control.h"
#include "text/scanner.h"

namespace yarshift {

namespace {

// Sets the field of the switch named by `letter`; false for an unknown one.
bool SetSwitch(Options& options, char letter) {
  switch (letter) {
    case '0':
      options.phase = Phase::kPhaseOne;
      return true;
    case '1':
      options.phase = Phase::kSingle;
      return true;
    case 'c':
    case 'C':
      options.insertSource = true;
      return true;
    case 'r':
    case 'R':
      options.writeReference = true;
      return true;
    case 'q':
    case 'Q':
      options.quitWhenDone = true;
      return true;
    case 'g':
    case 'G':
      options.forceErrorLevel = true;
      return true;
    case 'p':
    case 'P':
      options.traceParameters = true;
      return true;
    case 's':
    case 'S':
      options.traceStatements = true;
      return true;
    case 'i':
    case 'I':
      options.traceDefinitions = true;
      return true;
    case 'x':
    case 'X':
      options.neutralHeader = true;
      return true;
    default:
      return false;
  }
}

void TakeFileArgument(Context& ctx, ArgumentReading& reading, const std::string& argument) {
  if (!reading.scriptNamed) {
    ctx.sourcePath = argument;
    reading.scriptNamed = true;
  } else {
    ctx.definitionsPath = ctx.host.FullPath(argument);
  }
}

// Keeps the first quoted text, from `start` to `end`, that begins with a
// blank. Trailing blanks are left to the reading's trim: the systems that
// read the argument text whole drop them from file names themselves.
void NoteBlankAtStart(ArgumentReading& reading, std::string_view text, int start, int end) {
  if (reading.blankAtStart.empty() && IsBlank(CharAt(text, start))) {
    reading.blankAtStart = std::string(text.substr(start, end - start));
  }
}

}  // namespace

ArgumentReading ReadArgumentText(Context& ctx, std::string_view text) {
  ArgumentReading reading;
  std::string word;
  std::string argument;
  int cursor = 0;
  while (CharAt(text, cursor) != '\0') {
    int wordStart = cursor;
    while (IsBlank(CharAt(text, wordStart))) ++wordStart;
    ScanToken(word, text, cursor, " \t");
    int wordEnd = wordStart + static_cast<int>(word.size());

    if (!word.empty() && word[0] == '"') {
      int quote = wordStart + 1;
      ScanUntil(argument, text, quote, '"');
      NoteBlankAtStart(reading, text, wordStart + 1, quote);
      if (CharAt(text, quote) != '"') {
        // No closing quote: the rest of the text is the argument. Its end is
        // trimmed as a closed quote's is, since the first phase reads it
        // with the quote closed and must name the same file.
        while (!argument.empty() && IsBlank(argument.back())) argument.pop_back();
        TakeFileArgument(ctx, reading, argument);
        reading.openQuote = true;
        break;
      }
      if (quote >= wordEnd) {
        // The quoted text held blanks: go on after the closing quote.
        cursor = quote + 1;
        while (IsBlank(CharAt(text, cursor))) ++cursor;
      }
      TakeFileArgument(ctx, reading, argument);
    } else if (!word.empty() && word[0] == '/') {
      // Only the letter after the slash counts.
      if (word.size() < 2 || !SetSwitch(ctx.options, word[1])) reading.recognised = false;
    } else {
      TakeFileArgument(ctx, reading, word);
    }
  }
  return reading;
}

}  // namespace yarshift
