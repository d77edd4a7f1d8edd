#include "text/name_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace yarshift {
namespace {

struct Names {
  std::vector<std::string> entries;
  std::string_view operator()(size_t n) const { return entries[n]; }
};

TEST(NameIndex, FirstEntryOfANameWinsWithoutRegardToCase) {
  NameIndex index;
  Names names{{"Count", "COUNT", "other"}};
  EXPECT_EQ(FindName(index, "count", names), -1);
  for (uint32_t n = 0; n < names.entries.size(); ++n) {
    InsertName(index, names.entries[n], n, names);
  }
  EXPECT_EQ(index.count, 2u);
  EXPECT_EQ(FindName(index, "cOuNt", names), 0);
  EXPECT_EQ(FindName(index, "OTHER", names), 2);
  EXPECT_EQ(FindName(index, "counts", names), -1);
  EraseName(index, "COUNT", names);
  EXPECT_EQ(FindName(index, "count", names), -1);
  EraseName(index, "count", names);  // gone already: nothing happens
  EXPECT_EQ(index.count, 1u);
}

// Names equal without regard to ASCII case hash alike, at every length and
// position of the eight-character steps; other bytes keep their case.
TEST(NameIndex, HashFoldsAsciiCaseOnly) {
  std::mt19937 random(3);
  const std::string alphabet = "azAZ09_@[`{\xC1\xE1-";
  for (size_t length = 0; length < 40; ++length) {
    for (int round = 0; round < 20; ++round) {
      std::string name, flipped;
      for (size_t i = 0; i < length; ++i) {
        char c = alphabet[random() % alphabet.size()];
        name += c;
        flipped += random() % 2 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
                       ? static_cast<char>(c ^ 0x20)
                       : c;
      }
      ASSERT_EQ(HashNoCase(name), HashNoCase(flipped)) << name << " / " << flipped;
    }
  }
  for (const char* text : {"@`", "[{", "\xC1\xE1"}) {
    uint64_t word = 0;
    std::memcpy(&word, text, 2);
    EXPECT_EQ(FoldCase8(word), word) << text;
  }
  // Short tails are read whole, and nothing after them.
  const char text[] = "abcdefgXYZ";
  for (size_t n = 1; n < 8; ++n) {
    uint64_t expected = 0;
    std::memcpy(&expected, text, n);
    EXPECT_EQ(LoadShort(text, n), expected) << n;
  }
  uint64_t word = 0;
  std::memcpy(&word, "AbZ\xC1yz09", 8);
  uint64_t lower = 0;
  std::memcpy(&lower, "abz\xC1yz09", 8);
  EXPECT_EQ(FoldCase8(word), lower);
}

// The word-wise name comparison agrees with one of lowered copies at every
// length, for names that differ in case only, in a non-letter that is a
// letter's case bit away ("@" and "`", "[" and "{"), or in one byte.
TEST(NameIndex, EqualsNoCaseAgreesWithLoweredCopies) {
  std::mt19937 random(5);
  const std::string alphabet = "aA@`[{zZ\xC1\xE1";
  int equal = 0;
  for (size_t length = 0; length < 40; ++length) {
    for (int round = 0; round < 50; ++round) {
      std::string a, b;
      for (size_t i = 0; i < length; ++i) {
        a += alphabet[random() % alphabet.size()];
        // Mostly the same character or its other case, now and then another.
        char c = a.back();
        if (random() % 2 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c ^= 0x20;
        if (random() % (2 * length + 1) == 0) c = alphabet[random() % alphabet.size()];
        b += c;
      }
      ASSERT_EQ(EqualsNoCase(a, b), LowerAscii(a) == LowerAscii(b)) << a << " / " << b;
      equal += EqualsNoCase(a, b);
    }
  }
  EXPECT_GT(equal, 200);  // both outcomes are well covered
  EXPECT_FALSE(EqualsNoCase("abc", "abcd"));
}

// Growth and erasing inside runs of occupied slots, checked against a map
// of the lowered names.
TEST(NameIndex, StaysExactThroughGrowthAndErasing) {
  std::mt19937 random(7);
  Names names;
  NameIndex index;
  std::map<std::string, int64_t> model;
  for (int round = 0; round < 20000; ++round) {
    std::string name = "v" + std::to_string(random() % 3000);
    if (random() % 2) name[0] = 'V';
    std::string key = LowerAscii(name);
    if (random() % 4 == 0) {
      EraseName(index, name, names);
      model.erase(key);
      continue;
    }
    names.entries.push_back(name);
    InsertName(index, name, static_cast<uint32_t>(names.entries.size() - 1), names);
    model.emplace(key, static_cast<int64_t>(names.entries.size() - 1));
  }
  ASSERT_EQ(index.count, model.size());
  for (int n = 0; n < 3000; ++n) {
    std::string key = "v" + std::to_string(n);
    auto found = model.find(key);
    EXPECT_EQ(FindName(index, key, names), found == model.end() ? -1 : found->second) << key;
  }
}

}  // namespace
}  // namespace yarshift
