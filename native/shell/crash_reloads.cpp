#include "crash_reloads.h"

namespace kavra::shell {

bool CrashReloads::allow(Clock::time_point now) {
  while (!reloads_.empty() && now - reloads_.front() >= kSpan) reloads_.pop_front();
  if (reloads_.size() >= kLimit) return false;
  reloads_.push_back(now);
  return true;
}

}  // namespace kavra::shell
