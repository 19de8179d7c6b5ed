// The fast reading of reals, eight bytes at a time, against the same reading
// a character at a time: the same end and the same bits, or the same
// refusal, for every text, wherever the text ends.
#include "input/short_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/held_text.h"

namespace zchart {
namespace {

// Digits in the read-ahead, which a scan must not take.
constexpr std::string_view kDigits = "77777777777777777777777777777777";

// Both readings of the text from its start; empty when they agree.
std::string disagreement(std::string_view text) {
  const HeldText held(text, kDigits);
  const auto fast = scanShortReal(held.first(), held.last());
  const auto slow = detail::scanShortRealByCharacters(held.first(), held.last());
  const auto describe = [&](const ShortValue<float>& value) {
    std::string description;
    if (!value.end) return description.append("undecided");
    return description.append("end ")
        .append(std::to_string(value.end - held.first()))
        .append(", bits ")
        .append(std::to_string(std::bit_cast<std::uint32_t>(value.value)));
  };
  const std::string words = describe(fast);
  const std::string characters = describe(slow);
  std::string found;
  if (words == characters) return found;
  return found.append("\"").append(text).append("\": words ").append(words).append(", characters ").append(characters);
}

TEST(ShortReal, WordsReadAsCharactersDo) {
  const char* const texts[] = {
      "272.2 ", "-181.04\n", "1.05 ", "10.005 ", "0.0 ", "-0 ", "+0.000 ", ".5 ", "-.5 ", "5. ", ". ", "- ",
      "+ ", "-. ", "1..5 ", "1.2.3 ", "1234567 ", "12345678 ", "123456789 ", "1.234567 ", "123.4567 ",
      "1234.567 ", "16777216 ", "16777217 ", "1677721.7 ", "0.0000001 ", "1e5 ", "1E5 ", "1.5e-3 ", "-2.e+1 ",
      "7e", "3.25", "42", "9-1 ", "9+ ", "8x ", "INF ", "NAN ", "-inf ", "1.5\r\n", "\x7f", "9\xff ",
      "5.\xb0 ", "5/ ", "5: ", "0.9999999 ", "1234567. ", "12345678.5 ", "0.1234567 ", "99999999 ",
      "345.12345 ", "345.1234e1 ", "345.1234.",
  };
  for (const char* text : texts) EXPECT_EQ(disagreement(text), "");
}

// Texts drawn from the characters a real's reading turns on, each tried
// at every length, so that each also ends at the end of the text.
TEST(ShortReal, WordsReadRandomTextsAsCharactersDo) {
  const std::string_view alphabet = "0123456789000.....--++eE \n\txI";
  std::mt19937 random(17);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(1, 14);
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += alphabet[pick(random)];
    for (std::size_t size = 1; size <= text.size(); ++size) {
      const std::string found = disagreement(std::string_view(text).substr(0, size));
      ASSERT_EQ(found, "");
    }
  }
}

}  // namespace
}  // namespace zchart
