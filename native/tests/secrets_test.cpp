// Named secrets: the commands over a store, get-or-create under concurrency,
// store failures, and the Secret Service store for real when a keyring runs.
#include "secrets.h"

#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config.h"
#include "keys.h"
#include "secret_store_keyring.h"
#include "test_support.h"

namespace kavra::secrets {
namespace {

using testing::CommandHarness;

// The refusal expected from each secret command for a name outside 1 to 200. The count is in
// bytes, as the cases further down show, although the text says characters.
const char* const kNameError = "Secret name must be 1-200 characters";

// Joins whole copies of the unit, so a character of several bytes is never cut; zero times gives
// an empty string.
std::string repeat(const std::string& unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

TEST(SecretCommands, GetSetDeleteAndGetOrCreateOverOneStore) {
  CommandHarness h;
  EXPECT_EQ(h.call("secret_get", {{"name", "db-offline-1"}}).value(), nullptr);
  // Deleting a name that was never stored succeeds with a null value, the same reply as deleting
  // one that exists.
  EXPECT_EQ(h.call("secret_delete", {{"name", "db-offline-1"}}).value(), nullptr);

  EXPECT_EQ(h.call("secret_set", {{"name", "token"}, {"value", "a"}}).value(), nullptr);
  EXPECT_EQ(h.call("secret_get", {{"name", "token"}}).value(), "a");
  EXPECT_EQ(h.call("secret_set", {{"name", "token"}, {"value", ""}}).value(), nullptr);
  EXPECT_EQ(h.call("secret_get", {{"name", "token"}}).value(), "");  // empty, not missing
  EXPECT_EQ(h.call("secret_delete", {{"name", "token"}}).value(), nullptr);
  EXPECT_EQ(h.call("secret_get", {{"name", "token"}}).value(), nullptr);

  auto created = h.call("secret_get_or_create", {{"name", "db-offline-1"}});
  ASSERT_TRUE(created.ok()) << created.error();
  // regex_match must cover the whole string, so this asks for exactly 64 lowercase hex digits, the
  // text form of 32 bytes, and nothing around them.
  EXPECT_TRUE(std::regex_match(created.value().get<std::string>(), std::regex("[0-9a-f]{64}")));
  // The second call finds the stored value and returns it, and the plain get sees it too, so the
  // secret was saved and not merely returned.
  EXPECT_EQ(h.call("secret_get_or_create", {{"name", "db-offline-1"}}).value(), created.value());
  EXPECT_EQ(h.call("secret_get", {{"name", "db-offline-1"}}).value(), created.value());
  h.call("secret_delete", {{"name", "db-offline-1"}});
  auto renewed = h.call("secret_get_or_create", {{"name", "db-offline-1"}});
  ASSERT_TRUE(renewed.ok());
  // A new value after the delete shows that the secret is not derived from its name; otherwise the
  // same one would come back.
  EXPECT_NE(renewed.value(), created.value());

  // A value set by the page is returned as it is, whatever it holds.
  h.call("secret_set", {{"name", "db-2"}, {"value", "not hex at all"}});
  EXPECT_EQ(h.call("secret_get_or_create", {{"name", "db-2"}}).value(), "not hex at all");
}

TEST(SecretCommands, NamesAreOneToTwoHundredBytes) {
  CommandHarness h;
  struct Case {
    std::string name;
    bool accepted;
  };
  const Case cases[] = {
      {"", false},
      {"a", true},
      {std::string(200, 'n'), true},
      {std::string(201, 'n'), false},
      {repeat("\u20a6", 67), false},        // 67 characters, 201 bytes
      {repeat("\u20a6", 66) + "ab", true},  // 68 characters, 200 bytes
  };
  for (const auto& c : cases) {
    // One argument object serves all four commands. The accepted rows therefore also show that a
    // value passed to a command with no use for it does not make it fail.
    const Json args = {{"name", c.name}, {"value", "v"}};
    for (const char* command : {"secret_get", "secret_set", "secret_delete", "secret_get_or_create"}) {
      auto r = h.call(command, args);
      if (c.accepted) {
        EXPECT_TRUE(r.ok()) << command << " " << c.name.size() << ": " << r.error();
      } else {
        // ASSERT rather than EXPECT, because the next line reads the error, which exists only if
        // the call failed.
        ASSERT_FALSE(r.ok()) << command << " " << c.name.size();
        EXPECT_EQ(r.error(), kNameError);
      }
    }
  }
}

// A store whose every operation can be made to fail, and that counts writes.
class FlakyStore : public SecretStore {
 public:
  // Wraps a working store: a call whose failure text is unset passes through to it, so one test
  // can move between failing and working without losing what was stored.
  explicit FlakyStore(std::shared_ptr<SecretStore> inner) : inner_(std::move(inner)) {}
  Expected<std::optional<std::string>> get(const std::string& name) override {
    // The wait comes before the lookup. Concurrent callers that were not held back by a lock would
    // then all be inside get before the first of them could write.
    std::this_thread::sleep_for(read_delay);
    if (fail_get) return fail(*fail_get);
    return inner_->get(name);
  }
  Status set(const std::string& name, const std::string& value) override {
    // Counted before the failure check, so the number is of attempted writes, not successful ones.
    // Zero therefore means that set was never reached.
    sets.fetch_add(1);
    if (fail_set) return fail(*fail_set);
    return inner_->set(name, value);
  }
  Status remove(const std::string& name) override {
    if (fail_remove) return fail(*fail_remove);
    return inner_->remove(name);
  }
  // While one of these holds a text, the matching operation fails with exactly that text; reset()
  // makes it work again. They are plain fields, so change them only while no other thread is using
  // the store.
  std::optional<std::string> fail_get, fail_set, fail_remove;
  std::chrono::milliseconds read_delay{0};
  // Atomic because get-or-create may reach set from several threads at once in the concurrency
  // test.
  std::atomic<int> sets{0};

 private:
  std::shared_ptr<SecretStore> inner_;
};

TEST(SecretCommands, StoreFailuresAreTheReplyAndNothingIsCreated) {
  auto store = std::make_shared<FlakyStore>(make_memory_store());
  Secrets secrets(store);
  const std::string unavailable = "The operating system keychain is unavailable or access was denied: locked";
  const std::string other = "Keychain error: too long";

  // Only reads fail here. The store's text must arrive as the reply unchanged, with no second
  // prefix added by the command layer.
  store->fail_get = unavailable;
  EXPECT_EQ(secret_get(secrets, "n").error(), unavailable);
  EXPECT_EQ(secret_get_or_create(secrets, "n").error(), unavailable);
  EXPECT_EQ(store->sets.load(), 0);  // a failed read never leads to a new secret
  store->fail_get.reset();

  store->fail_set = other;
  EXPECT_EQ(secret_set(secrets, "n", "v").error(), other);
  // Here the read works and finds nothing, so a secret is made, but saving it fails. The caller
  // must get the error, not a secret that was never stored and would be different next time.
  EXPECT_EQ(secret_get_or_create(secrets, "n").error(), other);
  store->fail_set.reset();
  // With writes working again the name is still missing, so neither failed call left anything
  // behind.
  EXPECT_EQ(secret_get(secrets, "n").value(), nullptr);

  store->fail_remove = unavailable;
  EXPECT_EQ(secret_delete(secrets, "n").error(), unavailable);
}

TEST(SecretsGetOrCreate, ConcurrentCallsForOneNameAgreeOnOneSecret) {
  auto store = std::make_shared<FlakyStore>(make_memory_store());
  store->read_delay = std::chrono::milliseconds(5);  // widens the window between read and create
  Secrets secrets(store);
  // Sized before the threads start, and each thread writes only its own element, so the vector
  // needs no lock.
  std::vector<std::string> results(12);
  {
    // The inner block matters: each jthread joins when the vector is destroyed at its end, so the
    // results and the count below are read only after all twelve calls have finished.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
      // The index is captured by value because the loop changes it while threads run; everything
      // else is shared by reference and outlives the block.
      threads.emplace_back([&, i] { results[i] = secrets.get_or_create("db-shared").value(); });
    }
  }
  EXPECT_EQ(std::set<std::string>(results.begin(), results.end()).size(), 1u);
  // One write for twelve calls means that the read and the create happen as one step. If they did
  // not, several callers could miss during the 5 ms wait and each write a secret, pushing the
  // count above 1.
  EXPECT_EQ(store->sets.load(), 1);
}

// The literal form takes the message as it stands, without printf formatting, and copies it. The
// caller owns the result and must free it.
GError* make_error(GQuark domain, int code, const char* message) { return g_error_new_literal(domain, code, message); }

TEST(KeychainErrors, UnreachableLockedOrDeniedAreUnavailableWithTheirCauseTheRestKeychainErrors) {
  const std::string unavailable = "The operating system keychain is unavailable or access was denied: ";
  // Causes the code recognises get a plain phrase with the library's own message in brackets; the
  // other unavailable cases carry only that message after the prefix.
  const std::string no_service = unavailable + "no keyring service is running (the reason)";
  const std::string locked = unavailable + "the keyring is locked (the reason)";
  const std::string denied = unavailable + "access to the keyring was denied (the reason)";
  const std::string other = "Keychain error: the reason";
  struct Case {
    GQuark domain;
    int code;
    std::string text;
  };
  // The domain counts as much as the code: NOENT from G_SPAWN_ERROR means unavailable, while NOENT
  // from G_FILE_ERROR is an ordinary keychain error. The G_IO_ERROR and G_DBUS_ERROR rows are
  // split between both kinds as well, so neither domain can be mapped as a whole.
  const Case cases[] = {
      {G_IO_ERROR, G_IO_ERROR_NOT_FOUND, unavailable + "the reason"},  // no session bus socket
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, unavailable + "the reason"},  // prompt dismissed
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, unavailable + "the reason"},
      {G_SPAWN_ERROR, G_SPAWN_ERROR_NOENT, unavailable + "the reason"},  // dbus-launch missing
      {G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY, unavailable + "the reason"},
      {G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, no_service},
      {G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER, no_service},
      {G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_EXEC_FAILED, no_service},
      {G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED, denied},
      {SECRET_ERROR, SECRET_ERROR_IS_LOCKED, locked},
      {SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT, locked},  // no keyring to store in
      {SECRET_ERROR, SECRET_ERROR_PROTOCOL, other},
      {SECRET_ERROR, SECRET_ERROR_ALREADY_EXISTS, other},
      {G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, other},
      {G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, other},
      {G_IO_ERROR, G_IO_ERROR_INVALID_DATA, other},
      {G_FILE_ERROR, G_FILE_ERROR_NOENT, other},
  };
  for (const auto& c : cases) {
    GError* error = make_error(c.domain, c.code, "the reason");
    EXPECT_EQ(keychain_error_text(error), c.text) << g_quark_to_string(c.domain) << " " << c.code;
    g_error_free(error);
  }
}

