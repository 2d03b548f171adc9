#include "backup_stream.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "atomic_file.h"

namespace kavra::backup {

namespace {

struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

class Sha256 {
 public:
  Sha256() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1) {
      throw std::runtime_error("SHA-256 is not available");
    }
  }
  void update(std::span<const std::uint8_t> bytes) {
    if (EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()) != 1) throw std::runtime_error("SHA-256 failed");
  }
  Digest finish() {
    Digest out{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), out.data(), &length) != 1 || length != out.size()) {
      throw std::runtime_error("SHA-256 failed");
    }
    return out;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx_;
};

}  // namespace

StreamOutcome stream_to_end(int in, std::optional<int> out) { return stream_bytes(in, out, UINT64_MAX); }

StreamOutcome stream_bytes(int in, std::optional<int> out, std::uint64_t limit) {
  StreamOutcome result;
  Sha256 sha;
  std::vector<std::uint8_t> buffer(kChunkBytes);
  while (result.bytes < limit) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), limit - result.bytes));
    const ssize_t n = ::read(in, buffer.data(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.fault = StreamOutcome::Fault::kRead;
      result.ec = {errno, std::generic_category()};
      return result;
    }
    if (n == 0) break;
    const std::span<const std::uint8_t> chunk(buffer.data(), static_cast<std::size_t>(n));
    sha.update(chunk);
    if (out) {
      if (auto ec = atomic_file::write_all(*out, chunk)) {
        result.fault = StreamOutcome::Fault::kWrite;
        result.ec = ec;
        return result;
      }
    }
    result.bytes += chunk.size();
  }
  result.digest = sha.finish();
  return result;
}

}  // namespace kavra::backup
