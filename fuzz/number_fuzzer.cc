// Every real number the reader accepts must be the correctly rounded value
// of its decimal text: checked against strtof, away from the limits where
// the reader's own rules differ from plain rounding (exponents beyond 4932,
// the top binade, and below 2^-149).
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "input/value_scanner.h"
#include "support/memory_streams.h"

namespace {

// Whether strtof's reading of `text` (up to `end`) lies where plain
// rounding applies.
bool comparable(const char* text, const char* end, float expected) {
  const char* exponent = std::strpbrk(text, "eE");
  if (exponent != nullptr && exponent < end) {
    // strtof has left ERANGE behind for every subnormal result.
    errno = 0;
    const long written = std::strtol(exponent + 1, nullptr, 10);
    if (written > 4932 || written < -4932 || errno == ERANGE) return false;
  }
  const float magnitude = std::fabs(expected);
  return magnitude < 0x1p127f && !(magnitude > 0 && magnitude <= std::numeric_limits<float>::denorm_min());
}

void checkText(const std::string& text) {
  zchart::MemorySource source(text, 1 + text.size() % 7);
  zchart::ValueScanner scanner(source);
  const auto value = scanner.readReal();
  if (!value) return;
  char* end = nullptr;
  errno = 0;
  const float expected = std::strtof(text.c_str(), &end);
  if (end == text.c_str()) {
    std::fprintf(stderr, "accepted \"%s\", which is no number\n", text.c_str());
    std::abort();
  }
  if (!comparable(text.c_str(), end, expected)) return;
  if (*value != expected || std::signbit(*value) != std::signbit(expected)) {
    std::fprintf(stderr, "\"%s\" read as %a, correctly rounded %a\n", text.c_str(), *value, expected);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  // Texts in the alphabet of decimal numbers, where strtof reads the same
  // grammar as the reader.
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  if (text.find_first_not_of("0123456789.eE+-") == std::string::npos) checkText(text);

  // A float printed at some precision, often on a rounding boundary.
  if (size >= 5) {
    std::uint32_t pattern;
    std::memcpy(&pattern, bytes, sizeof pattern);
    float value;
    std::memcpy(&value, &pattern, sizeof value);
    if (std::isfinite(value)) {
      char printed[128];
      std::snprintf(printed, sizeof printed, "%.*e", bytes[4] % 60, static_cast<double>(value));
      checkText(printed);
    }
  }
  return 0;
}
