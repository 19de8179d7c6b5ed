// The AVX2 path's reading: usual record lines whole, both reals at once.
#include "input/usual_record_lines_avx2.h"

#if ZCHART_CARRIES_WIDE_PATHS

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstdint>
#include <utility>

namespace zchart {

namespace {

// How the digits of a real of `length` bytes after its sign come out of the
// eight bytes loaded from there, by the place of its point (8 for none):
// which byte goes to each place of a word that holds the digits at its top,
// the most significant first, zeros before them (a byte with its top bit
// set gives a zero).
struct DigitLayout {
  std::array<std::uint8_t, 8> shuffle;
  std::uint8_t fractionDigits;
  // One to seven digits: a lone point has none, and eight may exceed 2^24,
  // which the value at a time reading decides.
  bool usable;
};

constexpr std::uint8_t kZeroByte = 0x80;

constexpr auto kDigitLayouts = [] {
  std::array<std::array<DigitLayout, 9>, 9> layouts{};
  for (unsigned length = 1; length <= 8; ++length) {
    for (unsigned point = 0; point <= 8; ++point) {
      const bool hasPoint = point < length;
      const unsigned digits = length - unsigned{hasPoint};
      DigitLayout& layout = layouts[length][point];
      for (unsigned place = 0; place < 8; ++place) {
        if (place < 8 - digits) {
          layout.shuffle[place] = kZeroByte;
        } else {
          const unsigned digit = place - (8 - digits);
          layout.shuffle[place] = static_cast<std::uint8_t>(hasPoint && digit >= point ? digit + 1 : digit);
        }
      }
      layout.fractionDigits = static_cast<std::uint8_t>(hasPoint ? length - 1 - point : 0);
      layout.usable = digits >= 1 && digits <= 7;
    }
  }
  return layouts;
}();

// Powers of ten up to 10^7, then their negatives: dividing by -10^k gives
// exactly the negated quotient, so the sign costs no operation of its own.
constexpr unsigned kNegativePowers = 8;
constexpr auto kSignedPowersOfTen = [] {
  std::array<float, 2 * kNegativePowers> powers{};
  for (unsigned k = 0; k < kNegativePowers; ++k) {
    powers[k] = detail::kExactPowersOfTen[k];
    powers[kNegativePowers + k] = -detail::kExactPowersOfTen[k];
  }
  return powers;
}();

ZCHART_TARGET_AVX2 inline std::uint32_t byteMask(__m256i test) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(test));
}

// The layout of a real of `length` (1 to 8) bytes whose points are the bits
// of `points` below the length; null for more than one point.
const DigitLayout* layoutOf(unsigned length, std::uint32_t points) {
  const std::uint32_t inReal = points & ((1u << length) - 1);
  if ((inReal & (inReal - 1)) != 0) return nullptr;
  // A bit past the length marks no point.
  return &kDigitLayouts[length][std::countr_zero(inReal | 0x100u)];
}

constexpr std::uint64_t kNoKey = ~std::uint64_t{0};
constexpr std::uint64_t kEmptyKey = LineShapes::kEmptyKey;
// A shape that is not a usual line is kept under its key with this bit set,
// which no line's key has, so that reading finds only usual shapes.
constexpr std::uint64_t kUnusableMark = std::uint64_t{1} << 62;
constexpr unsigned kLongestLineEnd = 23;
constexpr unsigned kKeyFieldBits = 24;

// The bytes a line is classified by, each in every byte of a register.
struct ClassBytes {
  __m256i lineFeed;
  __m256i blank;
  __m256i point;
  __m256i minus;
  __m256i zero;
  __m256i nine;
};

ZCHART_TARGET_AVX2 inline ClassBytes classBytes() {
  return {_mm256_set1_epi8('\n'), _mm256_set1_epi8(' '), _mm256_set1_epi8('.'),
          _mm256_set1_epi8('-'), _mm256_set1_epi8('0'), _mm256_set1_epi8(9)};
}

// From here on no end pointer is passed: the reading rests on the NUL that
// ends the buffered text and on the read-ahead after it (see
// CharacterStream::buffered). A line is read only when its line feed lies
// within its first 24 bytes with nothing before it but digits, blanks,
// points, minus signs and a CR right before the line feed. The NUL is none
// of these, so no line that is read runs into it; and a line that starts
// at the NUL at the latest loads at most the kReadAhead bytes after it,
// which may look like lines but are never read as one.

