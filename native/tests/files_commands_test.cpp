#include <gtest/gtest.h>
#include <sys/mount.h>

#include "backup_fixture.h"
#include "files.h"
#include "test_support.h"

namespace kavra {
namespace {

using testing::CommandHarness;
using testing::error_text;
using testing::names_in;
using testing::ok_value;
using testing::slurp;
using testing::spit;
using testing::TempDir;

// Remembers what each dialog was asked to show.
class RecordingDialogs : public testing::ScriptedDialogs {
 public:
  std::optional<std::string> pick_file(const std::optional<std::string>& title,
                                       const std::vector<std::string>& extensions) override {
    last_title = title;
    last_extensions = extensions;
    return ScriptedDialogs::pick_file(title, extensions);
  }
  std::optional<std::string> save_file(const std::string& suggested, const std::string& filter,
                                       const std::string& extension) override {
    last_suggested = suggested;
    last_filter = filter;
    last_extension = extension;
    return ScriptedDialogs::save_file(suggested, filter, extension);
  }
  std::optional<std::string> last_title, last_suggested, last_filter, last_extension;
  std::vector<std::string> last_extensions;
};

class RecordingApp : public testing::FakeApp {
 public:
  using FakeApp::FakeApp;
  FileDialogs& dialogs() override { return recording; }
  RecordingDialogs recording;
};

TEST(FileDialogs, CancelRepliesNullAndWritesNothing) {
  CommandHarness h;  // no answers scripted: every dialog is cancelled
  EXPECT_EQ(ok_value(h.call("pick_folder", {{"title", "Backup folder"}})), Json(nullptr));
  EXPECT_EQ(ok_value(h.call("pick_file", {{"extensions", {"kvb"}}})), Json(nullptr));
  EXPECT_EQ(ok_value(h.call("save_file_text", {{"suggestedName", "sales"}, {"contents", "a,b"}})), Json(nullptr));
  EXPECT_TRUE(names_in(h.temp.path()).empty());
}

TEST(FileDialogs, RepliesTheChosenPath) {
  CommandHarness h;
  h.app.dialogs_.answers = {"/media/usb/Backups", "file:///media/usb/My%20Backups/kavra-backup-1.kvb",
                            "https://example.com/x.kvb"};
  EXPECT_EQ(ok_value(h.call("pick_folder")), "/media/usb/Backups");
  EXPECT_EQ(ok_value(h.call("pick_file", {{"extensions", {"kvb"}}})), "/media/usb/My Backups/kavra-backup-1.kvb");
  EXPECT_EQ(error_text(h.call("pick_file")), "Could not use the chosen location: URL is not a valid path");
}

TEST(FileDialogs, PickFilePassesItsFilter) {
  TempDir home;
  RecordingApp app(home.path());
  app.recording.answers = {"/a", "/b"};
  ASSERT_TRUE(files::pick_file(app, std::string("Choose a backup"), std::vector<std::string>{"kvb"}).ok());
  EXPECT_EQ(app.recording.last_title, "Choose a backup");
  EXPECT_EQ(app.recording.last_extensions, std::vector<std::string>{"kvb"});
  ASSERT_TRUE(files::pick_file(app, std::nullopt, std::nullopt).ok());
  EXPECT_TRUE(app.recording.last_extensions.empty());  // no filter: all files
}

TEST(SaveFileText, SavesUnderTheChosenNameWithTheExtension) {
  struct Case {
    const char* chosen;  // relative to the folder
    std::optional<const char*> extension;
    const char* saved;
  };
  const Case cases[] = {
      {"sales", std::nullopt, "sales.csv"},  {"sales.CSV", std::nullopt, "sales.CSV"},
      {"sales.txt", "csv", "sales.txt.csv"}, {"sales.", "csv", "sales..csv"},
      {"receipt", "txt", "receipt.txt"},
  };
  for (const auto& c : cases) {
    TempDir home;
    RecordingApp app(home.path());
    const auto chosen = home.path() / c.chosen;
    app.recording.answers = {chosen.string()};
    auto ext = c.extension ? std::optional<std::string>(*c.extension) : std::nullopt;
    auto r = files::save_file_text(app, "Sales: March/April", "a,b\n1,2\n", ext);
    EXPECT_EQ(ok_value(r), (home.path() / c.saved).string()) << c.chosen;
    EXPECT_EQ(slurp(home.path() / c.saved), "a,b\n1,2\n");
    EXPECT_EQ(names_in(home.path()), std::vector<std::string>{c.saved});
    EXPECT_EQ(app.recording.last_suggested, "Sales- March-April");
    EXPECT_EQ(app.recording.last_filter, "Export");
    EXPECT_EQ(app.recording.last_extension, c.extension.value_or("csv"));
  }
}

TEST(SaveFileText, ReplacesAnExistingFileWhole) {
  CommandHarness h;
  const auto target = h.temp.path() / "report.csv";
  spit(target, std::string(10000, 'o'));
  h.app.dialogs_.answers = {target.string()};
  EXPECT_EQ(ok_value(h.call("save_file_text", {{"suggestedName", "report"}, {"contents", "new"}})), target.string());
  EXPECT_EQ(slurp(target), "new");
}

TEST(BackupDelete, DeletesOnlyBackupFiles) {
  TempDir dir;
  const auto backup = dir.path() / "kavra-backup-20260101-120000.kvb";
  const auto db = dir.path() / "offline-1.db";
  spit(backup, "b");
  spit(db, "d");
  const char* kRefused = "Only Kavra backup files can be deleted here";
  const std::pair<std::string, const char*> refused[] = {
      {db.string(), kRefused},
      {(dir.path() / "kavra-backup-20260101-120000.KVB").string(), kRefused},
      {dir.path().string() + "/", kRefused},
      // The NUL would end the system call's path at the database file.
      {db.string() + std::string(1, '\0') + "/kavra-backup-1.kvb", kRefused},
  };
  for (const auto& [path, text] : refused) {
    auto r = files::backup_delete(path);
    ASSERT_FALSE(r.ok()) << path;
    EXPECT_EQ(r.error(), text);
  }
  EXPECT_TRUE(std::filesystem::exists(db));

  CommandHarness h;
  EXPECT_EQ(ok_value(h.call("backup_delete", {{"path", backup.string()}})), Json(nullptr));
  EXPECT_FALSE(std::filesystem::exists(backup));
  // Already gone counts as deleted.
  EXPECT_EQ(ok_value(h.call("backup_delete", {{"path", backup.string()}})), Json(nullptr));

  // A folder with a backup's name is not deleted.
  std::filesystem::create_directories(backup / "x");
  EXPECT_EQ(error_text(files::backup_delete(backup.string())),
            "Could not delete the old backup: Is a directory (os error 21)");
}


TEST(BackupDelete, AMissingFileCountsAsDeletedWhateverRefusesTheUnlink) {
  TempDir dir;
  const auto file = dir.path() / "notes.txt";
  spit(file, "x");
  // A path through a file: the system says "not a directory", and there is no backup.
  EXPECT_EQ(ok_value(files::backup_delete((file / "kavra-backup-20260101-120000.kvb").string())), Json(nullptr));

  // A read-only file system refuses the unlink of a file that is not there.
  const auto mounted = dir.path() / "stick";
  std::filesystem::create_directories(mounted);
  if (::mount("tmpfs", mounted.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0) {
    GTEST_SKIP() << "mounting a read-only file system needs root here";
  }
  auto missing = files::backup_delete((mounted / "kavra-backup-20260101-120000.kvb").string());
  ::umount(mounted.c_str());
  EXPECT_EQ(ok_value(std::move(missing)), Json(nullptr));
}

}  // namespace
}  // namespace kavra
