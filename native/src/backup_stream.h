// Moving a database file through memory a chunk at a time: hashing it, and
// copying it into a backup or back out of one, so that neither direction ever
// holds more than two chunks (one being hashed while the next is copied) of a
// store that may be hundreds of megabytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <system_error>

namespace kavra::backup {

// Two of them are in use at once, a megabyte together, as one was before the
// hashing moved to a thread of its own.
inline constexpr std::size_t kChunkBytes = std::size_t{1} << 19;

using Digest = std::array<std::uint8_t, 32>;

struct StreamOutcome {
  enum class Fault { kNone, kRead, kWrite };
  Fault fault = Fault::kNone;
  std::error_code ec;       // the system's error when fault is not kNone
  std::uint64_t bytes = 0;  // bytes read (and written)
  Digest digest{};          // SHA-256 of the bytes read, when there was no fault
};

// Reads `in` from its current position to its end, hashing every byte with
// SHA-256 and, when `out` is given, writing it there at out's current position.
StreamOutcome stream_to_end(int in, std::optional<int> out);

// The same for at most `limit` bytes from `in`'s current position.
StreamOutcome stream_bytes(int in, std::optional<int> out, std::uint64_t limit);

}  // namespace kavra::backup
