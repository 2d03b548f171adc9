// Opening and closing the shared keyed connection, and the private
// connections other modules open on their own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "db.h"
#include "db_fixture.h"
#include "text.h"

namespace kavra::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

TEST_F(DbTest, BadNamesAreRefusedAndLeaveTheOpenDatabaseOpen) {
  struct Case {
    std::string name;
    const char* error;
  };
  const Case cases[] = {
      {"", kEmptyName},
      {" \t\n", kEmptyName},
      {"\u00a0\u3000\u2028", kEmptyName},  // Unicode white space counts as blank
      {"/tmp/x.db", kNotRelative},
      {"../x.db", kNotRelative},
      {"./x.db", kNotRelative},
      {".", kNotRelative},
      {"a/../x.db", kNotRelative},
      {"a/..", kNotRelative},
      // A NUL would cut the name short in the system call: "live.db\0x" reaches live.db.
      {"live.db\0x"s, kNotRelative},
      {"\0"s, kNotRelative},
  };
  ok(open("live.db"));
  ok(run("CREATE TABLE t(a)"));
  for (const auto& c : cases) {
    SCOPED_TRACE(Json(c.name).dump());
    EXPECT_EQ(err(open(c.name)), c.error);
    EXPECT_EQ(open_path(), file("live.db"));
  }
  EXPECT_EQ(ok(all("SELECT count(*) AS n FROM t")), Json::parse(R"([{"n":0}])"));
}

TEST_F(DbTest, AcceptedNamesResolveUnderTheDataFolder) {
  struct Case {
    const char* name;
    const char* file;  // what is created under the data folder
  };
  const Case cases[] = {
      {"sub/dir/x.db", "sub/dir/x.db"}, {"a/./b.db", "a/b.db"},   {"c//d.db", "c/d.db"},
      {" spaced.db ", " spaced.db "},                              // trimmed only to test for emptiness
      {".hidden.db", ".hidden.db"},     {"\xc0\xa0", "\xc0\xa0"},  // an over-long form of a space is not white space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ok(open(c.name));
    EXPECT_TRUE(db::same_path(open_path(), file(c.name)));
    EXPECT_TRUE(fs::is_regular_file(file(c.file)));
  }
}

TEST_F(DbTest, BadKeysAreRefusedAndLeaveNothingOpen) {
  const std::string cases[] = {
      std::string(63, 'a'),
      std::string(65, 'a'),
      std::string(63, 'a') + "g",
      std::string(62, 'a') + "\u00e9",  // 64 bytes, not 64 hex characters
      "",
      "x'" + std::string(62, 'a'),
  };
  for (const auto& key : cases) {
    SCOPED_TRACE(key);
    ok(open("other.db"));
    EXPECT_EQ(err(open("x.db", key)), kBadKey);
    EXPECT_EQ(open_path(), fs::path());
  }
}

