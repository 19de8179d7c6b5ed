#ifndef ZCHART_IO_FULL_PRODUCT_H
#define ZCHART_IO_FULL_PRODUCT_H

// The 128-bit product of two 64-bit integers: the compiler's unsigned
// __int128 where it has one (64-bit targets), otherwise four products of
// 32-bit halves, which every target multiplies in hardware.

#include <cstdint>

namespace zchart {

struct ProductHalves {
  std::uint64_t high;
  std::uint64_t low;
};

// a · b in full, from four products of 32-bit halves.
constexpr ProductHalves portableFullProduct(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kHalf = 0xffffffffu;
  const std::uint64_t lowLow = (a & kHalf) * (b & kHalf);
  const std::uint64_t lowHigh = (a & kHalf) * (b >> 32);
  const std::uint64_t highLow = (a >> 32) * (b & kHalf);
  const std::uint64_t highHigh = (a >> 32) * (b >> 32);
  // Below 3 · 2^32: no carry is lost.
  const std::uint64_t middle = (lowLow >> 32) + (lowHigh & kHalf) + (highLow & kHalf);
  return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32), (middle << 32) | (lowLow & kHalf)};
}

// a · b in full, by the fastest means the target has.
constexpr ProductHalves fullProduct(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  // __extension__ keeps -Wpedantic quiet.
  __extension__ typedef unsigned __int128 Product;
  const Product product = static_cast<Product>(a) * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  return portableFullProduct(a, b);
#endif
}

}  // namespace zchart

#endif
