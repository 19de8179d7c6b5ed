#ifndef ZCHART_TESTS_SUPPORT_SAME_BYTES_H
#define ZCHART_TESTS_SUPPORT_SAME_BYTES_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zchart {

// Compares long texts by their first difference: a whole diff of two
// megabyte-sized texts would take far more memory than the run.
inline testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  const auto [at, unused] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  const auto offset = static_cast<std::size_t>(at - actual.begin());
  return testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size()
                                     << ", first difference at byte " << offset << ": \""
                                     << actual.substr(offset, 40) << "\" instead of \""
                                     << expected.substr(offset, 40) << "\"";
}

}  // namespace zchart

#endif
