#include "io/reading_digest.h"

#include <algorithm>
#include <array>
#include <cstring>

// Not on Windows, whose builds do not align the stack for 32-byte spills.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32) && !defined(ZCHART_BASELINE_INSTRUCTIONS)
#define ZCHART_IO_AVX2_DIGEST 1
#include <immintrin.h>
#endif

namespace zchart {

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
constexpr std::uint64_t kSecondMultiplier = 0xC2B2AE3D27D4EB4Fu;

// Spreads every bit of the state over all of the hash.
std::uint64_t finalMix(std::uint64_t value) {
  value ^= value >> 33;
  value *= 0xFF51AFD7ED558CCDu;
  value ^= value >> 33;
  value *= kSecondMultiplier;
  return value ^ value >> 33;
}

// The eight bytes at `bytes` as a word in the machine's own order.
std::uint64_t wordAt(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// One multiplication a word, the shift bringing its high bits down to
// where the next one spreads them up again; each step is one to one in the
// state and in the word, so a changed word changes its lane's state.
std::uint64_t mixed(std::uint64_t state, std::uint64_t word) {
  const std::uint64_t product = (state ^ word) * kMultiplier;
  return product ^ product >> 29;
}

#if defined(ZCHART_IO_AVX2_DIGEST)
// Whether the machine running has AVX2, asked once at start.
const bool kMachineHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

// mixed() of four lanes at once. AVX2 multiplies 32 bits by 32, so each
// lane's product modulo 2^64 is made of its halves' products: the same
// bits as the one multiplication of mixed().
__attribute__((target("avx2"))) inline __m256i mixedLanes(__m256i states, __m256i words) {
  const __m256i value = _mm256_xor_si256(states, words);
  const __m256i lowMultiplier = _mm256_set1_epi64x(static_cast<long long>(kMultiplier & 0xFFFFFFFFu));
  const __m256i highMultiplier = _mm256_set1_epi64x(static_cast<long long>(kMultiplier >> 32));
  const __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(value, 32), lowMultiplier),
                                         _mm256_mul_epu32(value, highMultiplier));
  const __m256i product = _mm256_add_epi64(_mm256_mul_epu32(value, lowMultiplier), _mm256_slli_epi64(cross, 32));
  return _mm256_xor_si256(product, _mm256_srli_epi64(product, 29));
}

// The stripes' words in the machine's own order, as wordAt() reads them.
__attribute__((target("avx2"))) void mixStripesWithAvx2(std::uint64_t* states, const char* stripes,
                                                        std::size_t count) {
  __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(states));
  __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(states + 4));
  for (; count > 0; --count, stripes += 64) {
    low = mixedLanes(low, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(stripes)));
    high = mixedLanes(high, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(stripes + 32)));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(states), low);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(states + 4), high);
}
#endif

}  // namespace

std::optional<std::size_t> DigestingSource::readSome(std::span<char> buffer) {
  const auto count = source_.readSome(buffer);
  if (count) add(buffer.first(*count));
  return count;
}

bool DigestingSource::readToEnd() {
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    const auto count = readSome(buffer);
    if (!count) return false;
    if (*count == 0) return true;
  }
}

void DigestingSource::mixStripe(States& states, const char* stripe) {
  for (std::size_t lane = 0; lane < states.size(); ++lane) {
    states[lane] = mixed(states[lane], wordAt(stripe + 8 * lane));
  }
}

void DigestingSource::add(std::span<const char> bytes) {
  count_ += bytes.size();
  // Bytes enter the stripe they belong to, whatever the reads' sizes.
  if (pendingBytes_ != 0) {
    const std::size_t taken = std::min(kStripeBytes - pendingBytes_, bytes.size());
    std::copy_n(bytes.begin(), taken, pending_.begin() + static_cast<std::ptrdiff_t>(pendingBytes_));
    pendingBytes_ += taken;
    bytes = bytes.subspan(taken);
    if (pendingBytes_ < kStripeBytes) return;
    mixStripe(states_, pending_.data());
    pendingBytes_ = 0;
  }
#if defined(ZCHART_IO_AVX2_DIGEST)
  if (kMachineHasAvx2) {
    const std::size_t wholeStripes = bytes.size() / kStripeBytes;
    mixStripesWithAvx2(states_.data(), bytes.data(), wholeStripes);
    bytes = bytes.subspan(wholeStripes * kStripeBytes);
  }
#endif
  // The states in a copy of their own, which the bytes cannot alias: it
  // stays in registers.
  States states = states_;
  for (; bytes.size() >= kStripeBytes; bytes = bytes.subspan(kStripeBytes)) mixStripe(states, bytes.data());
  states_ = states;
  std::copy(bytes.begin(), bytes.end(), pending_.begin());
  pendingBytes_ = bytes.size();
}

ReadingDigest DigestingSource::digest() const {
  // The last stripe's bytes, zeros after them: the count tells them apart.
  std::array<char, kStripeBytes> last{};
  std::copy_n(pending_.begin(), pendingBytes_, last.begin());
  std::uint64_t state = count_;
  for (std::size_t lane = 0; lane < states_.size(); ++lane) {
    state = mixed(state, mixed(states_[lane], wordAt(last.data() + 8 * lane)));
  }
  return {count_, finalMix(state ^ count_)};
}

}  // namespace zchart
