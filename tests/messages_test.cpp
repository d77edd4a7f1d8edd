// The message ids and their documentation: every kind has a stable id and
// an entry in docs/messages.md, and every message text the code reports is
// quoted there.
#include "log/messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace yarshift {
namespace {

namespace fs = std::filesystem;

std::string Docs() {
  std::string text;
  EXPECT_TRUE(testing::ReadFileBytes(std::string(YARSHIFT_SOURCE_DIR) + "/docs/messages.md", text));
  return text;
}

MessageKind KindAt(size_t index) { return static_cast<MessageKind>(index); }

TEST(MessageIds, EveryKindHasItsOwnIdAndEntry) {
  const std::string docs = Docs();
  std::set<std::string> ids;
  for (size_t i = 1; i < static_cast<size_t>(MessageKind::kCount); ++i) {
    std::string id(MessageId(KindAt(i)));
    EXPECT_TRUE(std::regex_match(id, std::regex("YS[1-7][0-9][0-9]"))) << i << " " << id;
    EXPECT_TRUE(ids.insert(id).second) << id << " given twice";
    EXPECT_FALSE(MessageTitle(KindAt(i)).empty()) << id;
    EXPECT_NE(docs.find("\n## " + id + "\n"), std::string::npos) << id << " has no entry";
  }
  // No entry for an id the program does not give.
  std::regex heading("\n## (YS[0-9]+)\n");
  for (auto it = std::sregex_iterator(docs.begin(), docs.end(), heading);
       it != std::sregex_iterator(); ++it) {
    EXPECT_TRUE(ids.count((*it)[1].str())) << (*it)[1].str() << " is no message id";
  }
  EXPECT_EQ(MessageId(MessageKind::kNone), "");
  EXPECT_EQ(MessageId(MessageKind::kStatementUnknown), "YS201");
}

// The end of the call that starts at `open` (just after its "("), skipping
// string and character literals.
size_t CallEnd(const std::string& code, size_t open) {
  int depth = 1;
  for (size_t i = open; i < code.size(); ++i) {
    char c = code[i];
    if (c == '"' || c == '\'') {
      for (++i; i < code.size() && code[i] != c; ++i) {
        if (code[i] == '\\') ++i;
      }
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i;
    }
  }
  return code.size();
}

// The arguments of a call, split at its top-level commas.
std::vector<std::string> Arguments(const std::string& call) {
  std::vector<std::string> arguments(1);
  int depth = 0;
  for (size_t i = 0; i < call.size(); ++i) {
    char c = call[i];
    if (c == '"') {
      size_t end = i + 1;
      while (end < call.size() && call[end] != '"') end += call[end] == '\\' ? 2 : 1;
      arguments.back() += call.substr(i, end + 1 - i);
      i = end;
      continue;
    }
    if (c == '(' || c == '{' || c == '[') ++depth;
    if (c == ')' || c == '}' || c == ']') --depth;
    if (c == ',' && depth == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += c;
    }
  }
  return arguments;
}

// The string literals of `argument`, without the blanks and colons that
// join them to their detail.
std::vector<std::string> Literals(const std::string& argument) {
  std::vector<std::string> found;
  std::regex literal("\"((?:[^\"\\\\]|\\\\.)*)\"");
  for (auto it = std::sregex_iterator(argument.begin(), argument.end(), literal);
       it != std::sregex_iterator(); ++it) {
    std::string text = (*it)[1].str();
    size_t first = text.find_first_not_of(" ");
    size_t last = text.find_last_not_of(" :");
    if (first == std::string::npos || last == std::string::npos || last < first) continue;
    found.push_back(text.substr(first, last + 1 - first));
  }
  return found;
}

// `argument`, or the literal that the file gives it when it is the name of
// a constant ("kRerun").
std::string Resolved(const std::string& code, const std::string& argument) {
  std::smatch name;
  if (!std::regex_match(argument, name, std::regex("\\s*(k[A-Za-z0-9]+)\\s*"))) return argument;
  std::smatch value;
  if (std::regex_search(code, value, std::regex(name[1].str() + " = (\"[^\"]*\");"))) {
    return value[1].str();
  }
  return argument;
}

// The id of every kind by its name in the code ("kStatementUnknown"), as
// the table of src/log/messages.cpp gives it.
std::map<std::string, std::string> IdsByKindName() {
  std::string table;
  EXPECT_TRUE(
      testing::ReadFileBytes(std::string(YARSHIFT_SOURCE_DIR) + "/src/log/messages.cpp", table));
  std::map<std::string, std::string> ids;
  std::regex row("\\{K::(k[A-Za-z0-9]+), \"(YS[0-9]+)\"");
  for (auto it = std::sregex_iterator(table.begin(), table.end(), row);
       it != std::sregex_iterator(); ++it) {
    ids[(*it)[1].str()] = (*it)[2].str();
  }
  return ids;
}

// The entry of `id` in the documentation: from its heading to the next.
std::string EntryOf(const std::string& docs, const std::string& id) {
  size_t start = docs.find("\n## " + id + "\n");
  if (start == std::string::npos) return std::string();
  size_t end = docs.find("\n## ", start + 1);
  return docs.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Every call that reports a message of a kind: the text it passes (the
// first argument after the kind that holds a literal) is quoted in the
// entry of the kind's id. A message added without its entry, or given the
// id of another message, fails here.
TEST(MessageIds, EveryMessageTextOfTheCodeIsDocumented) {
  const std::string docs = Docs();
  const std::map<std::string, std::string> ids = IdsByKindName();
  ASSERT_EQ(ids.size() + 1, static_cast<size_t>(MessageKind::kCount));
  const std::regex call("\\b(ReportError|ReportWarning|ReportInOutput|MarkLabelLine|Fail)\\(");
  int checked = 0;
  for (const auto& entry :
       fs::recursive_directory_iterator(std::string(YARSHIFT_SOURCE_DIR) + "/src")) {
    if (entry.path().extension() != ".cpp") continue;
    std::string code;
    ASSERT_TRUE(testing::ReadFileBytes(entry.path().string(), code));
    for (auto it = std::sregex_iterator(code.begin(), code.end(), call);
         it != std::sregex_iterator(); ++it) {
      size_t open = static_cast<size_t>(it->position() + it->length());
      std::vector<std::string> arguments = Arguments(code.substr(open, CallEnd(code, open) - open));
      size_t kind = 0;
      while (kind < arguments.size() && arguments[kind].find("MessageKind::") == std::string::npos)
        ++kind;
      // Declarations and definitions of the functions themselves.
      if (kind == arguments.size() || arguments[kind].find("MessageKind kind") != std::string::npos)
        continue;
      std::smatch name;
      ASSERT_TRUE(std::regex_search(arguments[kind], name, std::regex("MessageKind::(k\\w+)")));
      auto id = ids.find(name[1].str());
      ASSERT_NE(id, ids.end()) << name[1].str();
      const std::string section = EntryOf(docs, id->second);
      // The message, or the detail when the message is a name (the label
      // of "can be a Function").
      for (size_t a = kind + 1; a < arguments.size() && a <= kind + 2; ++a) {
        std::vector<std::string> texts = Literals(Resolved(code, arguments[a]));
        if (texts.empty()) continue;
        for (const std::string& text : texts) {
          EXPECT_NE(section.find(text), std::string::npos)
              << entry.path().filename().string() << ": \"" << text << "\" is not in the entry "
              << id->second << " of docs/messages.md";
        }
        ++checked;
        break;
      }
    }
  }
  EXPECT_GE(checked, 45);
}

}  // namespace
}  // namespace yarshift
