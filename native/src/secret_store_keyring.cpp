// Each secret is one Secret Service item in the default collection, found by
// two attributes: service (the application identifier) and account (the
// secret's name), so `secret-tool lookup service <id> account <name>` finds
// it too. Values travel as raw bytes, so any text (even one holding a NUL)
// comes back exactly as it was stored; libsecret keeps them in non-pageable
// memory on the way.
#include "secret_store_keyring.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <memory>
#include <mutex>

#include "codec.h"

namespace kavra::secrets {

namespace {

constexpr const char* kUnavailable = "The operating system keychain is unavailable or access was denied: ";
constexpr const char* kOtherError = "Keychain error: ";

// What follows the unavailable lead, by cause, so the page can say what to do.
constexpr const char* kNoSession = "no desktop session bus to reach the keyring";
constexpr const char* kNoService = "no keyring service is running";
constexpr const char* kLocked = "the keyring is locked";
constexpr const char* kDismissed = "the request to unlock the keyring was dismissed";
constexpr const char* kDenied = "access to the keyring was denied";

// Lookups ignore the schema name, so an item is addressed by service and
// account alone, as a keychain's generic password is.
const SecretSchema kSchema = {
    "com.kavra.desktop.Secret",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct HashTableUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct ItemListFree {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

struct ValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

enum class Failure { Unavailable, NoService, Locked, Denied, Other };

Failure classify(const GError* error) {
  if (error->domain == SECRET_ERROR) {
    // A locked collection, or no collection to put the item in.
    if (error->code == SECRET_ERROR_IS_LOCKED || error->code == SECRET_ERROR_NO_SUCH_OBJECT) return Failure::Locked;
    return Failure::Other;
  }
  if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_INVALID_ARGS:
      case G_DBUS_ERROR_INVALID_SIGNATURE:
        return Failure::Other;  // a malformed request is our own fault
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_FORK_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
      case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
      case G_DBUS_ERROR_SPAWN_FILE_INVALID:
      case G_DBUS_ERROR_SPAWN_NO_MEMORY:
        return Failure::NoService;
      case G_DBUS_ERROR_ACCESS_DENIED:
      case G_DBUS_ERROR_AUTH_FAILED:
        return Failure::Denied;
      default:
        return Failure::Unavailable;  // the bus or the service failed or timed out
    }
  }
  if (error->domain == G_IO_ERROR) {
    // A dropped connection, a dismissed prompt, a time-out.
    return error->code == G_IO_ERROR_INVALID_ARGUMENT || error->code == G_IO_ERROR_INVALID_DATA ? Failure::Other
                                                                                              : Failure::Unavailable;
  }
  // Starting a session bus for us (dbus-launch) failed.
  if (error->domain == G_SPAWN_ERROR) return Failure::Unavailable;
  return Failure::Other;
}

std::string unavailable(const char* cause, const std::string& detail) {
  return std::string(kUnavailable) + cause + (detail.empty() ? "" : " (" + detail + ")");
}

bool valid_utf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!codec::next_code_point(text, pos)) return false;
  }
  return true;
}

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

class KeyringStore : public SecretStore {
 public:
  explicit KeyringStore(std::string service) : service_(std::move(service)), cancel_(g_cancellable_new()) {}
  ~KeyringStore() override { g_object_unref(cancel_); }

  Expected<std::optional<std::string>> get(const std::string& name) override {
    std::lock_guard lock(mutex_);
    if (auto error = reach_bus()) return fail(*error);
    auto found = search(name, SECRET_SEARCH_LOAD_SECRETS);
    if (!found) return fail(found.error());
    if (!found->get()) return std::optional<std::string>();
    if (all_locked(found->get())) {
      if (auto error = unlock(found->get())) return fail(*error);
      found = search(name, SECRET_SEARCH_LOAD_SECRETS);  // the secrets load once unlocked
      if (!found) return fail(found.error());
    }
    for (GList* node = found->get(); node; node = node->next) {
      auto* item = static_cast<SecretItem*>(node->data);
      if (secret_item_get_locked(item)) continue;
      ValuePtr value(secret_item_get_secret(item));
      if (!value) return fail(std::string(kOtherError) + "the stored secret could not be read");
      gsize length = 0;
      const gchar* data = secret_value_get(value.get(), &length);
      std::string text(data ? data : "", data ? length : 0);
      if (!valid_utf8(text)) return fail(std::string(kOtherError) + "the stored secret is not UTF-8 text");
      return std::optional<std::string>(std::move(text));
    }
    return fail(unavailable(kDismissed, ""));  // asked, and it stayed locked
  }

