#include "input/own_number_memo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace wegplot {
namespace {

// A text in a buffer of the reach a key reads, padded with `fill`.
std::string Padded(const std::string& text, char fill = 'x') {
  std::string bytes = text;
  bytes.resize(OwnNumberMemo::kKeyReach + 8, fill);
  return bytes;
}

std::string KeyBytes(const OwnNumberMemo::Key& key) {
  std::string bytes(sizeof key.words, '\0');
  std::memcpy(bytes.data(), key.words, sizeof key.words);
  return bytes;
}

// A key is the text through its first blank with zeros after, whatever
// follows; with no blank among the first kMaxKeyLength + 1 bytes there is
// none.
TEST(OwnNumberMemo, KeyIsTheTextThroughItsFirstBlank) {
  struct Case {
    std::string text;
    bool found;
    std::size_t length;
  };
  const Case cases[] = {
      {"47.25 ,8.5 \r\n", true, 5},
      {" 47.25", true, 0},
      {"-179.1234567890123 ,", true, 18},
      {std::string(22, '1') + " ,", true, 22},
      {std::string(23, '1') + " ,", false, 0},
      {std::string(40, '1'), false, 0},
      {std::string("4\0 5 ", 5), true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (const char fill : {'x', ' ', '\0'}) {
      const std::string bytes = Padded(c.text, fill);
      OwnNumberMemo::Key key{};
      ASSERT_EQ(OwnNumberMemo::KeyOf(bytes.data(), key), c.found);
      OwnNumberMemo::Key portable{};
      ASSERT_EQ(OwnNumberMemo::PortableKeyOf(bytes.data(), portable), c.found);
      if (!c.found) continue;
      EXPECT_EQ(key.length, c.length);
      std::string expected = c.text.substr(0, c.length + 1);
      expected.resize(sizeof key.words, '\0');
      EXPECT_EQ(KeyBytes(key), expected);
      EXPECT_EQ(KeyBytes(portable), expected);
      EXPECT_EQ(portable.length, key.length);
      EXPECT_EQ(portable.hash, key.hash);
      EXPECT_EQ(portable.slot, key.slot);
      EXPECT_LT(key.slot, OwnNumberMemo::kSlots);
    }
  }
}

// The fast key and the plain one agree over millions of texts made of the
// bytes that matter (digits, point, sign, blank, NUL, separators) and of
// any byte.
TEST(OwnNumberMemo, FastKeyAgreesWithThePlainOne) {
  std::mt19937_64 random(3);
  const std::string alphabet("0123456789.- \0,\r\n", 17);
  std::string bytes(OwnNumberMemo::kKeyReach, '\0');
  for (int i = 0; i < 3000000; ++i) {
    const bool any_byte = i % 8 == 0;
    for (char& c : bytes) {
      c = any_byte ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
    }
    // Mostly digits before the first blank, as the point file has them.
    const std::size_t digits = random() % 24;
    for (std::size_t d = 0; d < digits && !any_byte; ++d) bytes[d] = static_cast<char>('0' + random() % 10);
    OwnNumberMemo::Key fast{};
    OwnNumberMemo::Key plain{};
    const bool fast_found = OwnNumberMemo::KeyOf(bytes.data(), fast);
    ASSERT_EQ(fast_found, OwnNumberMemo::PortableKeyOf(bytes.data(), plain)) << i;
    if (!fast_found) continue;
    ASSERT_EQ(KeyBytes(fast), KeyBytes(plain)) << i;
    ASSERT_EQ(fast.length, plain.length) << i;
    ASSERT_EQ(fast.slot, plain.slot) << i;
  }
}

// Only the very key finds a value: not a shorter or longer text, not one
// with NULs where the key has its zeros, and not after another key took
// the slot over.
TEST(OwnNumberMemo, FindsOnlyTheKeyKept) {
  OwnNumberMemo memo;
  auto key_of = [](const std::string& text) {
    OwnNumberMemo::Key key{};
    const std::string bytes = Padded(text);
    EXPECT_TRUE(OwnNumberMemo::KeyOf(bytes.data(), key)) << text;
    return key;
  };
  const OwnNumberMemo::Key kept = key_of("47.5 ,");
  EXPECT_EQ(memo.Find(kept), nullptr);
  memo.Keep(kept, 47.5);
  ASSERT_NE(memo.Find(kept), nullptr);
  EXPECT_EQ(*memo.Find(kept), 47.5);
  for (const std::string& other :
       {std::string("47.50 ,"), std::string("47. ,"), std::string("47.5\0 ,", 7),
        std::string("47.5\0\0\0 ,", 9), std::string(" 47.5 ,")}) {
    EXPECT_EQ(memo.Find(key_of(other)), nullptr) << other;
  }
  // Another key in the same slot takes it over.
  std::mt19937_64 random(1);
  OwnNumberMemo::Key sharer{};
  do {
    sharer = key_of(std::to_string(random() % 100000000) + " ,");
  } while (sharer.slot != kept.slot);
  memo.Keep(sharer, 1.0);
  EXPECT_EQ(memo.Find(kept), nullptr);
  EXPECT_EQ(*memo.Find(sharer), 1.0);
}

}  // namespace
}  // namespace wegplot