// A line's shape, where its line feed is, and the place of its pen, right
// before the line feed or its CR.
struct LineKey {
  std::uint64_t shape;
  unsigned lineFeed;
  unsigned pen;
};

// A line's shape in two fields: which of the bytes before its line feed are
// blanks or minus signs, with the line feed's own bit, which marks where
// the line ends; and which are points or minus signs, with the line feed's
// bit set when a CR stands before it (all other bytes are digits). kNoKey
// for a line of any other byte, or with no line feed within its first 24
// bytes. The 32 bytes from `first` are loaded.
ZCHART_TARGET_AVX2 inline LineKey lineKey(const char* first, const ClassBytes& classes) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first));
  const std::uint32_t lineFeeds = byteMask(_mm256_cmpeq_epi8(bytes, classes.lineFeed));
  const __m256i digitValues = _mm256_sub_epi8(bytes, classes.zero);
  // Unsigned, a byte is at most 9 exactly when the minimum leaves it.
  const __m256i digits = _mm256_cmpeq_epi8(_mm256_min_epu8(digitValues, classes.nine), digitValues);
  const __m256i minus = _mm256_cmpeq_epi8(bytes, classes.minus);
  // Blanks and minus signs in one mask, points and minus signs in another.
  const __m256i blankOrMinus = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, classes.blank), minus);
  const __m256i pointOrMinus = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, classes.point), minus);
  const std::uint32_t known = byteMask(_mm256_or_si256(digits, _mm256_or_si256(blankOrMinus, pointOrMinus)));
  const unsigned lineEnd = _tzcnt_u32(lineFeeds);
  if (lineEnd - 1 > kLongestLineEnd - 1) return {kNoKey, 0, 0};
  // Every byte before the line feed is known, but for a CR right before it,
  // whose bit then stands where the pen's would.
  const std::uint32_t unknown = _bzhi_u32(~known, lineEnd);
  if (unknown != 0 && (unknown != 1u << (lineEnd - 1) || first[lineEnd - 1] != '\r')) return {kNoKey, 0, 0};
  const std::uint64_t shape =
      std::uint64_t{_bzhi_u32(byteMask(blankOrMinus) | lineFeeds, lineEnd + 1)} |
      (std::uint64_t{_bzhi_u32(byteMask(pointOrMinus), lineEnd) | (unknown << 1)} << kKeyFieldBits);
  return {shape, lineEnd, lineEnd - 1 - (unknown >> (lineEnd - 1))};
}

// Each key has two places in the cache, so that the few shapes of a file
// all find room (a key in a place of its own pushes the holder to its other
// place): a cache with one place per key lost a quarter of its lookups to
// collisions. The first place, where reading looks first, is one CRC32.
ZCHART_TARGET_AVX2 inline std::size_t firstPlace(std::uint64_t key) {
  return static_cast<std::size_t>(_mm_crc32_u64(0, key) & ((std::size_t{1} << LineShapes::kEntryBits) - 1));
}

inline std::size_t secondPlace(std::uint64_t key) {
  return static_cast<std::size_t>((key * 0xC2B2AE3D27D4EB4Fu) >> (64 - LineShapes::kEntryBits));
}

// The entry held under `key`, or null.
ZCHART_TARGET_AVX2 inline const LineShape* shapeFor(const LineShapes& shapes, std::uint64_t key) {
  const LineShape* shape = &shapes.entries[firstPlace(key)];
  if (__builtin_expect(shape->key == key, 1)) return shape;
  shape = &shapes.entries[secondPlace(key)];
  return shape->key == key ? shape : nullptr;
}

// Puts `shape` in one of its places, moving holders to their other places
// a few times at most; the last one moved out is then dropped.
ZCHART_TARGET_AVX2 void enterShape(LineShapes& shapes, const LineShape& entered) {
  constexpr int kMostMoves = 16;
  LineShape shape = entered;
  std::size_t place = firstPlace(shape.key);
  for (int move = 0; move < kMostMoves; ++move) {
    for (const std::size_t free : {firstPlace(shape.key), secondPlace(shape.key)}) {
      if (shapes.entries[free].key == kEmptyKey) {
        shapes.entries[free] = shape;
        return;
      }
    }
    std::swap(shapes.entries[place], shape);
    // The holder moved out goes to its place that is not this one.
    place = firstPlace(shape.key) == place ? secondPlace(shape.key) : firstPlace(shape.key);
  }
}

