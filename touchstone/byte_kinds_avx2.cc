/*
 * Gives the inline AVX2 sorting functions of the header a callable form, and asks the processor
 * once, during static initialisation, whether it has the instructions they need.
 */
#include "touchstone/byte_kinds_avx2.h"

#if defined(ZCHART_TOUCHSTONE_AVX2_BYTE_KINDS)

namespace zchart::touchstone {

const bool kMachineHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
         __builtin_cpu_supports("popcnt") != 0;
}();

ZCHART_AVX2 ByteKinds byteKindsAvx2(const char* bytes, std::size_t count) { return avx2::sortedKinds(bytes, count); }

ZCHART_AVX2 WordBytes wordBytesAvx2(const char* bytes, std::size_t count) {
  return avx2::sortedWordBytes(bytes, count);
}

}  // namespace zchart::touchstone

#endif
