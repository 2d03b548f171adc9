#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backup_store.h"
#include "test_support.h"

namespace kavra::backup {
namespace {

namespace fs = std::filesystem;
using namespace kavra::testing;

// A file with a readable header of the given moment (the body is not looked at).
std::string header_only(const std::string& created_at, std::optional<std::string> store_name = std::nullopt,
                        std::uint32_t version = 1) {
  Header h = sample_header();
  h.version = version;
  h.created_at = created_at;
  h.store_name = std::move(store_name);
  h.db_sha256 = std::string(64, '0');
  h.db_bytes = 3;
  const std::string text = encode_header(h);
  return preamble_bytes(static_cast<std::uint32_t>(text.size())) + text + "abc";
}

TEST(BackupList, ListsReadableBackupsNewestFirst) {
  CommandHarness h;
  const fs::path dir = h.temp.path() / "Backups";
  fs::create_directories(dir / "kavra-backup-20260105-000000.kvb");  // a folder with a backup's name
  spit(dir / "kavra-backup-20260101-080000.kvb", header_only("2026-01-01T08:00:00Z"));
  spit(dir / "kavra-backup-20260103-080000.kvb", header_only("2026-01-03T08:00:00Z", "Shop") + "longer");
  spit(dir / "kavra-backup-20260102-080000.kvb", header_only("2026-01-02T08:00:00Z"));
  spit(dir / "kavra-backup-20260102-080000-1.kvb", header_only("2026-01-02T08:00:00Z"));
  // Never listed: other names, hidden work files, damaged or newer files.
  spit(dir / "kavra-backup-20260109-080000.KVB", header_only("2026-01-09T08:00:00Z"));
  spit(dir / "kavra-backup-20260109-080000.kvb.part", header_only("2026-01-09T08:00:00Z"));
  spit(dir / ".kavra-backup-0a1b2c3d4e5f.tmp", header_only("2026-01-09T08:00:00Z"));
  spit(dir / ".kavra-backup-0a1b2c3d4e5f.part", header_only("2026-01-09T08:00:00Z"));
  spit(dir / "kavra-backup-20260108-080000.kvb", header_only("2026-01-08T08:00:00Z").substr(0, 40));
  spit(dir / "kavra-backup-20260107-080000.kvb", header_only("2026-01-07T08:00:00Z", std::nullopt, 2));
  spit(dir / "offline-1.db", "db");

  auto item = [&](const char* name, const char* created) {
    return Json{{"path", (dir / name).string()}, {"createdAt", created}, {"bytes", fs::file_size(dir / name)}};
  };
  const Json expected = Json::array({item("kavra-backup-20260103-080000.kvb", "2026-01-03T08:00:00Z"),
                                     item("kavra-backup-20260102-080000.kvb", "2026-01-02T08:00:00Z"),
                                     item("kavra-backup-20260102-080000-1.kvb", "2026-01-02T08:00:00Z"),
                                     item("kavra-backup-20260101-080000.kvb", "2026-01-01T08:00:00Z")});
  // Equal moments sort by path, larger first: "…000.kvb" > "…000-1.kvb" byte for byte.
  EXPECT_EQ(ok_value(h.call("backup_list", {{"dir", dir.string()}})), expected);
}

TEST(BackupList, MissingFolderIsEmptyAndAFileIsAnError) {
  CommandHarness h;
  EXPECT_EQ(ok_value(h.call("backup_list", {{"dir", (h.temp.path() / "none").string()}})), Json::array());
  spit(h.temp.path() / "file", "x");
  EXPECT_EQ(error_text(h.call("backup_list", {{"dir", (h.temp.path() / "file").string()}})),
            "Cannot read " + (h.temp.path() / "file").string() + ": Not a directory (os error 20)");
}

TEST(BackupInspect, RepliesThePlainFacts) {
  CommandHarness h;
  const fs::path named = h.temp.path() / "a.kvb";
  const fs::path unnamed = h.temp.path() / "b.kvb";
  const fs::path newer = h.temp.path() / "c.kvb";
  spit(named, header_only("2026-01-03T08:00:00Z", "Ìyá Ade"));
  spit(unnamed, header_only("2026-01-04T08:00:00Z"));
  spit(newer, header_only("2026-01-04T08:00:00Z", std::nullopt, 7));
  EXPECT_EQ(ok_value(h.call("backup_inspect", {{"path", named.string()}})).dump(),
            R"({"createdAt":"2026-01-03T08:00:00Z","appVersion":"0.1.0","storeName":"Ìyá Ade"})");
  EXPECT_EQ(ok_value(h.call("backup_inspect", {{"path", unnamed.string()}})).dump(),
            R"({"createdAt":"2026-01-04T08:00:00Z","appVersion":"0.1.0"})");
  EXPECT_EQ(error_text(h.call("backup_inspect", {{"path", newer.string()}})), kNewerVersion);
  EXPECT_EQ(error_text(h.call("backup_inspect", {{"path", (h.temp.path() / "x.kvb").string()}})),
            "Cannot open the backup file: No such file or directory (os error 2)");
}


// Sets a file's last write back by `age`, as if it had been written that long ago.
void written_ago(const fs::path& path, std::chrono::seconds age) {
  const auto when = std::chrono::system_clock::now() - age;
  const timespec times[2] = {{std::chrono::system_clock::to_time_t(when), 0},
                             {std::chrono::system_clock::to_time_t(when), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST(BackupList, RemovesPartialFilesThatNoBackupIsWriting) {
  CommandHarness h;
  const fs::path dir = h.temp.path() / "Backups";
  fs::create_directories(dir);
  const auto stale = dir / ".kavra-backup-0a1b2c3d4e5f.part";
  const auto held = dir / ".kavra-backup-111111111111.part";
  const auto fresh = dir / ".kavra-backup-222222222222.part";
  const std::vector<fs::path> kept_names = {
      held, fresh,
      dir / ".kavra-backup-0A1B2C3D4E5F.part",  // not a name a backup makes
      dir / ".kavra-backup-0a1b.part",
      dir / "kavra-backup-20260101-080000.kvb.part",
      dir / "notes.part",
  };
  for (const auto& path : kept_names) spit(path, "partial");
  spit(stale, "partial");
  spit(fs::path(stale.native() + "-journal"), "journal");
  spit(dir / ".kavra-backup-333333333333.part-wal", "an orphan's side file");
  for (const auto& path : fs::directory_iterator(dir)) {
    if (path.path() != fresh) written_ago(path.path(), std::chrono::minutes(10));
  }
  spit(dir / "kavra-backup-20260101-080000.kvb", header_only("2026-01-01T08:00:00Z"));

  // Another backup, still writing, holds its partial file.
  const int writer = ::open(held.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);

  const Json listed = ok_value(h.call("backup_list", {{"dir", dir.string()}}));
  ::close(writer);
  EXPECT_EQ(listed.size(), 1u);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {"kavra-backup-20260101-080000.kvb"};
  for (const auto& path : kept_names) expected.push_back(path.filename().string());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);

  // Once its writer is gone, the next listing removes the held one too.
  written_ago(held, std::chrono::minutes(10));
  ok_value(h.call("backup_list", {{"dir", dir.string()}}));
  EXPECT_FALSE(fs::exists(held));
  EXPECT_TRUE(fs::exists(fresh));
}

}  // namespace
}  // namespace kavra::backup
