#include "text/text_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace yarshift {
namespace {

// The text-mode rules applied one character at a time: "\r\n" reads "\n",
// a Ctrl+Z ends the text.
std::string ReadModel(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == 26) break;
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    out += raw[i];
  }
  return out;
}

// Raw bytes rich in the characters the rules touch (and NULs, which the
// reader points out, and other control characters, which it passes as
// they are), long enough to cross several of the reader's blocks,
// so that a "\r" and its "\n" fall on both sides of a block's end.
std::string SpecialText(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\r', '\n', 'z', '\0', '\t', '\x1f'};
  std::string text;
  for (size_t i = 0; i < size; ++i) text += alphabet[random() % sizeof alphabet];
  return text;
}

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "yarshift-text-XXXXXX");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return dir_ + "/" + name; }
  std::string dir_;
  std::unique_ptr<Host> host_ = CreateHost();
};

// Pieces of at most `limit` characters until the end, joined.
std::string ReadPieces(TextReader& reader, size_t limit, size_t& pieces) {
  std::string all;
  std::string piece;
  pieces = 0;
  size_t nul = 0;
  while ((piece.clear(), reader.ReadPiece(piece, limit, nul))) {
    EXPECT_LE(piece.size(), limit);
    EXPECT_EQ(nul, piece.find('\0')) << pieces;
    // A piece ends at its line feed, never later.
    size_t feed = piece.find('\n');
    EXPECT_TRUE(feed == std::string::npos || feed + 1 == piece.size()) << pieces;
    all += piece;
    ++pieces;
  }
  return all;
}

