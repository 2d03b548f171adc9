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

TEST(StoreFilePath, StaysInsideTheAppDataFolder) {
  const fs::path base = "/home/a/.local/share/com.kavra.desktop";
  EXPECT_EQ(store_file_path(base, "kavra-desktop-store.json").value(), base / "kavra-desktop-store.json");
  EXPECT_EQ(store_file_path(base, "stores/till.json").value(), base / "stores/till.json");
  for (const char* bad :
       {"", "../kavra-desktop-store.json", "stores/../../x.json", "/etc/passwd", ".", "..", "stores/"}) {
    const auto refused = store_file_path(base, bad);
    ASSERT_FALSE(refused.ok()) << bad;
    EXPECT_EQ(refused.error(), std::string("Store path must be a relative path inside the app data directory: ") + bad);
  }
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
