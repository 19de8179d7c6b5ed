#include "io/shortest_double.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "io/full_product.h"
#include "io/powers_of_ten_128.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The shortest decimal of c·2^q is found on the decimal level k of its
// rounding interval's width: there the interval holds one or more whole
// multiples of 10^k, and at most one of 10^(k+1). The interval's ends and
// the value itself are scaled by 10^-k with a 128-bit power of ten that is
// rounded up, in quarters of 10^k, and rounded to odd: the floor, with the
// lowest bit set when a fraction was dropped. Compared with multiples of
// four, such a number decides as the exact one would. That the power's
// excess never carries a scaled number past a whole one is Schubfach's
// proof for 126-bit powers; these have two bits more.

namespace zchart {

namespace {

using namespace powers_of_ten;

constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kHiddenBit = kFractionMask + 1;

// x·power in full, 192 bits: whole quarters in `high`, the fraction below.
struct Scaled {
  std::uint64_t high;
  std::uint64_t middle;
  std::uint64_t low;
};

Scaled scaledInFull(const std::uint64_t (&power)[2], std::uint64_t x) {
  const ProductHalves byLow = fullProduct(x, power[1]);
  const ProductHalves byHigh = fullProduct(x, power[0]);
  const std::uint64_t middle = byHigh.low + byLow.high;
  return {byHigh.high + (middle < byHigh.low ? 1 : 0), middle, byLow.low};
}

// floor(x / 2^128), its lowest bit set when the fraction is nonzero. With
// `wholeFraction` false the fraction's last 64 bits are not counted: then
// a fraction below 2^-64 is taken for none.
std::uint64_t roundedToOdd(const Scaled& x, bool wholeFraction) {
  const bool fraction = (x.middle != 0) | (wholeFraction & (x.low != 0));
  return x.high | (fraction ? 1 : 0);
}

// The candidates: the value's `lower` and `lower + 1`, and the multiples
// of ten about it.
struct Candidates {
  std::uint64_t lower;
  std::uint64_t nearest;
  std::uint64_t lowerTen;
};

// The nearest of lower and lower + 1 within the interval (ties to even),
// from the value and whether each is in.
Candidates candidatesOf(std::uint64_t value, bool lowerIn, bool upperIn) {
  const std::uint64_t lower = value >> 2;
  // The value rounded to whole units, ties to even: less than two quarters
  // past lower rounds down, more up, two exactly (an even `value`) to an
  // odd lower's neighbour.
  const std::uint64_t rounded = (value + 1 + (lower & 1)) >> 2;
  return {lower, lower + (((!lowerIn) | (upperIn & (rounded != lower))) ? 1 : 0), lower / 10 * 10};
}

// One of the fewer digits where the interval holds just one, else the
// nearest. The choice is made without branches: which way it goes is as
// good as random from one number to the next.
std::uint64_t chosen(const Candidates& candidates, bool lowerTenIn, bool upperTenIn) {
  const std::uint64_t ten = candidates.lowerTen + (lowerTenIn ? 0 : 10);
  // A mask, which compilers keep as one, where a condition may become a jump.
  const std::uint64_t tenMask = std::uint64_t{0} - ((lowerTenIn != upperTenIn) ? 1 : 0);
  return candidates.nearest ^ ((candidates.nearest ^ ten) & tenMask);
}

// digits·10^level.
struct Decimal {
  std::uint64_t digits;
  int level;
};

// The decimal level k of c·2^q's rounding interval: floor(log10(2^q)), or
// floor(log10(3/4·2^q)) where the neighbour below is closer.
constexpr int levelOf(int q, bool closerBelow) {
  const std::int64_t scaledQ = std::int64_t{q} * kLog10Pow2;
  return static_cast<int>(closerBelow ? (scaledQ - kLog10ThreeQuarters) >> 41 : scaledQ >> 41);
}

// The scaled values' unit is 2^-h of the power's: h is 0 to 4.
constexpr int unitShiftOf(int q, int k) { return q + static_cast<int>((std::int64_t{-k} * kLog2Pow10) >> 38) + 1; }

// Where the power is exact, the fraction is. Elsewhere the rounded-up power
// adds less than 2^-69: on levels 1 to 27 a whole number can come out (when
// 5^k divides it), and any other number has a fraction of at least
// 5^-27 > 2^-64, so the fraction's last bits are left out; on the other
// levels no scaled value is a whole number.
constexpr bool countsWholeFraction(int k) { return k <= 0 || k > 27; }

// How a binade's values are scaled where the neighbours are equally far,
// looked up rather than computed for every number.
struct ValueScaling {
  std::uint64_t power[2];
  // Half the rounding interval's width, in units of 2^-56 of a quarter.
  std::uint64_t halfStep;
  std::int32_t level;
  // c·2^shift is c in quarters, in the power's unit: 2 + h, h from 0 to 4.
  std::int32_t shift;
};
constexpr int kSmallestQ = -1074;
// For each binade of normal numbers, from the smallest exponent, whose
// scaling the subnormals share.
constexpr auto kValueScalings = [] {
  std::array<ValueScaling, 2046> scalings{};
  for (std::size_t binade = 0; binade < scalings.size(); ++binade) {
    const int q = kSmallestQ + static_cast<int>(binade);
    const int k = levelOf(q, false);
    const int h = unitShiftOf(q, k);
    const std::uint64_t(&power)[2] = kScaledPowers[k - kSmallestLevel];
    scalings[binade] = {{power[0], power[1]}, power[0] >> (7 - h), k, h + 2};
  }
  return scalings;
}();
constexpr int kFractionBits = 56;
constexpr std::uint64_t kQuarter = std::uint64_t{1} << kFractionBits;
// h is 0 to 4: the half step is the power's high half shifted right by 3
// to 7. The interval is one to ten units wide: the half step two quarters
// to twenty.
static_assert([] {
  for (const ValueScaling& scaling : kValueScalings) {
    if (scaling.shift < 2 || scaling.shift > 6) return false;
    if (scaling.halfStep < 2 * kQuarter || scaling.halfStep >= 20 * kQuarter) return false;
  }
  return true;
}());

// No digits: the value's product alone cannot tell them.
constexpr std::uint64_t kUndecided = ~std::uint64_t{0};

// As shortestWithin, from the value's product alone, where c's neighbours
// are equally far: each end lies the half step from the value. In units
// of 2^-56 of a quarter the ends come within three units of their places;
// unless one comes within four of a whole quarter, its whole quarters are
// its place's, and no candidate lies on an end. The value itself comes
// within one unit of its place, so unless it lies in the unit at two
// quarters past a whole unit, which way it rounds is known. Undecided
// otherwise: there the ends' own products decide.
[[gnu::always_inline]] inline std::uint64_t digitsFromValue(const ValueScaling& scaling, std::uint64_t c) {
  const std::uint64_t x = c << scaling.shift;
  const ProductHalves byLow = fullProduct(x, scaling.power[1]);
  const ProductHalves byHigh = fullProduct(x, scaling.power[0]);
  const std::uint64_t middle = byHigh.low + byLow.high;
  const std::uint64_t high = byHigh.high + (middle < byHigh.low ? 1 : 0);
  const std::uint64_t lowerTen = (high >> 2) / 10 * 10;
  // The value above 4·lowerTen, below 40 quarters.
  const std::uint64_t aboveTen = ((high - (lowerTen << 2)) << kFractionBits) | (middle >> 8);
  const std::uint64_t halfStep = scaling.halfStep;
  // 1 where it is, in a number, so the three are told in one jump.
  const auto nearWhole = [](std::uint64_t end) { return static_cast<unsigned>(((end + 4) & (kQuarter - 1)) <= 8); };
  const auto nearTie = [](std::uint64_t place) {
    return static_cast<unsigned>((place & (4 * kQuarter - 1)) == 2 * kQuarter);
  };
  if ((nearWhole(aboveTen - halfStep) | nearWhole(aboveTen + halfStep) | nearTie(aboveTen)) != 0) return kUndecided;
  // The unit nearest the value lies less than two quarters from it, so
  // within the interval: it is the nearest candidate, unless the
  // interval holds a ten.
  const std::uint64_t nearest = (aboveTen + 2 * kQuarter - 1) >> (kFractionBits + 2);
  const std::uint64_t tenth = aboveTen < halfStep ? 0 : (aboveTen + halfStep >= 40 * kQuarter ? 10 : nearest);
  return lowerTen + tenth;
}

// The decimal of the fewest digits within the rounding interval of c·2^q,
// the nearest to it where several have as few, ties to the even one.
// `closerBelow` when c is the smallest of its binade's and has a neighbour
// below at half the distance of the one above.
Decimal shortestWithin(std::uint64_t c, int q, bool closerBelow) {
  const int k = levelOf(q, closerBelow);
  const int h = unitShiftOf(q, k);
  const bool wholeFraction = countsWholeFraction(k);
  const std::uint64_t(&power)[2] = kScaledPowers[k - kSmallestLevel];
  const std::uint64_t quarters = c << 2;
  const std::uint64_t value = roundedToOdd(scaledInFull(power, quarters << h), wholeFraction);
  const std::uint64_t below =
      roundedToOdd(scaledInFull(power, (quarters - (closerBelow ? 1 : 2)) << h), wholeFraction);
  const std::uint64_t above = roundedToOdd(scaledInFull(power, (quarters + 2) << h), wholeFraction);
  // An odd c's interval leaves out its ends.
  const std::uint64_t open = c & 1;
  const std::uint64_t lower = value >> 2;
  const Candidates candidates = candidatesOf(value, below + open <= lower << 2, ((lower + 1) << 2) + open <= above);
  return {chosen(candidates, below + open <= candidates.lowerTen << 2, ((candidates.lowerTen + 10) << 2) + open <= above),
          k};
}

// x, below 10^8, as eight digit values in eight bytes, the first digit in
// the lowest byte: split into halves of four digits, those into pairs, and
// the pairs into digits, all lanes at once.
std::uint64_t eightDigits(std::uint32_t x) {
  const std::uint64_t fours = (x / 10000) | (std::uint64_t{x % 10000} << 32);
  // v / 100 = v·5243 >> 19 for v below 43699.
  const std::uint64_t hundreds = ((fours * 5243) >> 19) & 0x0000007f0000007fu;
  const std::uint64_t pairs = hundreds | ((fours - hundreds * 100) << 16);
  // v / 10 = v·103 >> 10 for v below 179.
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000f000f000f000fu;
  return tens | ((pairs - tens * 10) << 8);
}

// Stores eight digit values from eightDigits as characters.
void storeEightDigits(char* out, std::uint64_t digits) {
  std::uint64_t characters = digits + 0x3030303030303030u;
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped |= ((characters >> (8 * i)) & 0xff) << (8 * (7 - i));
    characters = swapped;
  }
  std::memcpy(out, &characters, 8);
}

// Stores `high` and `low`, both below 10^8, as eight digits each; returns
// how many of the sixteen end in zeros.
int storeSixteenDigits(char* out, std::uint32_t high, std::uint32_t low) {
#if defined(__SSE2__)
  // As eightDigits does, both halves at once: in 64-bit lanes, split into
  // fours in 32-bit lanes, pairs in 16-bit lanes and digits in bytes.
  const __m128i halves = _mm_set_epi64x(static_cast<long long>(low), static_cast<long long>(high));
  // v / 10000 = v·0xd1b71759 >> 45 for any 32-bit v.
  const __m128i highFours = _mm_srli_epi64(_mm_mul_epu32(halves, _mm_set1_epi32(static_cast<int>(0xd1b71759u))), 45);
  const __m128i lowFours = _mm_sub_epi32(halves, _mm_mul_epu32(highFours, _mm_set1_epi32(10000)));
  const __m128i fours = _mm_or_si128(highFours, _mm_slli_epi64(lowFours, 32));
  // v / 100 = (v·5243 >> 16) >> 3 for v below 43699.
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi16(5243)), 3);
  // v - 100·(v / 100) in one step, from v and its hundreds side by side:
  // v·1 + hundreds·-100.
  const __m128i sideBySide = _mm_or_si128(fours, _mm_slli_epi32(hundreds, 16));
  const __m128i remainders = _mm_madd_epi16(sideBySide, _mm_set1_epi32(static_cast<int>(0xff9c0001u)));
  const __m128i pairs = _mm_or_si128(hundreds, _mm_slli_epi32(remainders, 16));
  // v / 10 = v·6554 >> 16 for v below 16389.
  const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
  const __m128i digits =
      _mm_or_si128(tens, _mm_slli_epi16(_mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10))), 8));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi8(digits, _mm_set1_epi8('0')));
  const auto zeroDigits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(digits, _mm_setzero_si128())));
  // The leading ones of the mask's sixteen bits, counted as the leading
  // zeros of its complement above a bit that stops the count at 16.
  return std::countl_zero(((~zeroDigits) << 16) | 0x8000u);
