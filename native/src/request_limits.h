// How deeply a request from outside (a kavra-host line, a page's bridge
// message) may nest. Command arguments are flat; anything deeper is refused
// before it is built, so no later copy, walk or print of it can exhaust the
// stack.
#pragma once

#include <string_view>

namespace kavra {

inline constexpr int kMaxRequestDepth = 64;
inline constexpr std::string_view kRequestTooDeep = "Request is nested too deeply";

}  // namespace kavra
