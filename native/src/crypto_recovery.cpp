// "recovery_wrap" and "recovery_unwrap": the store key sealed under a key
// derived from a random recovery code that only the owner keeps.
#include "crypto_recovery.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "codec.h"
#include "crypto.h"

namespace kavra::crypto {

namespace {

constexpr std::size_t kCodeBytes = 20;  // 160 bits, 32 characters of 5 bits
constexpr std::size_t kGroupLength = 4;

// Marks the blob's layout and is also the seal's associated data. Fixed for
// the format: blobs already handed out are only readable with this value.
constexpr std::array<std::uint8_t, 4> kWrapTag = {'K', 'R', 'W', '1'};
constexpr std::size_t kCodeSaltBytes = 16;
constexpr std::size_t kSaltAt = kWrapTag.size();
constexpr std::size_t kNonceAt = kSaltAt + kCodeSaltBytes;
constexpr std::size_t kSealedAt = kNonceAt + kNonceBytes;
constexpr std::size_t kBlobBytes = kSealedAt + kKeyBytes + kTagBytes;  // 80

constexpr KdfParams kCodeParams{19456, 2, 1};

}  // namespace

namespace recovery {

std::string code_characters(std::span<const std::uint8_t> bytes) {
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (std::uint8_t b : bytes) {
    buffer = (buffer << 8) | b;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out += kCodeAlphabet[(buffer >> bits) & 31];
    }
  }
  return out;  // 20 bytes leave no bits over
}

std::string shown_code(std::string_view code) {
  std::string shown;
  for (std::size_t i = 0; i < code.size(); i += kGroupLength) {
    if (i > 0) shown += '-';
    shown += code.substr(i, kGroupLength);
  }
  return shown;
}

std::string normalise_code(std::string_view typed) {
  std::string out;
  std::size_t pos = 0;
  while (pos < typed.size()) {
    const std::size_t start = pos;
    auto c = codec::next_code_point(typed, pos);
    if (!c) {
      out += typed[pos++];
      continue;
    }
    if (*c == '-' || codec::is_unicode_space(*c)) continue;
    if (*c >= 0x80) {
      out += typed.substr(start, pos - start);
      continue;
    }
    char ch = static_cast<char>(*c);
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (ch == 'I' || ch == 'L') ch = '1';
    if (ch == 'O') ch = '0';
    out += ch;
  }
  return out;
}

}  // namespace recovery

Result recovery_wrap(const std::string& key_text) {
  auto key = parse_hex_key(key_text);
  if (!key) return fail(key.error());

  const SecureBytes code_bytes = random_bytes(kCodeBytes);
  std::string code = recovery::code_characters(code_bytes);
  WipeOnExit wipe_code(code);
  const SecureBytes salt = random_bytes(kCodeSaltBytes);
  const SecureBytes nonce = random_bytes(kNonceBytes);

  auto wrapping_key = derive_key(bytes_of(code), salt, kCodeParams);
  if (!wrapping_key) return fail(wrapping_key.error());
  auto sealed = seal(*wrapping_key, nonce, *key, kWrapTag);
  if (!sealed) return fail(sealed.error());

  std::vector<std::uint8_t> blob(kWrapTag.begin(), kWrapTag.end());
  blob.insert(blob.end(), salt.data(), salt.data() + salt.size());
  blob.insert(blob.end(), nonce.data(), nonce.data() + nonce.size());
  blob.insert(blob.end(), sealed->begin(), sealed->end());

  Json reply = Json::object();
  reply["code"] = recovery::shown_code(code);
  reply["blob"] = codec::base64_encode(blob);
  return reply;
}

Result recovery_unwrap(const std::string& code, const std::string& blob_text) {
  static const char* const kCorrupt = "Recovery blob is corrupt";
  auto blob = codec::base64_decode(codec::trim_unicode_space(blob_text));
  // Only the one layout exists: a blob of any other length is damaged, and
  // opening it could hand back something that is not a 32-byte key.
  if (!blob || blob->size() != kBlobBytes) return fail(kCorrupt);
  const std::span<const std::uint8_t> bytes(*blob);
  if (!std::equal(kWrapTag.begin(), kWrapTag.end(), bytes.begin())) return fail(kCorrupt);

  std::string normalised = recovery::normalise_code(code);
  WipeOnExit wipe_code(normalised);
  auto wrapping_key = derive_key(bytes_of(normalised), bytes.subspan(kSaltAt, kCodeSaltBytes), kCodeParams);
  if (!wrapping_key) return fail(wrapping_key.error());
  auto key = open(*wrapping_key, bytes.subspan(kNonceAt, kNonceBytes), bytes.subspan(kSealedAt), kWrapTag);
  if (!key) return fail("Wrong recovery code");
  return Json(codec::hex_encode(*key));
}

}  // namespace kavra::crypto