// kavra-host with the keyring store but no reachable session bus: with no
// display nothing can start one; with a display the attempt to start one
// (dbus-launch) fails too, since the bus address names nothing.
TEST(KeychainErrors, NoSessionBusIsReportedAsUnavailableWithItsCause) {
  for (const bool display : {false, true}) {
    testing::TempDir temp;
    // Stdin is a pipe because the requests are written to the host, stdout because its replies are
    // read back. Stderr is dropped so that library warnings do not clutter the test output.
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
        G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
    if (display) {
      // With no address set, GLib looks for a bus socket in the runtime folder and then tries to
      // launch a bus. The empty temporary folder serves as both runtime folder and PATH, so both
      // attempts come to nothing.
      g_subprocess_launcher_unsetenv(launcher, "DBUS_SESSION_BUS_ADDRESS");
      g_subprocess_launcher_setenv(launcher, "DISPLAY", ":7913", TRUE);
      g_subprocess_launcher_setenv(launcher, "XDG_RUNTIME_DIR", temp.path().c_str(), TRUE);
      g_subprocess_launcher_setenv(launcher, "PATH", temp.path().c_str(), TRUE);  // no dbus-launch to run
    } else {
      // The path lies in the fresh temporary folder and nothing creates it, so connecting fails at
      // once without touching the bus of whoever runs the tests.
      const std::string bus = "unix:path=" + (temp.path() / "no-bus").string();
      g_subprocess_launcher_setenv(launcher, "DBUS_SESSION_BUS_ADDRESS", bus.c_str(), TRUE);
      g_subprocess_launcher_unsetenv(launcher, "DISPLAY");
    }
    GError* error = nullptr;
    const std::string data = temp.path().string();
    GSubprocess* host = g_subprocess_launcher_spawn(launcher, &error, KAVRA_HOST_PATH, "--data-dir", data.c_str(),
                                                    "--secrets", "keyring", nullptr);
    ASSERT_NE(host, nullptr) << (error ? error->message : "");
    gchar* out = nullptr;
    // Sends both requests, one JSON object per line, closes stdin and then reads until the host
    // closes its output. The test relies on the host ending once its input does.
    ASSERT_TRUE(g_subprocess_communicate_utf8(host,
                                              "{\"id\":1,\"cmd\":\"secret_get\",\"args\":{\"name\":\"x\"}}\n"
                                              "{\"id\":2,\"cmd\":\"secret_set\",\"args\":{\"name\":\"x\",\"value\":\"v\"}}\n",
                                              nullptr, &out, nullptr, &error));
    std::istringstream lines(out ? out : "");
    g_free(out);
    g_object_unref(host);
    g_object_unref(launcher);
    int replies = 0;
    for (std::string line; std::getline(lines, line);) {
      const Json reply = Json::parse(line);
      ++replies;
      EXPECT_EQ(reply["ok"], false);
      const std::string text = reply["error"].get<std::string>();
      // rfind with position 0 can match only at the start, so a result of 0 means that the text
      // begins with this prefix. The part after the open bracket is left free, as the cause
      // differs between the two rounds.
      EXPECT_EQ(text.rfind("The operating system keychain is unavailable or access was denied: "
                           "no desktop session bus to reach the keyring (",
                           0),
                0u)
          << (display ? "with a display: " : "without a display: ") << text;
    }
    // Without this count the loop above would pass for a host that printed nothing.
    EXPECT_EQ(replies, 2);
  }
}

