#include "model/placeholders.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(OpError, TextFillsPlaceholdersInOrder) {
  const OpError e("Only {qty} of {name} can still be refunded.", {{"qty", "1.5"}, {"name", "Tea"}});
  EXPECT_STREQ(e.what(), "Only {qty} of {name} can still be refunded.");
  EXPECT_EQ(opErrorText(e), "Only 1.5 of Tea can still be refunded.");
  EXPECT_EQ(opErrorText(OpError("Unknown line.")), "Unknown line.");
  // A value is not searched again for the placeholders filled before it.
  EXPECT_EQ(opErrorText(OpError("Only {qty} of {name} can still be refunded.",
                                {{"qty", "2"}, {"name", "{qty} box"}})),
            "Only 2 of {qty} box can still be refunded.");
}

}  // namespace
}  // namespace varnel
