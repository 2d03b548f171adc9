// Named secrets in the operating system's secret store.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "result.h"

namespace kavra::secrets {

// Success without a value, or an error text.
using Status = Expected<std::monostate>;

inline Status ok() { return std::monostate{}; }

// A store of named text secrets. Implementations are safe to call from any
// thread; none of them keeps a secret on disk in the clear.
class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // The secret's text, nothing when there is no such secret, or an error text.
  virtual Expected<std::optional<std::string>> get(const std::string& name) = 0;
  // Creates the secret or replaces its value.
  virtual Status set(const std::string& name, const std::string& value) = 0;
  // Deletes the secret; a missing one is not an error.
  virtual Status remove(const std::string& name) = 0;

  // `watcher` hears true just before the store has the system ask the user
  // to unlock it, and false once that question is over. From any thread.
  virtual void watch_unlock_prompt(std::function<void(bool asking)> watcher) { (void)watcher; }
  // The application is ending: a call waiting on the user (an unlock
  // prompt) gives up, and every later call fails at once.
  virtual void shut_down() {}
};

// An in-memory store, for tests and `kavra-host --secrets memory` only.
std::shared_ptr<SecretStore> make_memory_store();
// The Secret Service (libsecret): each secret is one item with the attributes
// service = `service` (the application identifier) and account = its name.
std::shared_ptr<SecretStore> make_keychain_store(const std::string& service);

class Secrets {
 public:
  explicit Secrets(std::shared_ptr<SecretStore> store) : store_(std::move(store)) {}
  SecretStore& store() { return *store_; }
  std::mutex& mutex() { return mutex_; }

  // The named secret, or else a new one (32 random bytes as 64 lower-case hex
  // digits) stored and returned. Holds the lock across the read and the
  // create, so concurrent calls for one name agree on a single new secret.
  Expected<std::string> get_or_create(const std::string& name);

 private:
  std::shared_ptr<SecretStore> store_;
  std::mutex mutex_;
};

// "Secret name must be 1-200 characters" unless the name has 1 to 200 bytes.
std::optional<std::string> check_name(const std::string& name);

Result secret_get(Secrets& secrets, const std::string& name);
Result secret_set(Secrets& secrets, const std::string& name, const std::string& value);
Result secret_delete(Secrets& secrets, const std::string& name);
Result secret_get_or_create(Secrets& secrets, const std::string& name);

}  // namespace kavra::secrets
