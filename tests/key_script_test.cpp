#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/backend.h"

namespace kalv {
namespace {

struct GoodScript {
  const char* text;
  std::vector<KeyScriptEntry> expected;
};

TEST(KeyScriptTest, ParsesGoodScripts) {
  const GoodScript cases[] = {
      {"", {}},
      {"   ", {}},
      {"120:1", {{120, 120, 1}}},
      {"100-130:14", {{100, 130, 14}}},
      {"120:1,100-130:14", {{120, 120, 1}, {100, 130, 14}}},
      {" 5 : 2 ,\t7 - 9 :3 ", {{5, 5, 2}, {7, 9, 3}}},
      {"0:255", {{0, 0, 255}}},
      {"4-4:57", {{4, 4, 57}}},
      {"18446744073709551615:1", {{UINT64_MAX, UINT64_MAX, 1}}},
  };
  for (const GoodScript& c : cases) {
    SCOPED_TRACE(c.text);
    // Both outputs start dirty, so a parser that appends to the list or leaves old error text
    // fails here.
    std::vector<KeyScriptEntry> out{{9, 9, 9}};
    std::string error = "stale";
    ASSERT_TRUE(ParseKeyScript(c.text, out, error)) << error;
    EXPECT_TRUE(error.empty());
    // Stops on a size mismatch, since the loop indexes both vectors by out.size().
    ASSERT_EQ(out.size(), c.expected.size());
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].first_frame, c.expected[i].first_frame);
      EXPECT_EQ(out[i].last_frame, c.expected[i].last_frame);
      EXPECT_EQ(out[i].scan_code, c.expected[i].scan_code);
    }
  }
}

TEST(KeyScriptTest, RejectsBadScriptsWithAReason) {
  // Includes values just past the limits: codes 0 and 256, and 18446744073709551616, which would
  // wrap to 0 in 64 bits.
  const char* cases[] = {
      ",",         "1:1,",  ",1:1",   "1:1,,2:2", "a:1",    "5-3:1",   "1:300",   "1:256",
      "1:0",       "1:",    ":1",     "1",        "1-:1",   "-1:1",    "1:-1",    "1:+1",
      "1:2:3",     "1-2-3:1", "1 2:1", "1:1 4",   "1:0x1",  "18446744073709551616:1",
      "1-99999999999999999999:1",     "1:99999999999999999999",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    std::vector<KeyScriptEntry> out;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(text, out, error));
    EXPECT_FALSE(error.empty());
    // No partial result may remain: "1:1,,2:2" fails after a valid first entry.
    EXPECT_TRUE(out.empty());
  }
}

TEST(KeyScriptTest, ReasonNamesTheBadEntry) {
  std::vector<KeyScriptEntry> out;
  std::string error;
  ASSERT_FALSE(ParseKeyScript("1:1,5-3:2", out, error));
  // Entries count from 1, so 5-3:2 is entry 2.
  EXPECT_NE(error.find("entry 2"), std::string::npos) << error;
  EXPECT_NE(error.find("5-3:2"), std::string::npos) << error;
}

}  // namespace
}  // namespace kalv
