// When a window whose web process died loads its page again. The process can
// die under a healthy page (a fault in the system's graphics driver, memory
// running out); the window would then stay blank until the application was
// started again. A page whose process dies again and again is not reloaded in
// a loop: a few reloads within a span, then the window is left as it is.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace kavra::shell {

class CrashReloads {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kLimit = 3;
  static constexpr std::chrono::minutes kSpan{5};

  // Records a death of the window's web process at `now`; true when the page
  // is to be loaded again.
  bool allow(Clock::time_point now);

 private:
  std::deque<Clock::time_point> reloads_;
};

}  // namespace kavra::shell
