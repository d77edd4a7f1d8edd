// Text and expression arguments: a version-2 argument (literal words,
// %name% references, backslash escapes) becomes a version-3 expression of
// quoted literals and variables joined with " & ".
#include <array>
#include <string>

#include "convert/text_argument_internal.h"
#include "text/scanner.h"

namespace yarshift {

namespace {

// Builds the expression in the caller's string, which starts as the
// initial quote.
struct TextBuilder {
  uint32_t type;
  std::string& out;
  bool quoteOpen = false;
  bool joinPending = false;
  bool literalFirst = false;

  // What a reference that turns out to name no variable takes back.
  struct Mark {
    size_t size;
    bool quoteOpen, joinPending, literalFirst;
  };
  Mark Save() const { return {out.size(), quoteOpen, joinPending, literalFirst}; }
  void Restore(const Mark& mark) {
    out.resize(mark.size);
    quoteOpen = mark.quoteOpen;
    joinPending = mark.joinPending;
    literalFirst = mark.literalFirst;
  }

  // In a version-3 string a backslash escapes a quote or another backslash
  // after it: before either, the backslashes written so far must pair up.
  // A backslash of the text is written alone unless one of them follows
  // (a run of them is written doubled throughout), so an odd run at the end
  // of the output is one written alone. Returns the run's length.
  size_t PairBackslashes() {
    size_t run = 0;
    while (run < out.size() && out[out.size() - 1 - run] == '\\') ++run;
    if (run % 2 == 1) out += '\\';
    return run;
  }

  // Closes the open quoted literal.
  void CloseQuote() {
    PairBackslashes();
    out += "'";
    quoteOpen = false;
  }

  // Before an expression part: close an open literal, or join to the last
  // expression part.
  void BeginExpression() {
    if (quoteOpen) {
      CloseQuote();
      out += " & ";
    } else if (joinPending) {
      out += " & ";
    }
  }

