// SHA-256 against the published test vectors, and the manifest's lines.
#include "text/manifest.h"

#include "gtest/gtest.h"
#include "text/digest.h"

namespace yarshift {
namespace {

TEST(Sha256, MatchesTheKnownVectors) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first tail block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
       "op"
       "qrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // 64 bytes: one whole block and a tail block of padding alone.
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sha256Hex(c.input), c.digest) << c.input.size();
}

TEST(Manifest, ReadsBackWhatItWritesAndSkipsOtherLines) {
  Manifest manifest;
  const std::string digest(64, 'a');
  manifest.digests["menu.ya3"] = digest;
  manifest.digests["a b.ya3"] = std::string(64, '0');
  manifest.digests["odd\\name\n.ya3"] = std::string(64, 'f');
  std::string text = FormatManifest(manifest);
  EXPECT_EQ(text.substr(0, 74), std::string(64, '0') + "  a b.ya3\n");
  EXPECT_NE(text.find("\\" + std::string(64, 'f') + "  odd\\\\name\\n.ya3\n"), std::string::npos);
  EXPECT_EQ(ParseManifest(text).digests, manifest.digests);

  // Hand-written or damaged lines are no entries; "\r\n" line ends are read.
  Manifest read = ParseManifest("# notes\n" + std::string(63, 'a') + "  short.ya3\n" +
                                std::string(64, 'A') + "  upper.ya3\n" + digest +
                                " one-blank.ya3\n" + digest + "  \r\n" + digest + "  menu.ya3\r\n");
  EXPECT_EQ(read.digests, (std::map<std::string, std::string>{{"menu.ya3", digest}}));
}

}  // namespace
}  // namespace yarshift