  Status set(const std::string& name, const std::string& value) override {
    std::lock_guard lock(mutex_);
    if (auto error = reach_bus()) return fail(*error);
    // Asked first, so storing never waits on the user itself.
    if (auto error = unlock_default_keyring()) return fail(*error);
    ValuePtr secret(secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain"));
    const std::string label = service_ + ": " + name;
    GError* raw = nullptr;
    const gboolean stored =
        secret_password_store_binary_sync(&kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(), secret.get(), cancel_,
                                          &raw, "service", service_.c_str(), "account", name.c_str(), nullptr);
    ErrorPtr error(raw);
    if (error) return fail(keychain_error_text(error.get()));
    if (!stored) return fail(unavailable(kDismissed, ""));
    return ok();
  }

  // Deletes every matching item. As with get, a match in a keyring that
  // stays locked is an error: the one-call clear would skip it silently and
  // report success for a secret that is still there.
  Status remove(const std::string& name) override {
    std::lock_guard lock(mutex_);
    if (auto error = reach_bus()) return fail(*error);
    auto found = search(name, SECRET_SEARCH_ALL);
    if (!found) return fail(found.error());
    if (any_locked(found->get())) {
      if (auto error = unlock(found->get())) return fail(*error);
      found = search(name, SECRET_SEARCH_ALL);
      if (!found) return fail(found.error());
    }
    for (GList* node = found->get(); node; node = node->next) {
      auto* item = static_cast<SecretItem*>(node->data);
      if (secret_item_get_locked(item)) return fail(unavailable(kDismissed, ""));  // asked, and it stayed locked
      GError* raw = nullptr;
      secret_item_delete_sync(item, cancel_, &raw);
      ErrorPtr error(raw);
      if (error) return fail(keychain_error_text(error.get()));
    }
    return ok();
  }

  void watch_unlock_prompt(std::function<void(bool)> watcher) override {
    std::lock_guard lock(watcher_mutex_);
    watcher_ = std::move(watcher);
  }

  void shut_down() override { g_cancellable_cancel(cancel_); }

 private:
  // Without a session bus there is no keyring to reach: said as such, rather
  // than as whatever the attempt to find or start a bus ran into.
  std::optional<std::string> reach_bus() {
    GError* raw = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancel_, &raw);
    ErrorPtr error(raw);
    if (bus) {
      g_object_unref(bus);
      return std::nullopt;
    }
    return unavailable(kNoSession, error ? error->message : "");
  }

  // The items of this service and account, locked ones included: the one-call
  // lookup and clear treat an item whose keyring stays locked as missing, and
  // a locked keychain must not look like a missing secret.
  Expected<ItemList> search(const std::string& name, SecretSearchFlags flags) {
    HashTablePtr attributes(
        secret_attributes_build(&kSchema, "service", service_.c_str(), "account", name.c_str(), nullptr));
    GError* raw = nullptr;
    ItemList items(secret_service_search_sync(nullptr, &kSchema, attributes.get(), flags, cancel_, &raw));
    ErrorPtr error(raw);
    if (error) return fail(keychain_error_text(error.get()));
    return items;
  }

  static bool all_locked(GList* items) {
    for (GList* node = items; node; node = node->next) {
      if (!secret_item_get_locked(static_cast<SecretItem*>(node->data))) return false;
    }
    return true;
  }

  static bool any_locked(GList* items) {
    for (GList* node = items; node; node = node->next) {
      if (secret_item_get_locked(static_cast<SecretItem*>(node->data))) return true;
    }
    return false;
  }