  void AppendLiteral(char c, bool escaped) {
    if (!quoteOpen) {
      if (joinPending) {
        // An Immediat argument is an expression as written: the text after a
        // reference continues it instead of opening a quote that nothing
        // would close.
        if (type != kImmediat) out += " & '";
        joinPending = false;
      }
      if (out.size() == 1) literalFirst = true;
      if (type != kImmediat) quoteOpen = true;
    }
    if (!quoteOpen) {
      // An Immediat argument is written as an expression: a quote escaped in
      // the source is a quote of that expression.
      if (c == '\'' && !escaped) {
        out += "\\'";
      } else {
        out += c;
      }
      return;
    }
    // Inside a quoted literal every quote is escaped, or it would end the
    // string; a backslash before an escape character is doubled.
    if (c == '\\') {
      out += PairBackslashes() > 0 ? "\\\\" : "\\";
    } else if (c == '\'') {
      PairBackslashes();
      out += "\\'";
    } else {
      out += c;
    }
  }
};

// The characters AppendLiteral treats apart, and the end of the text.
constexpr std::array<bool, 256> SpecialCharacters() {
  std::array<bool, 256> table{};
  for (unsigned char c : {'%', '\\', '\'', '\0'}) table[c] = true;
  return table;
}

// A character that AppendLiteral copies as it is, and that ends no argument.
bool IsPlainLiteral(char c, char endChar) {
  static constexpr std::array<bool, 256> kSpecial = SpecialCharacters();
  return !kSpecial[static_cast<unsigned char>(c)] && c != endChar;
}

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

bool ConvertTextArgument(Context& ctx, uint32_t typeIndex, std::string_view line, int& cursor,
                         std::string& out) {
  out.assign(1, '\'');
  TextBuilder b{typeIndex, out};
  const bool toLineEnd = typeIndex == kEOLString || typeIndex == kEOLValue;
  const char endChar = toLineEnd ? '\0' : ',';

  for (char c = CharAt(line, cursor); c != '\0' && c != endChar; c = CharAt(line, cursor)) {
    if (c == '%' && CharAt(line, cursor + 1) == '%') {
      // "%%" is a percent sign, not a reference with an empty name.
      b.AppendLiteral(c, false);
      cursor += 2;
      continue;
    }
    if (c == '%') {
      size_t closing = line.find('%', static_cast<size_t>(cursor) + 1);
      if (closing == std::string_view::npos) {
        // No closing "%" on the line: a plain percent sign.
        b.AppendLiteral(c, false);
        ++cursor;
        continue;
      }
      const TextBuilder::Mark before = b.Save();
      int referenceStart = cursor;
      b.BeginExpression();
      ++cursor;
      bool resolved = ConvertPercentReference(ctx, b.out, line, cursor);
      ++cursor;  // the closing "%"
      if (resolved) {
        b.joinPending = true;
      } else {
        // A name that is no variable stays literal text, "%" signs included,
        // so the result is still a valid expression.
        b.Restore(before);
        for (int i = referenceStart; i < cursor; ++i) b.AppendLiteral(line[i], false);
      }
      continue;
    }
    if (c == '\\') {
      char next = CharAt(line, cursor + 1);
      if (next == '\0') {
        // A backslash that ends the line escapes nothing and is dropped: kept,
        // it would escape the closing quote of the result.
        ++cursor;
        break;
      }
      if (next == 'n' || next == 't') {
        b.BeginExpression();
        b.out += next == 'n' ? "@LF" : "@TAB";
        b.joinPending = true;
        cursor += 2;
        continue;
      }
      b.AppendLiteral(next, true);
      cursor += 2;
      continue;
    }
    b.AppendLiteral(c, false);
    ++cursor;
    // Once the literal is open (or an Immediat expression has begun), every
    // following plain character is only copied: take them as one run.
    if (b.quoteOpen || (typeIndex == kImmediat && !b.joinPending && b.out.size() > 1)) {
      size_t end = static_cast<size_t>(cursor);
      while (end < line.size() && IsPlainLiteral(line[end], endChar)) ++end;
      b.out.append(line.substr(static_cast<size_t>(cursor), end - static_cast<size_t>(cursor)));
      cursor = static_cast<int>(end);
    }
  }
  if (CharAt(line, cursor) == ',' && endChar == ',') ++cursor;

  while (out.size() > 1 && IsBlank(out.back())) out.pop_back();
  if (out.size() == 1) {
    out = "''";
    return true;
  }

  bool dropQuote = true;
  const bool numeric = typeIndex == kValue || typeIndex == kDefault || typeIndex == kEOLValue;
  if (typeIndex != kImmediat && !(numeric && AllDigits(std::string_view(out).substr(1)))) {
    if (b.quoteOpen) b.CloseQuote();
    dropQuote = !b.literalFirst;
  }
  if (typeIndex == kDefault && EqualsNoCase(out, "'default'")) return false;
  if (dropQuote) out.erase(0, 1);
  return true;
}

bool ConvertPercentReference(Context& ctx, std::string& out, std::string_view line, int& cursor) {
  std::string_view name;
  int length = ScanUntil(name, line, cursor, '%');
  // Without a closing "%" the rest of the line is no name to look up.
  VariableEntry* entry = length < 0 || (length == 0 && CharAt(line, cursor) != '%')
                             ? nullptr
                             : FindOrAddVariable(ctx, name, VariableKind::kUntyped, true);
  if (!entry) {
    out += name;
    return false;
  }
  if (IsDigits(name)) {
    entry->scope = VariableScope::kParameter;
    out += "$CmdLine[";
    out += name;
    out += "]";
  } else {
    if (entry->kind == VariableKind::kMacro) entry->macroRead = true;
    if (entry->readLine == 0 && !ctx.state.blocks.inFunction) entry->readLine = ctx.log.lineNumber;
    out += entry->text;
  }
  return true;
}

}  // namespace yarshift
