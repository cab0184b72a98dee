// UTF-8 and the system's wide strings, both ways.
#include "windows/win32/wide.hpp"

#include <string>

#include <gtest/gtest.h>

using namespace pocorin;

namespace {

TEST(WideText, ConvertsBetweenUtf8AndWideStrings) {
  struct Case {
    std::string utf8;
    std::wstring wide;
  };
  const Case cases[] = {
      {"Pocorin", L"Pocorin"},
      {"", L""},
      {"\u529f\u5fb7 +1", L"\u529f\u5fb7 +1"},
      {"\U0001F431", L"\U0001F431"},  // a surrogate pair where wchar_t is 16 bits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows::win32::widen(c.utf8), c.wide);
    EXPECT_EQ(windows::win32::narrow(c.wide), c.utf8);
  }
  // Malformed UTF-8 becomes U+FFFD, one per bad byte; nothing is dropped silently.
  EXPECT_EQ(windows::win32::widen("a\xff" "b"), L"a\uFFFDb");
  EXPECT_EQ(windows::win32::widen("\xe5\x8a"), L"\uFFFD\uFFFD");           // cut short
  EXPECT_EQ(windows::win32::widen("\xc0\xaf"), L"\uFFFD\uFFFD");           // overlong '/'
  EXPECT_EQ(windows::win32::widen("\xed\xa0\x80"), L"\uFFFD\uFFFD\uFFFD");  // a lone surrogate
}

}  // namespace
