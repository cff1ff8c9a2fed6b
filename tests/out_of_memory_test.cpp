// FinishesWithinMemory: running out of memory becomes a false result the
// caller refuses with; anything else that goes wrong is not hidden.
#include "platform/system/out_of_memory.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace kalv {
namespace {

TEST(FinishesWithinMemory, TellsWhetherTheBodyRanOutOfMemory) {
  std::vector<int> made;
  EXPECT_TRUE(FinishesWithinMemory([&] { made.assign(1000, 7); }));
  EXPECT_EQ(made.size(), 1000u);

  bool reached_end = false;
  EXPECT_FALSE(FinishesWithinMemory([&] {
    throw std::bad_alloc();
    reached_end = true;
  }));
  EXPECT_FALSE(reached_end);
}

TEST(FinishesWithinMemory, LetsOtherFailuresThrough) {
  EXPECT_THROW(FinishesWithinMemory([] { throw std::runtime_error("not memory"); }), std::runtime_error);
}

}  // namespace
}  // namespace kalv