TEST_F(DbTest, WrongKeyOrForeignFileLeavesNothingOpen) {
  ok(open("store.db", kKeyA));
  ok(run("CREATE TABLE t(a)"));
  ok(h.call("db_close"));
  write_file(file("junk.db"), std::string(8192, 'j'));
  write_file(file("text.db"), "SQLite format 3 but not really");

  struct Case {
    const char* name;
    std::optional<std::string> key;
  };
  const Case cases[] = {
      {"store.db", kKeyB},         // another key
      {"store.db", std::nullopt},  // no key on an encrypted file
      {"junk.db", kKeyA},         {"junk.db", std::nullopt}, {"text.db", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ok(open("other.db"));
    EXPECT_EQ(err(open(c.name, c.key)), kWrongKey);
    EXPECT_EQ(open_path(), fs::path());
    EXPECT_EQ(err(all("SELECT 1")), kNotOpen);
  }
  // The failed attempts changed nothing: the right key still reads the store.
  ok(open("store.db", kKeyA));
  EXPECT_EQ(ok(all("SELECT name FROM sqlite_master")), Json::parse(R"([{"name":"t"}])"));
}

TEST_F(DbTest, KeyedFileIsEncryptedAndEitherKeyCaseOpensIt) {
  std::string upper = kKeyB;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const std::string mixed = std::string(32, 'A') + std::string(32, 'a');

  ok(open("enc.db", kKeyB));
  ok(run("CREATE TABLE t(secret TEXT)"));
  ok(run("INSERT INTO t VALUES ('naira-in-the-clear')"));
  ok(h.call("db_close"));
  ok(open("mixed.db", mixed));
  ok(run("CREATE TABLE t(a)"));
  ok(h.call("db_close"));

  for (const char* name : {"enc.db", "mixed.db"}) {
    const std::string bytes = read_file(file(name));
    ASSERT_GE(bytes.size(), 4096u);
    EXPECT_NE(bytes.substr(0, 16), std::string("SQLite format 3\0", 16));
    EXPECT_EQ(bytes.find("naira-in-the-clear"), std::string::npos);
  }

  ok(open("enc.db", upper));
  EXPECT_EQ(ok(all("SELECT secret FROM t")), Json::parse(R"([{"secret":"naira-in-the-clear"}])"));
  std::string mixed_lower = mixed;
  for (auto& ch : mixed_lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  ok(open("mixed.db", mixed_lower));
  EXPECT_EQ(ok(all("SELECT count(*) AS n FROM t")), Json::parse(R"([{"n":0}])"));
}

TEST_F(DbTest, WithoutKeyTheFileIsPlainSqlite) {
  ok(h.call("db_open", {{"path", "plain.db"}, {"key", nullptr}}));
  ok(run("CREATE TABLE t(a)"));
  ok(h.call("db_close"));
  EXPECT_EQ(read_file(file("plain.db")).substr(0, 16), std::string("SQLite format 3\0", 16));
}

TEST_F(DbTest, ConnectionSettings) {
  ok(open("s.db"));
  EXPECT_EQ(ok(all("PRAGMA journal_mode")), Json::parse(R"([{"journal_mode":"wal"}])"));
  EXPECT_EQ(ok(all("PRAGMA foreign_keys")), Json::parse(R"([{"foreign_keys":1}])"));
  EXPECT_EQ(ok(all("PRAGMA synchronous")), Json::parse(R"([{"synchronous":1}])"));  // NORMAL
  // Default cipher settings: SQLCipher 4's page size and KDF iterations.
  EXPECT_EQ(ok(all("PRAGMA cipher_page_size")), Json::parse(R"([{"cipher_page_size":"4096"}])"));
  EXPECT_EQ(ok(all("PRAGMA cipher_version"))[0]["cipher_version"].get<std::string>().substr(0, 2), "4.");
  ok(run("CREATE TABLE p(id INTEGER PRIMARY KEY)"));
  ok(run("CREATE TABLE c(p INTEGER REFERENCES p(id))"));
  EXPECT_EQ(err(run("INSERT INTO c VALUES (7)")), "FOREIGN KEY constraint failed");
}

TEST_F(DbTest, OpeningAnotherDatabaseClosesTheFirst) {
  ok(open("one.db"));
  ok(run("CREATE TABLE one(a)"));
  ok(open("two.db", kKeyB));
  EXPECT_EQ(open_path(), file("two.db"));
  EXPECT_EQ(ok(all("SELECT name FROM sqlite_master")), Json::array());
}

TEST_F(DbTest, OpeningOnlyAnExistingFileNeverCreatesOne) {
  ok(open("kept.db"));
  ok(run("CREATE TABLE t(a)"));
  ok(h.call("db_close"));
  fs::create_directories(file("folder.db"));
  struct Case {
    const char* name;
  } cases[] = {{"missing.db"}, {"sub/missing.db"}, {"folder.db"}};
  for (const auto& c : cases) {
    ok(open("other.db"));
    EXPECT_EQ(err(h.call("db_open", {{"path", c.name}, {"key", kKeyA}, {"create", false}})),
              "The database file was not found")
        << c.name;
    EXPECT_EQ(open_path(), fs::path()) << c.name;
  }
  EXPECT_FALSE(fs::exists(file("missing.db")));
  EXPECT_FALSE(fs::exists(file("sub")));
  ok(h.call("db_open", {{"path", "kept.db"}, {"key", kKeyA}, {"create", false}}));
  EXPECT_EQ(ok(all("SELECT name FROM sqlite_master")), Json::parse(R"([{"name":"t"}])"));
  EXPECT_EQ(err(h.call("db_open", {{"path", "kept.db"}, {"create", "no"}})),
            "invalid args `create` for command `db_open`: invalid type: string, expected a boolean");
}

TEST_F(DbTest, CloseIsHarmlessWhenNothingIsOpenAndDiscardsAnOpenTransaction) {
  EXPECT_EQ(ok(h.call("db_close")), Json(nullptr));
  ok(open("t.db"));
  ok(run("CREATE TABLE t(a)"));
  ok(h.call("db_begin"));
  ok(run("INSERT INTO t VALUES (1)"));
  ok(h.call("db_close"));
  EXPECT_EQ(err(run("INSERT INTO t VALUES (2)")), kNotOpen);
  ok(open("t.db"));
  EXPECT_EQ(ok(all("SELECT count(*) AS n FROM t")), Json::parse(R"([{"n":0}])"));
}

TEST_F(DbTest, ParentThatCannotBeMadeIsReported) {
  write_file(file("blocker"), "a file, not a folder");
  EXPECT_EQ(err(open("blocker/sub/x.db")),
            "Cannot create " + file("blocker/sub").string() + ": " + errno_text(ENOTDIR));
  EXPECT_EQ(err(open("blocker/x.db")), "Cannot create " + file("blocker").string() + ": " + errno_text(ENOTDIR));
}

TEST_F(DbTest, FileThatCannotBeOpenedIsReported) {
  ok(open("other.db"));
  fs::create_directories(file("folder.db"));
  EXPECT_EQ(err(open("folder.db")), "Could not open the database file: unable to open database file");
  EXPECT_EQ(open_path(), fs::path());
}

TEST_F(DbTest, DataFolderFailureIsTheReply) {
  h.app.data_dir_error = "no home";
  EXPECT_EQ(err(open("x.db")), "Cannot find the app data directory: no home");
}

TEST_F(DbTest, CloseIfOpenOnComparesComponentByComponent) {
  ok(open("sub/x.db"));
  const fs::path data = h.data_dir();

  h.state.db.close_if_open_on(data / "sub" / "y.db");
  h.state.db.close_if_open_on(data / "x.db");
  EXPECT_EQ(open_path(), data / "sub/x.db");

  {
    auto held = h.state.db.lock();
    h.state.db.close_if_open_on(held, fs::path(data.string() + "//sub/./x.db"));
  }
  EXPECT_EQ(open_path(), fs::path());

  ok(open("sub/x.db"));
  db::DbState other;
  auto foreign = other.lock();
  EXPECT_THROW(h.state.db.close_if_open_on(foreign, data / "sub/x.db"), std::logic_error);
  EXPECT_EQ(open_path(), data / "sub/x.db");
}

TEST_F(DbTest, BusyTimeoutWaitsForAnotherConnectionsWriteLock) {
  ok(open("busy.db"));
  ok(run("CREATE TABLE t(a)"));
  auto other = db::open_connection(file("busy.db"), kKeyA);
  ASSERT_TRUE(other.ok()) << other.error();
  ASSERT_EQ(sqlite3_exec(other->get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    sqlite3_exec(other->get(), "COMMIT", nullptr, nullptr, nullptr);
  });
  const auto start = std::chrono::steady_clock::now();
  auto begun = h.call("db_begin");
  const auto waited = std::chrono::steady_clock::now() - start;
  release.join();
  ok(begun);
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  ok(h.call("db_rollback"));
}

// ---- private connections ------------------------------------------------------

class PrivateConnection : public DbTest {};

TEST_F(PrivateConnection, HexAndByteKeysOpenTheSameFile) {
  ok(open("p.db", kKeyB));
  ok(run("CREATE TABLE t(a)"));
  ok(run("INSERT INTO t VALUES (42)"));

  std::vector<std::uint8_t> bytes(32);
  for (std::size_t i = 0; i < 32; ++i) bytes[i] = i < 16 ? 0x00 : 0x77;
  auto by_bytes = db::open_connection(file("p.db"), std::span<const std::uint8_t>(bytes));
  ASSERT_TRUE(by_bytes.ok()) << by_bytes.error();
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(by_bytes->get(), "SELECT a FROM t", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(stmt, 0), 42);
  sqlite3_finalize(stmt);

  // The shared connection was not touched.
  EXPECT_EQ(open_path(), file("p.db"));

  struct Case {
    std::vector<std::uint8_t> key;
    const char* error;
  };
  const Case cases[] = {
      {std::vector<std::uint8_t>(31, 0), kBadKey},
      {std::vector<std::uint8_t>(32, 1), kWrongKey},
  };
  for (const auto& c : cases) {
    auto r = db::open_connection(file("p.db"), std::span<const std::uint8_t>(c.key));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST_F(PrivateConnection, ApplyRawKeyMakesACopyReadableWithTheSameKey) {
  const fs::path copy = h.temp.path() / "copy.db";
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &raw, db::kOpenFlags, nullptr), SQLITE_OK);
    db::Connection conn(raw);
    EXPECT_EQ(db::apply_raw_key(conn.get(), "nothex").error(), kBadKey);
    ASSERT_TRUE(db::apply_raw_key(conn.get(), kKeyB).ok());
    ASSERT_EQ(sqlite3_exec(conn.get(), "CREATE TABLE t(a)", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  EXPECT_TRUE(db::open_connection(copy, std::string_view(kKeyB)).ok());
  auto wrong = db::open_connection(copy, std::string_view(kKeyA));
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error(), kWrongKey);
}

}  // namespace
}  // namespace kavra::testing
