#include "backup_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "test_support.h"

namespace kavra::backup {
namespace {

using kavra::testing::TempDir;

std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t x = 2463534242u;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return bytes;
}

Digest sha256_of(const std::uint8_t* data, std::size_t size) {
  Digest d{};
  SHA256(data, size, d.data());
  return d;
}

std::vector<std::uint8_t> read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The copy and its digest hold across chunk borders, where the hashing of one
// chunk overlaps the reading of the next, and with a limit inside a chunk.
TEST(BackupStream, CopiesAndHashesEveryByteInOrder) {
  struct Case {
    std::size_t size;
    std::uint64_t limit;
  };
  const Case cases[] = {
      {0, UINT64_MAX},
      {1, UINT64_MAX},
      {kChunkBytes - 1, UINT64_MAX},
      {kChunkBytes, UINT64_MAX},
      {3 * kChunkBytes + 7, UINT64_MAX},
      {12 * kChunkBytes + 5, UINT64_MAX},  // past the size at which writing back starts
      {3 * kChunkBytes + 7, 2 * kChunkBytes + 3},
  };
  TempDir temp;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
    const auto data = pattern(c.size);
    const auto from = temp.path() / "in";
    const auto to = temp.path() / "out";
    {
      std::ofstream out(from, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    const std::size_t expected = static_cast<std::size_t>(std::min<std::uint64_t>(c.size, c.limit));

    atomic_file::Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    atomic_file::Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(in.valid() && out.valid());
    const StreamOutcome copied = stream_bytes(in.get(), out.get(), c.limit);
    EXPECT_EQ(copied.fault, StreamOutcome::Fault::kNone);
    EXPECT_EQ(copied.bytes, expected);
    EXPECT_EQ(copied.digest, sha256_of(data.data(), expected));
    EXPECT_EQ(read_all(to), std::vector<std::uint8_t>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(expected)));

    atomic_file::Fd again(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    const StreamOutcome hashed = stream_to_end(again.get(), std::nullopt);
    EXPECT_EQ(hashed.bytes, c.size);
    EXPECT_EQ(hashed.digest, sha256_of(data.data(), data.size()));
  }
}

TEST(BackupStream, AWriteThatFailsIsReportedAsAWriteFault) {
  TempDir temp;
  const auto from = temp.path() / "in";
  const auto data = pattern(2 * kChunkBytes + 1);
  {
    std::ofstream out(from, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  atomic_file::Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  atomic_file::Fd read_only(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  const StreamOutcome copied = stream_to_end(in.get(), read_only.get());
  EXPECT_EQ(copied.fault, StreamOutcome::Fault::kWrite);
  EXPECT_EQ(copied.ec, std::errc::bad_file_descriptor);
}

}  // namespace
}  // namespace kavra::backup