#else
  // How many of eightDigits' digits end in zeros, the last digit in the
  // highest byte; 8 for none.
  const auto trailingZeros = [](std::uint64_t digits) { return std::countl_zero(digits) / 8; };
  const std::uint64_t highEight = eightDigits(high);
  const std::uint64_t lowEight = eightDigits(low);
  storeEightDigits(out, highEight);
  storeEightDigits(out + 8, lowEight);
  return lowEight != 0 ? trailingZeros(lowEight) : (highEight != 0 ? 8 + trailingZeros(highEight) : 16);
#endif
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void writeTwoDigits(char* out, unsigned value) { std::memcpy(out, kDigitPairs + 2 * value, 2); }

// 10^n for n from 0 to 16.
constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, 17> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

// c·2^q for q from 1 on: a whole number below 10^22, written exactly.
char* writeWholeNumber(std::uint64_t c, int q, char* out) {
  if (q < 64 - 53) return std::to_chars(out, out + 24, c << q).ptr;
  // In 32-bit parts, most significant first, divided by 10^9 twice.
  const std::uint64_t high = c >> (64 - q);
  const std::uint64_t low = c << q;
  std::uint64_t parts[4] = {high >> 32, high & 0xffffffffu, low >> 32, low & 0xffffffffu};
  std::uint32_t nineDigits[2];
  for (std::uint32_t& remainder : nineDigits) {
    std::uint64_t carried = 0;
    for (std::uint64_t& part : parts) {
      const std::uint64_t dividend = (carried << 32) | part;
      part = dividend / 1000000000;
      carried = dividend % 1000000000;
    }
    remainder = static_cast<std::uint32_t>(carried);
  }
  char* end = std::to_chars(out, out + 24, (parts[2] << 32) | parts[3]).ptr;
  for (int i = 1; i >= 0; --i) {
    end[0] = static_cast<char>('0' + nineDigits[i] / 100000000);
    storeEightDigits(end + 1, eightDigits(nineDigits[i] % 100000000));
    end += 9;
  }
  return end;
}

