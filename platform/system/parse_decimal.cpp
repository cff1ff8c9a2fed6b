/*
 * Reads a whole text as one double, with std::from_chars or, on older libc++, with strtod after a
 * check that turns away spellings only strtod takes.
 */
#include "platform/system/parse_decimal.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace kalv {

bool ParseDecimal(std::string_view text, double& out) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
  return ParseDecimalWithStrtod(text, out);
#else
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
#endif
}

bool ParseDecimalWithStrtod(std::string_view text, double& out) {
  // What strtod takes and from_chars does not: leading blanks, a '+' sign
  // and hexadecimal numbers.
  std::string_view digits = text;
  // The sign is set aside so the checks below also catch "-0x10".
  if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+' || digits.front() == '-' || digits.front() == ' ' ||
      (digits.front() >= '\t' && digits.front() <= '\r'))
    return false;
  if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return false;
  const std::string copy(text);
  char* end = nullptr;
  // strtod never clears errno, so a stale ERANGE would refuse a good number.
  errno = 0;
  const double value = std::strtod(copy.c_str(), &end);
  // "2.5x" leaves end one short of the copy's end; "1e999" sets ERANGE.
  if (end != copy.c_str() + copy.size() || errno == ERANGE) return false;
  out = value;
  return true;
}

}  // namespace kalv