// ---- The Secret Service for real ------------------------------------------

class KeyringStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping returns from here before the store is made, so store_ stays null. TearDown still
    // runs, but names_ is empty then and the null store is never used.
    if (!std::getenv("KAVRA_KEYRING_AVAILABLE")) GTEST_SKIP() << "needs an unlocked keyring (KAVRA_KEYRING_AVAILABLE)";
    store_ = make_keychain_store(config::kIdentifier);
  }
  void TearDown() override {
    for (const auto& name : names_) store_->remove(name);
  }
  // A name no other test (or earlier run) uses; deleted afterwards.
  std::string unique_name(const std::string& what) {
    // The process id separates runs, the random number covers a process id used again, and the
    // count separates names within one test: two names for the same purpose end in -0 and -1 if
    // they are the first two made.
    const std::string name = "kavra-test-" + what + "-" + std::to_string(getpid()) + "-" +
                             std::to_string(g_random_int()) + "-" + std::to_string(names_.size());
    names_.push_back(name);
    return name;
  }
  // Runs the secret-tool program as an independent view of the keyring, passing input on its stdin
  // and returning what it prints. A lookup that finds nothing comes back as an empty string.
  static std::string secret_tool(const std::vector<std::string>& args, const std::string& input = "") {
    // Holds pointers into args rather than copies, so args must stay unchanged until the process
    // is started. The closing null marks the end of the list.
    std::vector<const gchar*> argv = {"secret-tool"};
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* p = g_subprocess_newv(
        argv.data(), static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE),
        &error);
    EXPECT_NE(p, nullptr);
    gchar* out = nullptr;
    g_subprocess_communicate_utf8(p, input.c_str(), nullptr, &out, nullptr, &error);
    std::string text = out ? out : "";
    g_free(out);
    g_object_unref(p);
    return text;
  }

  std::shared_ptr<SecretStore> store_;
  // Every name that TearDown should remove from store_. A test that stores under a name not made
  // by unique_name has to add it here itself.
  std::vector<std::string> names_;
};

