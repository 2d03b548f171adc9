#include <gtest/gtest.h>

#include "crash_reloads.h"

namespace kavra::shell {
namespace {

using namespace std::chrono_literals;

TEST(CrashReloads, ReloadsAFewTimesWithinTheSpanThenStopsUntilTheOldestIsOutOfIt) {
  CrashReloads reloads;
  const auto start = CrashReloads::Clock::time_point{} + 1h;
  struct Death {
    std::chrono::seconds at;
    bool reloaded;
  };
  const Death deaths[] = {
      {0s, true},     // the first
      {10s, true},    // the second
      {20s, true},    // the third
      {30s, false},   // a fourth within five minutes of the first
      {299s, false},  // the first is still inside the span
      {300s, true},   // the first left it
      {305s, false},  // 10 s, 20 s and 300 s are inside
      {330s, true},   // 10 s and 20 s left
  };
  for (const auto& death : deaths) {
    EXPECT_EQ(reloads.allow(start + death.at), death.reloaded) << "a death at " << death.at.count() << " s";
  }
}

TEST(CrashReloads, ARefusedDeathDoesNotHoldBackLaterReloads) {
  CrashReloads reloads;
  const auto start = CrashReloads::Clock::time_point{} + 1h;
  for (auto at : {0s, 1s, 2s}) EXPECT_TRUE(reloads.allow(start + at));
  for (auto at : {3s, 4s, 200s}) EXPECT_FALSE(reloads.allow(start + at));
  EXPECT_TRUE(reloads.allow(start + 5min + 2s));  // only the reloads count, not the refused deaths
}

}  // namespace
}  // namespace kavra::shell
