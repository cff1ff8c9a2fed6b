// Decimal numbers of the command line: the strtod reading (the WebAssembly
// build's, whose C++ library has no floating-point from_chars) takes exactly
// what std::from_chars takes, with the same value.
#include "platform/system/parse_decimal.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <system_error>

namespace kalv {
namespace {

// What std::from_chars makes of the whole text.
bool FromChars(std::string_view text, double& out) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

TEST(ParseDecimal, StrtodReadingAgreesWithFromChars) {
  const char* const texts[] = {
      "0", "2.5", "-1", "-0", "86400", "1e3", "1E-2", ".5", "5.", "007", "1.25e+2", "123456789012345678901234567890",
      "inf", "-Infinity", "nan",
      // Refused by both.
      "", "-", ".", "e5", "1e", "1e+", "1.5s", "1,5", "2 ", "1e999", "-1e999", "1..2", "--1",
      // Taken by strtod alone.
      "+1", " 1", "\t2", "\n3", "0x10", "-0X1p3", "0x1p-2"};
  for (const char* text : texts) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    double expected = -7.0, got = -7.0;
    const bool expected_ok = FromChars(text, expected);
    EXPECT_EQ(ParseDecimalWithStrtod(text, got), expected_ok);
    if (expected_ok && expected == expected) {
      EXPECT_EQ(got, expected);
    } else if (!expected_ok) {
      EXPECT_EQ(got, -7.0) << "a refused text leaves the value alone";
    }
  }
}

TEST(ParseDecimal, ReadsTheWholeText) {
  double v = 0;
  ASSERT_TRUE(ParseDecimal("12.75", v));
  EXPECT_EQ(v, 12.75);
  EXPECT_FALSE(ParseDecimal("12.75x", v));
  EXPECT_FALSE(ParseDecimal("", v));
  EXPECT_EQ(v, 12.75);
}

}  // namespace
}  // namespace kalv
