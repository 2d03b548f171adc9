#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>
#include <vector>

#include "kv_store.h"
#include "test_support.h"

namespace kavra::shell {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempDir;

TEST(StoreFilePath, NamesOnlyTheStoresOwnSettingsFiles) {
  const fs::path base = "/home/a/.local/share/com.kavra.desktop";
  for (const char* own : {"kavra-desktop-store.json", "till_2.settings.json", "A.json"}) {
    EXPECT_EQ(store_file_path(base, own).value(), base / own) << own;
  }
  // The folder also holds the data folder with the stores' databases and
  // their journals, the instance lock, set-aside and temporary files.
  for (const char* bad : {"",
                          "../kavra-desktop-store.json",
                          "stores/till.json",
                          "stores/../../x.json",
                          "/etc/passwd",
                          ".",
                          "..",
                          "kavra",
                          "kavra/offline-1a2b.db",
                          "kavra/offline-1a2b.db-wal",
                          "kavra/offline-1a2b.db-shm",
                          "kavra/instance.lock",
                          "instance.lock",
                          "kavra-desktop-store.json.corrupt",
                          ".kavra-desktop-store.json.a1B2c3",
                          ".json",
                          "-x.json",
                          "webview/localstorage.json",
                          "kavra-desktop-store.JSON",
                          "a b.json",
                          "a\\b.json",
                          "store.json/"}) {
    const auto refused = store_file_path(base, bad);
    ASSERT_FALSE(refused.ok()) << bad;
    EXPECT_EQ(refused.error(),
              std::string("Store path must be the name of a .json settings file in the app data directory: ") + bad);
  }
  EXPECT_FALSE(store_file_path(base, std::string(252, 'a') + ".json").ok());  // longer than a file name may be
}

TEST(KvStore, NeverReadsOrSetsAsideAnythingButAPlainFile) {
  TempDir temp;
  const fs::path target = temp.path() / "offline-1a2b.db";
  std::ofstream(target) << "not json";
  const fs::path link = temp.path() / "linked.json";
  fs::create_symlink(target, link);
  const fs::path folder = temp.path() / "folder.json";
  fs::create_directory(folder);
  for (const fs::path& file : {link, folder}) {
    const auto refused = KvStore::open(file);
    ASSERT_FALSE(refused.ok()) << file;
    EXPECT_EQ(refused.error(), "Could not read the store file " + file.string() + ": it is not a plain file");
  }
  EXPECT_EQ(read_text(target), "not json");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_FALSE(fs::exists(temp.path() / "offline-1a2b.db.corrupt"));
  EXPECT_FALSE(fs::exists(temp.path() / "linked.json.corrupt"));
}

TEST(KvStore, KeepsEntriesAcrossOpenings) {
  TempDir temp;
  const fs::path file = temp.path() / "com.kavra.desktop" / "kavra-desktop-store.json";
  auto store = KvStore::open(file);
  ASSERT_TRUE(store.ok());
  EXPECT_EQ(store.value()->get("settings"), std::nullopt);
  store.value()->set("settings", Json{{"install", {{"mode", "offline"}}}, {"lockMinutes", 15}});
  store.value()->set("other", Json::array({1, 2}));
  ASSERT_TRUE(store.value()->save().ok());

  // Only the file itself is left, readable by its owner alone.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  auto again = KvStore::open(file);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value()->get("settings"), (Json{{"install", {{"mode", "offline"}}}, {"lockMinutes", 15}}));
  EXPECT_EQ(again.value()->get("other"), Json::array({1, 2}));
  EXPECT_EQ(Json::parse(read_text(file)).begin().key(), "settings");  // insertion order kept
}

TEST(KvStore, SetsAsideAFileThatIsNotAnObjectInsteadOfOverwritingIt) {
  TempDir temp;
  const fs::path file = temp.path() / "kavra-desktop-store.json";
  std::ofstream(file) << "{\"settings\": {\"install\": ";  // cut short
  auto store = KvStore::open(file);
  ASSERT_TRUE(store.ok());
  EXPECT_EQ(store.value()->get("settings"), std::nullopt);
  EXPECT_EQ(store.value()->set_aside(), "kavra-desktop-store.json.corrupt");
  EXPECT_EQ(read_text(fs::path(file.string() + ".corrupt")), "{\"settings\": {\"install\": ");
  EXPECT_FALSE(fs::exists(file));

  // The next opening finds a plain empty store.
  ASSERT_TRUE(store.value()->save().ok());
  auto again = KvStore::open(file);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value()->set_aside(), std::nullopt);
}

TEST(KvStore, ConcurrentSavesLeaveTheNewestEntries) {
  TempDir temp;
  const fs::path file = temp.path() / "kavra-desktop-store.json";
  auto store = KvStore::open(file).value();
  std::vector<std::thread> writers;
  for (int w = 0; w < 6; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < 40; ++i) {
        store->set("writer" + std::to_string(w), i);
        ASSERT_TRUE(store->save().ok());
      }
    });
  }
  for (auto& t : writers) t.join();
  const Json saved = Json::parse(read_text(file));
  for (int w = 0; w < 6; ++w) EXPECT_EQ(saved.at("writer" + std::to_string(w)), 39);
}

TEST(KvStore, ReportsAFolderThatCannotBeMade) {
  TempDir temp;
  std::ofstream(temp.path() / "blocker") << "a file where a folder should be";
  auto store = KvStore::open(temp.path() / "blocker" / "store.json");
  ASSERT_TRUE(store.ok());
  const Result saved = store.value()->save();
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().rfind("Could not create " + (temp.path() / "blocker").string() + ": ", 0), 0u)
      << saved.error();
}

}  // namespace
}  // namespace kavra::shell