TEST_F(KeyringStoreTest, StoresReplacesAndDeletesItems) {
  const std::string name = unique_name("crud");
  EXPECT_EQ(store_->get(name).value(), std::nullopt);
  EXPECT_TRUE(store_->remove(name).ok());  // missing is fine
  ASSERT_TRUE(store_->set(name, "first").ok());
  EXPECT_EQ(store_->get(name).value(), "first");
  // A second set under the same name must replace the item, so the read after it gives the new
  // value.
  ASSERT_TRUE(store_->set(name, "second").ok());
  EXPECT_EQ(store_->get(name).value(), "second");
  ASSERT_TRUE(store_->remove(name).ok());
  EXPECT_EQ(store_->get(name).value(), std::nullopt);
}

TEST_F(KeyringStoreTest, ValuesComeBackByteForByte) {
  // The explicit length of 10 is 3 for "nul", 1 for the zero byte and 6 for "inside"; without it
  // the string would end after 3. The empty value must come back as an empty string, not as
  // missing.
  const std::string values[] = {"", "Ọjà ₦500 — \u00e9", std::string("nul\0inside", 10), std::string(4096, 'k')};
  for (const auto& value : values) {
    const std::string name = unique_name("value");
    ASSERT_TRUE(store_->set(name, value).ok());
    auto back = store_->get(name);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value(), value);
  }
}