// The shape of key `key` as a usual line, or one kept under the marked key.
LineShape describeLine(std::uint64_t key) {
  LineShape shape{};
  shape.key = key | kUnusableMark;
  constexpr std::uint32_t kField = (1u << kKeyFieldBits) - 1;
  const auto lineEnd = static_cast<unsigned>(std::bit_width(static_cast<std::uint32_t>(key & kField)) - 1);
  const std::uint32_t lineFeedBit = 1u << lineEnd;
  const auto blankOrMinus = static_cast<std::uint32_t>(key & kField & ~lineFeedBit);
  const auto pointOrMinus = static_cast<std::uint32_t>((key >> kKeyFieldBits) & kField & ~lineFeedBit);
  const unsigned carriageReturn = ((key >> kKeyFieldBits) & lineFeedBit) != 0 ? 1 : 0;
  const std::uint32_t blanks = blankOrMinus & ~pointOrMinus;
  const std::uint32_t minus = blankOrMinus & pointOrMinus;
  const std::uint32_t points = pointOrMinus & ~blankOrMinus;
  // Two blanks, then a pen of one digit and the line end.
  if (std::popcount(blanks) != 2) return shape;
  const auto realEnd = static_cast<unsigned>(std::countr_zero(blanks));
  const auto imaginaryEnd = static_cast<unsigned>(std::countr_zero(blanks & (blanks - 1)));
  if (imaginaryEnd + 2 + carriageReturn != lineEnd || ((blankOrMinus | pointOrMinus) >> (imaginaryEnd + 1)) & 1) {
    return shape;
  }
  // A minus sign only before a value.
  const bool realNegative = (minus & 1) != 0;
  const bool imaginaryNegative = ((minus >> (realEnd + 1)) & 1) != 0;
  if ((minus & ~(1u | (1u << (realEnd + 1)))) != 0) return shape;
  const unsigned realStart = unsigned{realNegative};
  const unsigned imaginaryStart = realEnd + 1 + unsigned{imaginaryNegative};
  const unsigned realLength = realEnd - realStart;
  const unsigned imaginaryLength = imaginaryEnd - imaginaryStart;
  if (realLength - 1 > 7 || imaginaryLength - 1 > 7) return shape;
  const DigitLayout* const real = layoutOf(realLength, points >> realStart);
  const DigitLayout* const imaginary = layoutOf(imaginaryLength, points >> imaginaryStart);
  if (!real || !imaginary || !(real->usable & imaginary->usable)) return shape;

  // The imaginary part's digits come from the first sixteen bytes when it
  // ends within them, else from bytes 8 to 23, where it then lies whole.
  const bool imaginaryInFirst = imaginaryStart + imaginaryLength <= 16;
  const unsigned imaginaryOffset = imaginaryInFirst ? imaginaryStart : imaginaryStart - 8;
  for (unsigned place = 0; place < 8; ++place) {
    const std::uint8_t realByte = real->shuffle[place];
    shape.shuffleFirst[place] = realByte == kZeroByte ? kZeroByte : static_cast<std::uint8_t>(realByte + realStart);
    shape.shuffleSecond[place] = kZeroByte;
    const std::uint8_t imaginaryByte = imaginary->shuffle[place];
    const std::uint8_t imaginaryPlace =
        imaginaryByte == kZeroByte ? kZeroByte : static_cast<std::uint8_t>(imaginaryByte + imaginaryOffset);
    shape.shuffleFirst[8 + place] = imaginaryInFirst ? imaginaryPlace : kZeroByte;
    shape.shuffleSecond[8 + place] = imaginaryInFirst ? kZeroByte : imaginaryPlace;
  }
  shape.divisors = {kSignedPowersOfTen[real->fractionDigits + kNegativePowers * unsigned{realNegative}],
                    kSignedPowersOfTen[imaginary->fractionDigits + kNegativePowers * unsigned{imaginaryNegative}],
                    1.0f, 1.0f};
  shape.key = key;
  return shape;
}