TEST_F(TextFileTest, ReaderFollowsTheRulesAcrossBlocksInFileAndMemory) {
  struct Case {
    const char* what;
    std::string raw;
  };
  std::string blockEdge(65535, 'x');  // "\r" last in the first block
  const Case cases[] = {
      {"mixed", SpecialText(200000, 1)},
      {"return at a block end, line feed after", blockEdge + "\r\nnext\n"},
      {"return at a block end, no line feed", blockEdge + "\rx\n"},
      {"return at a block end, NUL after", blockEdge + "\r" + std::string(1, '\0') + "x\n"},
      {"Ctrl+Z in a later block", SpecialText(100000, 2) + "\x1a" + "after\n"},
      {"return then Ctrl+Z", "ab\r\x1a\n"},
      {"return at the end", "ab\r"},
      {"line end just at the limit",
       std::string(1021, 'x') + "\r\n" + std::string(1022, 'y') + "\r\nz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(Path("in.txt"), std::ios::binary) << c.raw;
    for (size_t limit : {size_t{7}, size_t{1022}, size_t{1} << 20}) {
      TextReader file;
      ASSERT_TRUE(file.Open(*host_, Path("in.txt")));
      size_t filePieces = 0, memoryPieces = 0;
      EXPECT_EQ(ReadPieces(file, limit, filePieces), ReadModel(c.raw));
      TextReader memory;
      memory.OpenText(c.raw);
      EXPECT_EQ(ReadPieces(memory, limit, memoryPieces), ReadModel(c.raw));
      EXPECT_EQ(filePieces, memoryPieces);
    }
  }
}

// A UTF-16 file, either byte order, reads as its UTF-8 text with the same
// line-end rules; a file larger than one block is read whole.
TEST_F(TextFileTest, Utf16FilesReadAsTheirUtf8Text) {
  struct Case {
    const char* what;
    std::u16string text;
    std::string utf8;  // as read
  };
  const Case cases[] = {
      {"lines", u"Say, h\u00e9\r\nx\r\n", "Say, h\xC3\xA9\nx\n"},
      {"pair and three-byte form", u"\U0001F600 \u20AC", "\xF0\x9F\x98\x80 \xE2\x82\xAC"},
      {"unit that pairs with nothing", std::u16string(u"a") + char16_t(0xDC00) + u"b",
       "a\xEF\xBF\xBD"
       "b"},
      {"Ctrl+Z ends it",
       u"a\x1a"
       "b",
       "a"},
      {"longer than a block", std::u16string(40000, u'y') + u"\r\nz",
       std::string(40000, 'y') + "\nz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool bigEndian : {false, true}) {
      std::string raw = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
      for (char16_t unit : c.text) {
        char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        raw += bigEndian ? std::string{high, low} : std::string{low, high};
      }
      std::ofstream(Path("in.txt"), std::ios::binary) << raw;
      size_t pieces = 0;
      TextReader file;
      ASSERT_TRUE(file.Open(*host_, Path("in.txt")));
      EXPECT_EQ(ReadPieces(file, 1022, pieces), c.utf8);
      TextReader memory;
      memory.OpenText(raw);
      EXPECT_EQ(ReadPieces(memory, 1022, pieces), c.utf8);
    }
  }
  // An odd last byte is a unit cut short.
  TextReader odd;
  odd.OpenText(
      std::string("\xFF\xFE"
                  "a\0"
                  "b",
                  5));
  size_t pieces = 0;
  EXPECT_EQ(ReadPieces(odd, 1022, pieces), "a\xEF\xBF\xBD");
}

TEST_F(TextFileTest, WriterTranslatesLineFeedsInPiecesOfAnySize) {
  // The last line has no line feed: the observer has it only at Close.
  std::string text = SpecialText(300000, 3) + "tail";
  std::string expected;
  for (char c : text) {
    if (c == '\n') expected += '\r';
    expected += c;
  }
  TextWriter file;
  ASSERT_TRUE(file.Open(*host_, Path("out.txt")));
  // The observer sees every line whole, however the pieces cut it.
  std::string observed;
  file.ObserveLines([&observed](std::string_view line, std::string&) {
    EXPECT_EQ(line.find('\n'), std::string_view::npos);
    observed.append(line).append("\n");
  });
  TextWriter memory;
  memory.OpenMemory();
  std::mt19937 random(4);
  for (size_t at = 0; at < text.size();) {
    size_t size = std::min<size_t>(random() % 5000, text.size() - at);
    std::string_view piece = std::string_view(text).substr(at, size);
    file.Write(piece);
    memory.Write(piece);
    if (!piece.empty()) {
      EXPECT_EQ(file.AtLineStart(), piece.back() == '\n');
    }
    at += size;
  }
  ASSERT_TRUE(file.Close());
  std::stringstream written;
  written << std::ifstream(Path("out.txt"), std::ios::binary).rdbuf();
  EXPECT_EQ(written.str(), expected);
  EXPECT_EQ(memory.memory(), expected);
  EXPECT_EQ(observed, text + "\n");
  file.ObserveLines({});

  // A writer opened again starts empty.
  ASSERT_TRUE(file.Open(*host_, Path("out.txt")));
  file.Write("one\n");
  ASSERT_TRUE(file.Close());
  written.str("");
  written << std::ifstream(Path("out.txt"), std::ios::binary).rdbuf();
  EXPECT_EQ(written.str(), "one\r\n");
  // A device is no file to write whole: it is refused at once.
  EXPECT_FALSE(file.Open(*host_, "/dev/full"));
  EXPECT_EQ(file.fault(), OpenFault::kNotRegular);
}

TEST_F(TextFileTest, ObserverPutsLinesBeforeAndNotesCountTheLinesBefore) {
  // Lines with a "z" get a marker line before them; notes taken at random
  // points count the line feeds written before them, markers not included.
  std::string text = SpecialText(200000, 5) + "z tail";
  std::string expected;
  std::vector<int32_t> counts;
  TextWriter file;
  ASSERT_TRUE(file.Open(*host_, Path("marked.txt")));
  file.ObserveLines([](std::string_view line, std::string& before) {
    if (line.find('z') != std::string_view::npos) before += "marker\n";
  });
  std::mt19937 random(6);
  int32_t feeds = 0;
  for (size_t at = 0; at < text.size();) {
    size_t size = std::min<size_t>(random() % 3000, text.size() - at);
    std::string_view piece = std::string_view(text).substr(at, size);
    file.Write(piece);
    feeds += static_cast<int32_t>(std::count(piece.begin(), piece.end(), '\n'));
    if (random() % 2) {
      file.NoteLineCount();
      counts.push_back(feeds);
    }
    at += size;
  }
  ASSERT_TRUE(file.Close());
  for (size_t from = 0; from <= text.size();) {
    size_t feed = std::min(text.find('\n', from), text.size());
    std::string line = text.substr(from, feed - from);
    if (line.find('z') != std::string::npos) expected += "marker\r\n";
    expected += line + (feed < text.size() ? "\r\n" : "");
    from = feed + 1;
  }
  std::stringstream written;
  written << std::ifstream(Path("marked.txt"), std::ios::binary).rdbuf();
  EXPECT_EQ(written.str(), expected);
  EXPECT_EQ(file.LineCounts(), counts);
  file.ObserveLines({});
}

TEST(AppendWithReturns, EachLineFeedGetsItsReturn) {
  struct Case {
    const char* shown;
    const char* log;
  };
  const Case cases[] = {
      {"", ""},
      {"a", "a"},
      {"\n", "\r\n"},
      {"a\nb\n", "a\r\nb\r\n"},
      {"\n\nx", "\r\n\r\nx"},
      {"a\rb\n", "a\rb\r\n"},
  };
  for (const Case& c : cases) {
    std::string log;
    AppendWithReturns(c.shown, log);
    EXPECT_EQ(log, c.log) << c.shown;
  }
}

}  // namespace
}  // namespace yarshift
