#include "backup_create.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <regex>
#include <thread>

#include "backup_store.h"
#include "test_support.h"

namespace kavra::backup {
namespace {

namespace fs = std::filesystem;
using namespace kavra::testing;

class BackupCreate : public ::testing::Test {
 protected:
  void SetUp() override { make_store(h.data_dir() / "offline-1.db", kStoreKey, 200); }

  Json args(const fs::path& dir, Json extra = Json::object()) {
    Json a = {{"dir", dir.string()}, {"passphrase", "correct horse"}, {"name", "offline-1.db"}, {"key", kStoreKey}};
    for (auto& [k, v] : extra.items()) a[k] = v;
    return a;
  }
  CreateRequest request(const fs::path& dir) {
    return {h.data_dir(), dir.string(), "correct horse", "offline-1.db", kStoreKey, std::nullopt};
  }
  static std::vector<std::string> hidden_files(const fs::path& dir) {
    std::vector<std::string> out;
    if (!fs::exists(dir)) return out;
    for (const auto& name : names_in(dir)) {
      if (name.starts_with(".kavra-backup-")) out.push_back(name);
    }
    return out;
  }

  CommandHarness h;
};

TEST_F(BackupCreate, WritesARestorableFileWithItsHeader) {
  const fs::path dir = h.temp.path() / "new" / "Backups";  // made with its parents
  const Json reply = ok_value(h.call("backup_create", args(dir, {{"storeName", "Ìyá Ade's Shop"}})));
  ASSERT_TRUE(reply.is_object());
  const fs::path path = reply["path"].get<std::string>();
  EXPECT_EQ(path.parent_path(), dir);
  EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex(R"(kavra-backup-\d{8}-\d{6}\.kvb)")));
  EXPECT_EQ(reply["bytes"].get<std::uint64_t>(), fs::file_size(path));
  EXPECT_EQ(names_in(dir), std::vector<std::string>{path.filename().string()});