// Writes digits·10^level, the shortest decimal of c·2^q, in the form
// std::to_chars chooses.
[[gnu::noinline]] char* writeDecimal(Decimal decimal, std::uint64_t c, int q, bool subnormal, char* out) {
  // The digits, below 10^17, in 17 places. The blocks copied below reach
  // past them, into room whose bytes land after the text's end.
  constexpr int kPlaces = 17;
  char digitsAt[kPlaces + 24];
  const std::uint64_t top = decimal.digits / 100000000;
  digitsAt[0] = static_cast<char>('0' + top / 100000000);
  const int zeros = storeSixteenDigits(digitsAt + 1, static_cast<std::uint32_t>(top % 100000000),
                                       static_cast<std::uint32_t>(decimal.digits % 100000000));
  // A normal number has 16 or 17 digits, as good as at random; a subnormal
  // may have fewer.
  int length = 16 + static_cast<int>(decimal.digits >= kPowersOfTen[16]);
  if (subnormal) {
    while (length > 1 && decimal.digits < kPowersOfTen[length - 1]) --length;
  }
  const char* const digits = digitsAt + kPlaces - length;
  const int significant = length - zeros;
  const int exponent = decimal.level + length - 1;

  // Fixed form where it is no longer than scientific: with the point among
  // the digits always; as a whole number with up to four zeros after the
  // digits, five after more than one; after "0." and up to two zeros, three
  // before more than one digit.
  const int moreThanOne = significant > 1 ? 1 : 0;
  if (exponent >= 0) {
    if (significant > exponent + 1) {
      // At most 16 digits on either side of the point.
      std::memcpy(out, digits, 16);
      out[exponent + 1] = '.';
      std::memcpy(out + exponent + 2, digits + exponent + 1, 16);
      return out + significant + 1;
    }
    if (exponent + 1 <= significant + 4 + moreThanOne) {
      // Written exactly; below 2^53 its shortest digits are.
      if (q > 0) return writeWholeNumber(c, q, out);
      std::memcpy(out, digits, 24);
      return out + exponent + 1;
    }
  } else if (-exponent <= 3 + moreThanOne) {
    std::memcpy(out, "0.000000", 8);
    std::memcpy(out + 1 - exponent, digits, 24);
    return out + significant + 1 - exponent;
  }
  out[0] = digits[0];
  out[1] = '.';
  std::memcpy(out + 2, digits + 1, 16);
  out += moreThanOne != 0 ? significant + 1 : 1;
  out[0] = 'e';
  out[1] = exponent < 0 ? '-' : '+';
  const unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
  // Two digits, or three: the last two overwrite a leading zero.
  const int threeDigits = magnitude >= 100 ? 1 : 0;
  out[2] = static_cast<char>('0' + magnitude / 100);
  writeTwoDigits(out + 2 + threeDigits, magnitude % 100);
  return out + 4 + threeDigits;
}

