#include "backup_stream.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <thread>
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

// Hashes chunks in the order they are handed over, on a thread of its own, so
// that hashing a chunk overlaps with writing it and reading the next: on a
// store of hundreds of megabytes, SHA-256 costs about as long as the copy.
class HashWorker {
 public:
  HashWorker() : thread_([this] { run(); }) {}
  ~HashWorker() {
    {
      std::unique_lock lock(mutex_);
      idle_.wait(lock, [this] { return !pending_; });
      stopping_ = true;
    }
    work_.notify_one();
    thread_.join();
  }
  HashWorker(const HashWorker&) = delete;
  HashWorker& operator=(const HashWorker&) = delete;

  // Waits until the chunk handed over before is hashed, then hands over this
  // one, which must stay unchanged until the next call returns.
  void submit(std::span<const std::uint8_t> chunk) {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !pending_; });
    if (error_) std::rethrow_exception(error_);
    chunk_ = chunk;
    pending_ = true;
    lock.unlock();
    work_.notify_one();
  }

  Digest finish() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !pending_; });
    if (error_) std::rethrow_exception(error_);
    return sha_.finish();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return pending_ || stopping_; });
      if (!pending_) return;
      const auto chunk = chunk_;
      lock.unlock();
      std::exception_ptr error;
      try {
        sha_.update(chunk);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      if (error && !error_) error_ = error;
      pending_ = false;
      idle_.notify_one();
    }
  }

  Sha256 sha_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable idle_;
  std::span<const std::uint8_t> chunk_;
  bool pending_ = false;
  bool stopping_ = false;
  std::exception_ptr error_;
  std::thread thread_;  // last: it starts once everything it reads exists
};

// Every caller syncs what it wrote once the stream ends. Asking the kernel to
// start writing behind the copy, a few megabytes at a time, spreads that work
// over the copy instead of leaving all of it to the final sync. Only a hint: a
// file that cannot take it (a pipe, another file system) is synced as before.
class WritebackHint {
 public:
  explicit WritebackHint(int fd) : fd_(fd), from_(::lseek(fd, 0, SEEK_CUR)) {}
  void wrote(std::size_t bytes) {
    if (from_ < 0) return;
    unsent_ += bytes;
    if (unsent_ < kWritebackBytes) return;
    ::sync_file_range(fd_, from_, static_cast<off_t>(unsent_), SYNC_FILE_RANGE_WRITE);
    from_ += static_cast<off_t>(unsent_);
    unsent_ = 0;
  }

 private:
  static constexpr std::size_t kWritebackBytes = std::size_t{8} << 20;
  int fd_;
  off_t from_;
  std::size_t unsent_ = 0;
};

}  // namespace

StreamOutcome stream_to_end(int in, std::optional<int> out) { return stream_bytes(in, out, UINT64_MAX); }

StreamOutcome stream_bytes(int in, std::optional<int> out, std::uint64_t limit) {
  StreamOutcome result;
  // Two chunks: one is read and written while the hasher still reads the other.
  std::array<std::vector<std::uint8_t>, 2> buffers{std::vector<std::uint8_t>(kChunkBytes),
                                                   std::vector<std::uint8_t>(kChunkBytes)};
  HashWorker sha;
  std::optional<WritebackHint> writeback;
  if (out) writeback.emplace(*out);
  std::size_t turn = 0;
  while (result.bytes < limit) {
    auto& buffer = buffers[turn % 2];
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
    sha.submit(chunk);
    if (out) {
      if (auto ec = atomic_file::write_all(*out, chunk)) {
        result.fault = StreamOutcome::Fault::kWrite;
        result.ec = ec;
        return result;
      }
      writeback->wrote(chunk.size());
    }
    result.bytes += chunk.size();
    ++turn;
  }
  result.digest = sha.finish();
  return result;
}

}  // namespace kavra::backup