TEST_F(KeyringStoreTest, ItemsAreAddressedByServiceAndAccount) {
  const std::string name = unique_name("interop");
  ASSERT_TRUE(store_->set(name, "from-kavra").ok());
  // Finding the item by these two attributes from outside pins down how items are labelled.
  // Changing the attributes would leave secrets that are already stored out of reach.
  EXPECT_EQ(secret_tool({"lookup", "service", config::kIdentifier, "account", name}), "from-kavra");

  // An item made by another tool with the same two attributes is ours to read.
  const std::string theirs = unique_name("interop");
  secret_tool({"store", "--label=test", "service", config::kIdentifier, "account", theirs}, "from-tool");
  EXPECT_EQ(store_->get(theirs).value(), "from-tool");

  // Another service's item of the same account is not.
  const std::string foreign = unique_name("foreign");
  // Same account, different service: if the store searched by account alone, the read below would
  // return "other".
  secret_tool({"store", "--label=test", "service", "com.example.other", "account", foreign}, "other");
  EXPECT_EQ(make_keychain_store(config::kIdentifier)->get(foreign).value(), std::nullopt);
  // Cleared by hand, because TearDown removes names only through store_, which works under this
  // application's own service.
  secret_tool({"clear", "service", "com.example.other", "account", foreign});
}

TEST_F(KeyringStoreTest, CommandsAndDeviceKeysWorkOverTheKeyring) {
  Secrets secrets(store_);
  const std::string db = unique_name("db");
  auto created = secret_get_or_create(secrets, db);
  ASSERT_TRUE(created.ok()) << created.error();
  EXPECT_EQ(secret_get_or_create(secrets, db).value(), created.value());
  // The keyring holds the same text that the command returned, with no further encoding around it.
  EXPECT_EQ(secret_tool({"lookup", "service", config::kIdentifier, "account", db}), created.value().get<std::string>());
  EXPECT_EQ(secret_delete(secrets, db).value(), nullptr);
  EXPECT_EQ(secret_get(secrets, db).value(), nullptr);

  const std::string device = unique_name("device");
  // The device key is kept under a prefixed name that unique_name did not record, so it is added
  // for TearDown. The bare name is removed too, which does no harm since removing a missing item
  // succeeds.
  names_.push_back("device-key:" + device);
  auto pub = keys::device_key_ensure(secrets, device);
  ASSERT_TRUE(pub.ok()) << pub.error();
  EXPECT_EQ(keys::device_key_ensure(secrets, device).value(), pub.value());
  EXPECT_EQ(secret_tool({"lookup", "service", config::kIdentifier, "account", "device-key:" + device}).size(), 64u);
  auto a = keys::device_key_sign(secrets, device, "challenge");
  ASSERT_TRUE(a.ok()) << a.error();
  // Signing the same message twice with one key gives the same signature.
  EXPECT_EQ(keys::device_key_sign(secrets, device, "challenge").value(), a.value());
  EXPECT_EQ(keys::device_key_delete(secrets, device).value(), nullptr);
  // After the delete, signing reports the missing key and does not make a new one; creating is
  // left to device_key_ensure.
  EXPECT_EQ(keys::device_key_sign(secrets, device, "challenge").error(), "No device key for this device");
}

// The pool runs many secret commands at once; libsecret is called from all of them.
TEST_F(KeyringStoreTest, ServesManyThreadsAtOnce) {
  std::vector<std::string> names;
  // All names are made on this thread first, because unique_name appends to names_ without a lock.
  for (int i = 0; i < 8; ++i) names.push_back(unique_name("thread"));
  std::atomic<int> good{0};
  {
    std::vector<std::jthread> threads;
    for (const auto& name : names) {
      threads.emplace_back([&, name] {
        // The read runs only if the write succeeded. Each value contains its own name, so a thread
        // that got another thread's item would not be counted.
        if (store_->set(name, "v-" + name).ok() && store_->get(name).value() == "v-" + name) good.fetch_add(1);
      });
    }
  }
  EXPECT_EQ(good.load(), 8);
}

