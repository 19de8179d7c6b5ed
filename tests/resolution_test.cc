/*
 * Checks a table of arguments against the signed 16-bit number each converts to, from leading
 * whitespace and signs to text without a number, which gives 0.
 */
#include "app/resolution.h"

#include <gtest/gtest.h>

namespace zchart {
namespace {

TEST(Resolution, ConvertsLikeTheCommandLineAsks) {
  const struct {
    std::string_view argument;
    // Larger values wrap modulo 65536: 40000 - 65536 = -25536, and -32769 + 65536 = 32767.
    std::int16_t resolution;
  } rows[] = {
      {"5", 5},       {"+5", 5},     {"-3", -3},   {"0012", 12}, {"12abc", 12},
      {"3.9", 3},     {"1e3", 1},    {"abc", 0},   {"", 0},      {" 7", 7},
      {"\t\n\v\f\r7", 7}, {"- 5", 0},   {"+-5", 0},   {"0x10", 0},  {"40000", -25536},
      {"65537", 1},   {"-32769", 32767}, {"99999999999999999999", -1},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(convertResolution(row.argument), row.resolution) << '"' << row.argument << '"';
  }
}

}  // namespace
}  // namespace zchart