// The usual line at `first` whose shape `shapes` holds; a null end when it
// holds none or the line is not usual.
ZCHART_TARGET_AVX2 __attribute__((always_inline)) inline ShortRecord scanKnownLine(const LineShapes& shapes,
                                                                                    const char* first,
                                                                                    const ClassBytes& classes) {
  const LineKey line = lineKey(first, classes);
  const LineShape* const found = shapeFor(shapes, line.shape);
  if (!found) return {nullptr, 0.0f, 0.0f, 0};
  const LineShape& shape = *found;
  // Both mantissas at once: the real's digits in the low eight bytes, the
  // imaginary part's in the high ones, each at the top of its half. The
  // loads do not wait for the shape.
  const __m128i firstBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
  const __m128i secondBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 8));
  const __m128i placed = _mm_and_si128(
      _mm_or_si128(
          _mm_shuffle_epi8(firstBytes, _mm_load_si128(reinterpret_cast<const __m128i*>(shape.shuffleFirst.data()))),
          _mm_shuffle_epi8(secondBytes, _mm_load_si128(reinterpret_cast<const __m128i*>(shape.shuffleSecond.data())))),
      _mm_set1_epi8(0x0F));
  // Pairs of digits, then fours, then eights; at most seven digits, so the
  // mantissas are exact in single precision.
  const __m128i pairs = _mm_maddubs_epi16(placed, _mm_set1_epi16(0x010A));  // bytes 10, 1, 10, 1, ...
  const __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
  const __m128i mantissas =
      _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
  // Exact integers and powers of ten, so one division rounds correctly.
  const __m128 values = _mm_div_ps(_mm_cvtepi32_ps(mantissas), _mm_load_ps(shape.divisors.data()));
  // A usual line's pen stands right before its line end.
  const auto penNumber = static_cast<std::int16_t>(first[line.pen] - '0');
  // The next line's start comes from the line feed alone, not from the
  // shape, so that reading it need not wait for this line's shape.
  return {first + line.lineFeed + 1, _mm_cvtss_f32(values), _mm_cvtss_f32(_mm_movehdup_ps(values)), penNumber};
}

// Enters the shape of the line at `first` when it is not known yet; whether
// it did and the shape is usable, so that the line can now be read whole.
ZCHART_TARGET_AVX2 bool learnShape(LineShapes& shapes, const char* first) {
  const std::uint64_t key = lineKey(first, classBytes()).shape;
  if (key == kNoKey || shapeFor(shapes, key) || shapeFor(shapes, key | kUnusableMark)) return false;
  const LineShape shape = describeLine(key);
  enterShape(shapes, shape);
  // Moving holders may have moved this shape out again.
  return shape.key == key && shapeFor(shapes, key);
}

// Usual lines of known shapes from `taken` on into the columns from `count`
// on, until the columns are full or a line is not such; returns the new
// count. No call in the loop, so that its constants stay in registers.
ZCHART_TARGET_AVX2 std::size_t readKnownLines(LineShapes& shapes, const char*& taken, PointColumns columns,
                                              std::size_t count) {
  const char* p = taken;
  // Hidden from the compiler, which would otherwise broadcast them anew on
  // every line for want of registers.
  ClassBytes classes = classBytes();
  __asm__("" : "+x"(classes.lineFeed), "+x"(classes.blank), "+x"(classes.point), "+x"(classes.minus),
          "+x"(classes.zero), "+x"(classes.nine));
  for (; count < columns.realParts.size(); ++count) {
    const ShortRecord record = scanKnownLine(shapes, p, classes);
    if (!record.end) break;
    putRecord(columns, count, record);
    p = record.end;
  }
  taken = p;
  return count;
}

}  // namespace

ZCHART_TARGET_AVX2 ShortRecord scanUsualRecordLine(LineShapes& shapes, const char* first) {
  const ClassBytes classes = classBytes();
  const ShortRecord known = scanKnownLine(shapes, first, classes);
  if (known.end || !learnShape(shapes, first)) return known;
  return scanKnownLine(shapes, first, classes);
}

ZCHART_TARGET_AVX2 std::size_t readUsualRecordLines(LineShapes* lineShapes, const char*& taken, const char* last,
                                                    PointColumns columns) {
  LineShapes& shapes = *lineShapes;
  std::size_t count = 0;
  for (;;) {
    count = readKnownLines(shapes, taken, columns, count);
    if (count == columns.realParts.size()) return count;
    if (learnShape(shapes, taken)) continue;
    const ShortRecord record = scanShortRecordByValues(taken, last);
    if (!record.end) return count;
    putRecord(columns, count, record);
    ++count;
    // The next line then starts right after this record.
    taken = skipLineEnd(record.end);
  }
}

}  // namespace zchart

#endif