// Writes any double but a negative one's sign.
[[gnu::noinline]] char* writeAnyDouble(std::uint64_t bits, char* out) {
  const std::uint64_t fraction = bits & kFractionMask;
  const int biasedExponent = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t c = fraction | kHiddenBit;
  int q = biasedExponent - 1075;
  // Infinities and NaNs, zeros and subnormals.
  if (static_cast<unsigned>(biasedExponent - 1) >= 0x7fe) {
    if (biasedExponent == 0x7ff) {
      std::memcpy(out, fraction != 0 ? "nan" : "inf", 3);
      return out + 3;
    }
    if (fraction == 0) {
      *out = '0';
      return out + 1;
    }
    c = fraction;
    q = -1074;
  }
  const bool closerBelow = fraction == 0 && biasedExponent > 1;
  if (!closerBelow) {
    const ValueScaling& scaling = kValueScalings[static_cast<std::size_t>(q - kSmallestQ)];
    const std::uint64_t digits = digitsFromValue(scaling, c);
    if (digits != kUndecided) return writeDecimal({digits, scaling.level}, c, q, biasedExponent == 0, out);
  }
  return writeDecimal(shortestWithin(c, q, closerBelow), c, q, biasedExponent == 0, out);
}

// x's bytes as little-endian memory holds them, the first in the lowest.
std::uint64_t littleEndian(std::uint64_t x) {
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped |= ((x >> (8 * i)) & 0xff) << (8 * (7 - i));
    return swapped;
  }
  return x;
}