  // Has the system ask the user to unlock the keyring holding `objects` (items
  // or a keyring); their locked state is up to date afterwards. An error text
  // on failure. The wait for the user's answer ends when the store shuts down:
  // the library's own waiting call would hold the worker until the prompt is
  // answered, however long the application has been gone. The request itself
  // is never cancelled: a cancelled request dismisses the system's prompt,
  // and the GNOME keyring daemon aborts on a dismissed unlock prompt, taking
  // the keyring of every application in the session down with it. Left
  // alone, the prompt stays until the user answers it.
  std::optional<std::string> unlock(GList* objects) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    auto* wait = new UnlockWait{g_main_loop_new(context, FALSE), nullptr};
    GSource* ending = g_cancellable_source_new(cancel_);
    g_source_set_callback(ending, G_SOURCE_FUNC(stop_waiting), wait->loop, nullptr);
    g_source_attach(ending, context);
    tell_prompt(true);
    secret_service_unlock(nullptr, objects, nullptr, on_unlocked, wait);
    g_main_loop_run(wait->loop);
    tell_prompt(false);
    g_source_destroy(ending);
    g_source_unref(ending);
    g_main_context_pop_thread_default(context);
    if (!wait->result) {
      // Shut down while the system still asks: the request is left behind
      // with its context, and the answer, if one ever comes, goes nowhere.
      return unavailable(kDismissed, "Kavra is closing");
    }
    GError* raw = nullptr;
    secret_service_unlock_finish(nullptr, wait->result, nullptr, &raw);
    ErrorPtr error(raw);
    g_object_unref(wait->result);
    g_main_loop_unref(wait->loop);
    delete wait;
    g_main_context_unref(context);
    if (error) return keychain_error_text(error.get());
    return std::nullopt;
  }

  struct UnlockWait {
    GMainLoop* loop;
    GAsyncResult* result;
  };

  static gboolean stop_waiting(GCancellable*, gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
  }

  static void on_unlocked(GObject*, GAsyncResult* result, gpointer data) {
    auto* wait = static_cast<UnlockWait*>(data);
    wait->result = G_ASYNC_RESULT(g_object_ref(result));
    g_main_loop_quit(wait->loop);
  }

  // Unlocks the keyring new secrets go into when it is locked; an error text on failure.
  std::optional<std::string> unlock_default_keyring() {
    GError* raw = nullptr;
    std::unique_ptr<SecretService, ObjectUnref> service(secret_service_get_sync(SECRET_SERVICE_NONE, cancel_, &raw));
    ErrorPtr error(raw);
    if (error) return keychain_error_text(error.get());
    const auto keyring = [&] {
      return std::unique_ptr<SecretCollection, ObjectUnref>(secret_collection_for_alias_sync(
          service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancel_, nullptr));
    };
    auto locked = keyring();
    if (!locked || !secret_collection_get_locked(locked.get())) return std::nullopt;
    GList one{locked.get(), nullptr, nullptr};
    if (auto failure = unlock(&one)) return failure;
    auto after = keyring();
    if (after && secret_collection_get_locked(after.get())) return unavailable(kDismissed, "");
    return std::nullopt;
  }

  void tell_prompt(bool asking) {
    std::lock_guard lock(watcher_mutex_);
    if (watcher_) watcher_(asking);
  }

  std::string service_;
  // Cancelled when the application ends, so nothing waits on a prompt then.
  GCancellable* cancel_;
  // One call at a time: concurrent calls that each need the unlock prompt can
  // wait forever on one another, and the user should see one prompt, after
  // which the waiting calls find the keyring open. Each call takes
  // milliseconds, so nothing of note queues behind it.
  std::mutex mutex_;
  std::mutex watcher_mutex_;
  std::function<void(bool)> watcher_;
};

}  // namespace

std::string keychain_error_text(const GError* error) {
  const std::string message = error->message ? error->message : "unknown error";
  switch (classify(error)) {
    case Failure::NoService:
      return unavailable(kNoService, message);
    case Failure::Locked:
      return unavailable(kLocked, message);
    case Failure::Denied:
      return unavailable(kDenied, message);
    case Failure::Unavailable:
      return kUnavailable + message;
    case Failure::Other:
      break;
  }
  return kOtherError + message;
}

std::shared_ptr<SecretStore> make_keychain_store(const std::string& service) {
  return std::make_shared<KeyringStore>(service);
}

}  // namespace kavra::secrets
