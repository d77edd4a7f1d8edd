// The argument text from an argument vector and back, so that a child
// started without a shell rebuilds exactly the text its parent built.
#include <cstring>

#include "platform/posix/posix.h"

namespace yarshift::posix {

namespace {

// An empty element is written as two quotes, which read back as an empty
// file argument; left out, it would move the next one into its place.
bool NeedsQuotes(std::string_view element) {
  if (element.empty()) return true;
  if (element.find_first_of(" \t") != std::string_view::npos) return true;
  return !element.empty() && element[0] == '/' && element.find('/', 1) != std::string_view::npos;
}

struct Choice {
  bool ok = false;
  size_t end = 0;         // where the element's text ends in the argument text
  std::string_view text;  // the element
  bool quoted = false;    // the element is the text between two quotes
};

}  // namespace

bool CarriesFaithfully(std::string_view element) {
  // A quoted argument is read without the blanks at its ends: " a.yar"
  // would name a.yar, another file.
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  if (!element.empty() && (blank(element.front()) || blank(element.back()))) return false;
  if (element.find('"') == std::string_view::npos) return true;
  // A quote inside a quoted element ends it early, and an element that
  // begins with a quote is read up to the next quote.
  return !NeedsQuotes(element) && element[0] != '"';
}

std::string JoinArguments(const std::vector<std::string>& arguments) {
  std::string text;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text += ' ';
    if (NeedsQuotes(arguments[i])) {
      text += '"';
      text += arguments[i];
      text += '"';
    } else {
      text += arguments[i];
    }
  }
  return text;
}

bool SplitArguments(std::string_view text, std::vector<std::string>& arguments) {
  arguments.clear();
  if (text.empty()) return true;
  const size_t n = text.size();
  // choice[i]: how the rest of the text from i (the start of an element)
  // can be written, worked out from the end so that a wrong guess about
  // where a quoted element ends cannot strand the elements after it.
  std::vector<Choice> choice(n + 1);
  // A text that ends in a blank would end in an empty element, which joins
  // as two quotes: no vector gives it back, the marker form carries it.
  choice[n] = {false, n, std::string_view(), false};
  for (size_t i = n; i-- > 0;) {
    auto rest_ok = [&](size_t end) { return end == n || choice[end + 1].ok; };
    size_t blank = text.find(' ', i);
    size_t end = blank == std::string_view::npos ? n : blank;
    std::string_view literal = text.substr(i, end - i);
    if (literal.find('\t') == std::string_view::npos && !NeedsQuotes(literal) && rest_ok(end)) {
      choice[i] = {true, end, literal, false};
      continue;
    }
    if (text[i] != '"') continue;
    for (size_t k = i + 2; k <= n; ++k) {
      if (text[k - 1] != '"' || (k < n && text[k] != ' ')) continue;
      std::string_view inner = text.substr(i + 1, k - i - 2);
      if (NeedsQuotes(inner) && rest_ok(k)) {
        choice[i] = {true, k, inner, true};
        break;
      }
    }
  }
  if (!choice[0].ok) return false;
  size_t at = 0;
  while (true) {
    const Choice& c = choice[at];
    arguments.emplace_back(c.text);
    if (c.end == n) break;
    at = c.end + 1;
  }
  return true;
}

std::vector<std::string> ChildArguments(std::string_view text) {
  std::vector<std::string> arguments;
  if (SplitArguments(text, arguments) &&
      (arguments.empty() || arguments[0] != kArgumentTextMarker)) {
    return arguments;
  }
  return {std::string(kArgumentTextMarker), std::string(text)};
}

std::string ArgumentTextFromArgv(int argc, const char* const* argv, std::string& unfaithful) {
  unfaithful.clear();
  if (argc == 3 && argv[1] == kArgumentTextMarker) return argv[2];
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.emplace_back(argv[i]);
    if (unfaithful.empty() && !CarriesFaithfully(arguments.back())) unfaithful = arguments.back();
  }
  return JoinArguments(arguments);
}

}  // namespace yarshift::posix