// For the point after d_e, e from 0 to 6: which of eight bytes, the first
// in the lowest, hold the digits before it, the point, and those after.
struct PointMasks {
  std::uint64_t integerPart;
  std::uint64_t point;
  std::uint64_t fraction;
};
constexpr auto kPointMasks = [] {
  std::array<PointMasks, 7> masks{};
  for (std::size_t e = 0; e < masks.size(); ++e) {
    const std::uint64_t integerPart = ~std::uint64_t{0} >> (56 - 8 * e);
    masks[e] = {integerPart, std::uint64_t{'.'} << (8 * e + 8), ~((integerPart << 8) | 0xff)};
  }
  return masks;
}();

// The straight path: a normal number whose neighbours are equally far,
// whose value's product decides its digits, in fixed form with the point
// after its first one to seven digits. Returns the end of the text, or
// null for any other number, which the general way then writes over
// whatever this left at `out`. It calls nothing, so a writer made of it
// saves no registers.
[[gnu::always_inline]] inline char* writeStraight(double value, char* out) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  // The sign without a branch: half the numbers may have it.
  *out = '-';
  out += bits >> 63;
  const std::uint64_t fraction = bits & kFractionMask;
  const auto biasedExponent = static_cast<unsigned>(bits >> 52) & 0x7ffu;
  if (biasedExponent - 1 >= 0x7fe || fraction == 0) return nullptr;
  const ValueScaling& scaling = kValueScalings[biasedExponent - 1];
  const std::uint64_t digits = digitsFromValue(scaling, fraction | kHiddenBit);
  if (digits == kUndecided) return nullptr;

  // 16 or 17 digits, as good as at random: d_0 first, in 17 places, the
  // first place 0 for 16 digits. With the point after d_e, d_i lies at
  // out[i + 1] from d_(e + 1) on: the sixteen places after the first are
  // stored where that puts them, whatever e.
  const int shorter = digits < kPowersOfTen[16] ? 1 : 0;
  const int exponent = scaling.level + 16 - shorter;
  const auto top = static_cast<std::uint32_t>(digits / 100000000);
  char* const places = out + 2 - shorter;
  const int zeros = storeSixteenDigits(places, top % 100000000, static_cast<std::uint32_t>(digits % 100000000));
  const int significant = 17 - shorter - zeros;
  if (static_cast<unsigned>(exponent) >= kPointMasks.size() || significant <= exponent + 1) return nullptr;
  // d_0 to d_7 as eight bytes, then the first e + 1 of them, the point, and
  // the places stored after them, in one store over the digits' front.
  std::uint64_t stored = 0;
  std::memcpy(&stored, places, 8);
  const std::uint64_t front = (littleEndian(stored) << 8 | static_cast<std::uint64_t>('0' + top / 100000000)) >>
                              (8 * shorter);
  const PointMasks& masks = kPointMasks[static_cast<std::size_t>(exponent)];
  stored = littleEndian((front & masks.integerPart) | masks.point | ((front << 8) & masks.fraction));
  std::memcpy(out, &stored, 8);
  return out + significant + 1;
}

}  // namespace

char* writeShortestDouble(double value, char* out) {
  char* const end = writeStraight(value, out);
  if (end != nullptr) return end;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  return writeAnyDouble(bits, out + (bits >> 63));
}

namespace {

// The pair where its first number leaves the straight path.
[[gnu::noinline]] ShortestPairText writePairTheLongWay(double first, double second, char* out) {
  char* const space = writeShortestDouble(first, out);
  *space = ' ';
  return {space, writeShortestDouble(second, space + 1)};
}

// The pair where its second number leaves the straight path, the first
// written and the space after it.
[[gnu::noinline]] ShortestPairText writeSecondTheLongWay(double second, char* space) {
  return {space, writeShortestDouble(second, space + 1)};
}

}  // namespace

ShortestPairText writeShortestDoublePair(double first, double second, char* out) {
  // Each way out a jump, not a call.
  char* const space = writeStraight(first, out);
  if (space == nullptr) return writePairTheLongWay(first, second, out);
  *space = ' ';
  char* const end = writeStraight(second, space + 1);
  if (end == nullptr) return writeSecondTheLongWay(second, space);
  return {space, end};
}

}  // namespace zchart