// A keyring that stays locked (its unlock prompt cannot be shown) must never
// look like a missing secret: reads, deletes and get-or-create report it, even
// when several arrive at once. This runs in a D-Bus session and keyring folder
// of its own, since locking the shared keyring would upset other tests.
TEST(LockedKeyring, IsReportedAsUnavailableNeverAsMissing) {
  if (!std::getenv("KAVRA_KEYRING_AVAILABLE")) GTEST_SKIP() << "needs gnome-keyring (KAVRA_KEYRING_AVAILABLE)";
  testing::TempDir temp;
  // The order matters: unlock a new keyring, store one item while that works, lock the collection
  // over D-Bus, then send six requests to a fresh host. Output of the earlier steps is discarded,
  // so the reply with id 0 never reaches the test, and the timeout keeps a waiting prompt from
  // hanging the suite.
  static const char* const kScript = R"(
    printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
    printf '%s\n' '{"id":0,"cmd":"secret_set","args":{"name":"stored","value":"v"}}' |
      "$KAVRA_HOST" --data-dir "$XDG_DATA_HOME" --secrets keyring >/dev/null
    gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
      --method org.freedesktop.Secret.Service.Lock "[objectpath '/org/freedesktop/secrets/collection/login']" >/dev/null
    printf '%s\n' \
      '{"id":1,"cmd":"secret_get","args":{"name":"stored"}}' \
      '{"id":2,"cmd":"secret_delete","args":{"name":"stored"}}' \
      '{"id":3,"cmd":"secret_get_or_create","args":{"name":"stored"}}' \
      '{"id":4,"cmd":"secret_get","args":{"name":"missing"}}' \
      '{"id":5,"cmd":"secret_set","args":{"name":"new","value":"v"}}' \
      '{"id":6,"cmd":"device_key_sign","args":{"deviceId":"d","message":"m"}}' |
      timeout 60 "$KAVRA_HOST" --data-dir "$XDG_DATA_HOME" --secrets keyring
  )";
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
  g_subprocess_launcher_setenv(launcher, "KAVRA_HOST", KAVRA_HOST_PATH, TRUE);
  g_subprocess_launcher_setenv(launcher, "XDG_DATA_HOME", temp.path().c_str(), TRUE);  // the keyring's folder too
  // A runtime folder of its own: with the suite's, the daemon started here would
  // find the suite's keyring daemon by its control socket and unlock that one
  // instead of starting its own, and the lock below would miss.
  const auto runtime = temp.path() / "runtime";
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  g_subprocess_launcher_setenv(launcher, "XDG_RUNTIME_DIR", runtime.c_str(), TRUE);
  // With no display the unlock prompt cannot appear, which is the state under test.
  g_subprocess_launcher_unsetenv(launcher, "DISPLAY");
  GError* error = nullptr;
  // dbus-run-session starts a private bus for the script and ends it when the script does, so the
  // lock cannot reach the bus the suite runs on.
  GSubprocess* run =
      g_subprocess_launcher_spawn(launcher, &error, "dbus-run-session", "--", "sh", "-c", kScript, nullptr);
  ASSERT_NE(run, nullptr) << (error ? error->message : "");
  gchar* out = nullptr;
  ASSERT_TRUE(g_subprocess_communicate_utf8(run, nullptr, nullptr, &out, nullptr, &error));
  // Keyed by request id, so the checks below do not depend on the order in which the replies
  // arrive.
  std::map<int, Json> replies;
  std::istringstream lines(out ? out : "");
  g_free(out);
  g_object_unref(run);
  g_object_unref(launcher);
  for (std::string line; std::getline(lines, line);) {
    // Lines that are not JSON objects are passed over, since other programs in the script share
    // this output.
    if (line.starts_with("{")) {
      Json reply = Json::parse(line);
      replies[reply["id"].get<int>()] = reply;
    }
  }
  // Must hold before the checks below, because operator[] on the map would quietly add an empty
  // reply for an id that never came.
  ASSERT_EQ(replies.size(), 6u) << "every call is answered";
  const std::string unavailable = "The operating system keychain is unavailable or access was denied: ";
  // The unlock prompt could not be shown here, which is a dismissed prompt.
  for (int id : {1, 2, 3, 5}) {
    // Id 3 matters most: if a locked item were taken for a missing one, get-or-create would make a
    // new secret in place of the stored one.
    EXPECT_EQ(replies[id]["error"], unavailable + "the request to unlock the keyring was dismissed") << id;
  }
  // What is plainly absent is still absent; signing needs no prompt to know there is no key.
  EXPECT_EQ(replies[4]["ok"], true);
  EXPECT_EQ(replies[4]["value"], nullptr);
  EXPECT_EQ(replies[6]["error"], "No device key for this device");
}

}  // namespace
}  // namespace kavra::secrets