  const BackupParts parts = BackupParts::split(slurp(path));
  const Json& header = parts.header;
  std::vector<std::string> keys;
  for (auto it = header.begin(); it != header.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "createdAt", "appVersion", "storeName", "kdfM", "kdfT", "kdfP",
                                            "salt", "nonce", "wrappedKey", "dbSha256", "dbBytes"}));
  EXPECT_EQ(header["version"], 1);
  EXPECT_TRUE(
      std::regex_match(header["createdAt"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  EXPECT_EQ(header["appVersion"], "0.1.0");
  EXPECT_EQ(header["storeName"], "Ìyá Ade's Shop");
  EXPECT_EQ(header["kdfM"], 65536);
  EXPECT_EQ(header["kdfT"], 3);
  EXPECT_EQ(header["kdfP"], 1);
  EXPECT_EQ(header["salt"].get<std::string>().size(), 24u);
  EXPECT_EQ(header["nonce"].get<std::string>().size(), 16u);
  EXPECT_EQ(header["wrappedKey"].get<std::string>().size(), 64u);
  EXPECT_EQ(header["dbBytes"].get<std::uint64_t>(), parts.body.size());
  // The body is the encrypted database itself, not a plain SQLite file.
  EXPECT_FALSE(parts.body.starts_with("SQLite format 3"));

  // Restoring gives back the store key (lower case) and a database with the same rows.
  const Json restored = ok_value(
      h.call("backup_restore", {{"path", path.string()}, {"passphrase", "correct horse"}, {"name", "r/copy.db"}}));
  EXPECT_EQ(restored, (Json{{"key", kStoreKeyLower}}));
  const auto rows = item_names(h.data_dir() / "r" / "copy.db", restored["key"].get<std::string>());
  EXPECT_EQ(rows.size(), 200u);
  EXPECT_EQ(rows, item_names(h.data_dir() / "offline-1.db", kStoreKey));
  EXPECT_TRUE(hidden_files(dir).empty());
}

TEST_F(BackupCreate, RefusesWithExactTexts) {
  const fs::path dir = h.temp.path() / "Backups";
  const fs::path not_a_folder = h.temp.path() / "file";
  spit(not_a_folder, "x");
  fs::create_directories(h.data_dir() / "folder.db");
  const std::string other_key(64, '7');
  struct Case {
    Json args;
    std::string error;
  };
  const Case cases[] = {
      {args(dir, {{"passphrase", ""}}), "Passphrase is empty"},
      {args(dir, {{"key", "abc"}}), "Key must be 64 hex characters"},
      {args(dir, {{"name", "/tmp/offline-1.db"}}), "Database path must be relative to the app data directory"},
      {args(dir, {{"name", "../offline-1.db"}}), "Database path must be relative to the app data directory"},
      {args(dir, {{"name", "missing.db"}}), "Database file not found: " + (h.data_dir() / "missing.db").string()},
      {args(dir, {{"name", "folder.db"}}), "Database file not found: " + (h.data_dir() / "folder.db").string()},
      {args(dir, {{"key", other_key}}), "Could not open the database: wrong key or the file is not a Kavra database"},
      {args(not_a_folder / "sub"),
       "Cannot create " + (not_a_folder / "sub").string() + ": Not a directory (os error 20)"},
      {args(dir.string() + std::string(1, '\0') + "x"),
       "Cannot create " + dir.string() + std::string(1, '\0') + "x: Invalid argument (os error 22)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_text(h.call("backup_create", c.args)), c.error) << c.args.dump();
    EXPECT_TRUE(hidden_files(dir).empty());
  }
  EXPECT_TRUE(!fs::exists(dir) || names_in(dir).empty());
}

TEST_F(BackupCreate, BackupsInTheSameSecondGetNumberedNames) {
  const fs::path dir = h.temp.path() / "Backups";
  const auto moment = std::chrono::sys_days{std::chrono::year{2026} / 3 / 7} + std::chrono::hours{18} +
                      std::chrono::minutes{5} + std::chrono::seconds{9} + std::chrono::milliseconds{999};
  CreateHooks same_second{[&] { return std::chrono::system_clock::time_point(moment); }, {}};
  auto first = create(request(dir), same_second);
  auto second = create(request(dir), same_second);
  EXPECT_EQ(ok_value(first)["path"], (dir / "kavra-backup-20260307-180509.kvb").string());
  EXPECT_EQ(ok_value(second)["path"], (dir / "kavra-backup-20260307-180509-1.kvb").string());
  EXPECT_EQ(BackupParts::split(slurp(dir / "kavra-backup-20260307-180509.kvb")).header["createdAt"],
            "2026-03-07T18:05:09Z");

  // With the plain name and -1 to -100 all taken, nothing is replaced.
  for (int n = 2; n <= 100; ++n) spit(dir / ("kavra-backup-20260307-180509-" + std::to_string(n) + ".kvb"), "mine");
  const std::string before = slurp(dir / "kavra-backup-20260307-180509.kvb");
  EXPECT_EQ(error_text(create(request(dir), same_second)), "Cannot write the backup file: File exists (os error 17)");
  EXPECT_EQ(slurp(dir / "kavra-backup-20260307-180509.kvb"), before);
  EXPECT_EQ(slurp(dir / "kavra-backup-20260307-180509-100.kvb"), "mine");
  EXPECT_TRUE(hidden_files(dir).empty());
  EXPECT_EQ(names_in(dir).size(), 101u);
}

TEST_F(BackupCreate, CrashBeforeTheRenameLeavesNothingThatListsAsABackup) {
  const fs::path dir = h.temp.path() / "Backups";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The process dies the moment the file is complete, before it gets its name.
    CreateHooks die{{}, [] { _exit(0); }};
    create(request(dir), die);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(hidden_files(dir).empty());  // the unfinished work is there, hidden
  EXPECT_EQ(ok_value(h.call("backup_list", {{"dir", dir.string()}})), Json::array());
}

TEST_F(BackupCreate, FinishesWhileAnotherConnectionKeepsCommitting) {
  // Big enough for the copy to take many steps (about 20 MB).
  const fs::path db = h.data_dir() / "busy.db";
  make_store(db, kStoreKey, 5000, 4000);
  ASSERT_TRUE(h.call("db_open", {{"path", "busy.db"}, {"key", kStoreKey}}).ok());

  std::atomic<bool> stop{false};
  std::atomic<int> commits{0};
  std::thread writer([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!stop && std::chrono::steady_clock::now() < deadline) {
      if (h.state.db.run("INSERT INTO items(name) VALUES ('late')", Json::array()).ok()) ++commits;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const auto started = std::chrono::steady_clock::now();
  CreateRequest req = request(h.temp.path() / "Backups");
  req.name = "busy.db";
  auto made = create(req);
  const auto took = std::chrono::steady_clock::now() - started;
  const int during = commits.load();
  stop = true;
  writer.join();

  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_LT(took, std::chrono::seconds(20));
  EXPECT_GT(during, 5);  // the writer was not held up by the copy
  // The copy is one consistent moment: the original rows plus some prefix of the late ones.
  const Json restored = ok_value(h.call(
      "backup_restore", {{"path", made.value()["path"]}, {"passphrase", "correct horse"}, {"name", "busy-copy.db"}}));
  const auto rows = item_names(h.data_dir() / "busy-copy.db", kStoreKeyLower);
  ASSERT_GE(rows.size(), 5000u);
  EXPECT_LE(rows.size(), 5000u + static_cast<std::size_t>(commits.load()));
  EXPECT_EQ(rows[4999], "item 5000");
}

// The copy is the newest committed state whether the database file holds it
// (the log moved into it) or only the log does (a reader's older state keeps
// the log from moving), and never a write that is not committed.
TEST_F(BackupCreate, CopiesTheNewestCommittedStateWhereverItLies) {
  for (const bool reader_holds_the_log : {false, true}) {
    SCOPED_TRACE(reader_holds_the_log ? "the log held back by a reader" : "the log moved into the file");
    const std::string name = reader_holds_the_log ? "held.db" : "moved.db";
    const fs::path db = h.data_dir() / name;
    make_store(db, kStoreKey, 50);
    auto writer = db::open_connection(db, std::optional<std::string_view>(kStoreKey));
    auto reader = db::open_connection(db, std::optional<std::string_view>(kStoreKey));
    ASSERT_TRUE(writer.ok() && reader.ok());
    if (reader_holds_the_log) exec_sql(reader->get(), "BEGIN; SELECT count(*) FROM items;");
    exec_sql(writer->get(), "INSERT INTO items(name) VALUES ('late 1'); INSERT INTO items(name) VALUES ('late 2');");
    if (!reader_holds_the_log) exec_sql(writer->get(), "PRAGMA wal_checkpoint(TRUNCATE);");
    exec_sql(writer->get(), "BEGIN IMMEDIATE; INSERT INTO items(name) VALUES ('not committed');");
    const auto live = item_names(db, kStoreKey);
    ASSERT_EQ(live.size(), 52u);

    CreateRequest req = request(h.temp.path() / "Backups");
    req.name = name;
    auto made = create(req);
    ASSERT_TRUE(made.ok()) << made.error();
    exec_sql(writer->get(), "ROLLBACK;");
    if (reader_holds_the_log) exec_sql(reader->get(), "COMMIT;");

    const Json restored = ok_value(h.call(
        "backup_restore", {{"path", made.value()["path"]}, {"passphrase", "correct horse"}, {"name", "copy-" + name}}));
    EXPECT_EQ(item_names(h.data_dir() / ("copy-" + name), kStoreKeyLower), live);
  }
}

TEST(BackupStamp, UsesOneUtcInstantDroppingFractions) {
  const auto t = std::chrono::sys_days{std::chrono::year{2027} / 12 / 31} + std::chrono::hours{23} +
                 std::chrono::minutes{59} + std::chrono::seconds{59} + std::chrono::milliseconds{999};
  const Stamp s = utc_stamp(std::chrono::system_clock::time_point(t));
  EXPECT_EQ(s.file, "20271231-235959");
  EXPECT_EQ(s.created_at, "2027-12-31T23:59:59Z");
}

}  // namespace
}  // namespace kavra::backup
