#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "args.h"
#include "config.h"
#include "lib.h"
#include "test_support.h"

namespace kavra {
namespace {

using testing::CommandHarness;

struct ArgCase {
  const char* command;
  Json args;
  const char* error;
};

TEST(Dispatcher, RefusesBadArgumentsWithExactTexts) {
  const ArgCase cases[] = {
      {"close_guard_set", Json::object(),
       "invalid args `enabled` for command `close_guard_set`: command close_guard_set missing required key enabled"},
      {"close_guard_set",
       {{"enabled", "yes"}},
       "invalid args `enabled` for command `close_guard_set`: invalid type: string, expected a boolean"},
      {"close_guard_set",
       {{"enabled", nullptr}},
       "invalid args `enabled` for command `close_guard_set`: invalid type: null, expected a boolean"},
      {"db_run", {{"sql", 5}}, "invalid args `sql` for command `db_run`: invalid type: integer, expected a string"},
      {"db_run",
       {{"sql", "SELECT 1"}, {"params", {{"a", 1}}}},
       "invalid args `params` for command `db_run`: invalid type: map, expected a sequence"},
      {"pick_file",
       {{"extensions", {"csv", 3.5}}},
       "invalid args `extensions` for command `pick_file`: invalid type: floating point, expected a string"},
      // Arguments are read in table order: the first bad one is reported.
      {"secret_set",
       {{"value", 1}},
       "invalid args `name` for command `secret_set`: command secret_set missing required key name"},
      // A password that is not text is never echoed back.
      {"verify_password",
       {{"password", 123456}, {"hash", "x"}},
       "invalid args `password` for command `verify_password`: invalid type: integer, expected a string"},
  };
  CommandHarness h;
  for (const auto& c : cases) {
    auto r = h.call(c.command, c.args);
    ASSERT_FALSE(r.ok()) << c.command << " " << c.args.dump();
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_FALSE(h.state.close_guard.enabled.load());
}

TEST(Dispatcher, MatchesNamesByteForByte) {
  CommandHarness h;
  for (const char* name : {"APP_INFO", "app_info ", " app_info", "app", "plugin:app_info", ""}) {
    auto r = h.call(name);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), std::string("Command ") + name + " not found");
  }
  EXPECT_TRUE(h.call("app_info").ok());
}

TEST(Dispatcher, TableHoldsEachCommandOnce) {
  auto names = Dispatcher::command_names();
  EXPECT_EQ(names.size(), 37u);
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), 37u);
}

TEST(Dispatcher, OptionalNullAndExtraKeysAreIgnored) {
  CommandHarness h;
  auto plain = h.call("app_info", Json::object());
  auto extra = h.call("app_info", {{"unused", {1, 2}}});
  ASSERT_TRUE(plain.ok());
  ASSERT_TRUE(extra.ok());
  EXPECT_EQ(plain.value(), extra.value());
}

TEST(Dispatcher, EscapedExceptionBecomesTaskFailedAndPoolKeepsServing) {
  GMainContext* ctx = g_main_context_new();
  {
    BlockingPool pool(ctx);
    std::optional<Result> first, second;
    pool.submit([]() -> Result { throw std::runtime_error("boom"); }, [&](Result r) { first.emplace(std::move(r)); });
    pool.submit([]() -> Result { return Json(7); }, [&](Result r) { second.emplace(std::move(r)); });
    while (!first || !second) g_main_context_iteration(ctx, TRUE);
    ASSERT_FALSE(first->ok());
    EXPECT_EQ(first->error(), "Task failed: boom");
    ASSERT_TRUE(second->ok());
    EXPECT_EQ(second->value(), 7);
  }
  while (g_main_context_iteration(ctx, FALSE)) {
  }
  g_main_context_unref(ctx);
}

TEST(AppInfo, ReportsFieldsInOrderAndCreatesTheDataFolder) {
  CommandHarness h;
  auto r = h.call("app_info");
  ASSERT_TRUE(r.ok()) << r.error();
  const Json& v = r.value();
  std::vector<std::string> keys;
  for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "buildDate", "platform", "dataDir"}));
  EXPECT_EQ(v["version"], "0.1.0");
  EXPECT_EQ(v["platform"], "linux");
  EXPECT_EQ(v["dataDir"], h.data_dir().string());
  EXPECT_TRUE(std::filesystem::is_directory(h.data_dir()));

  std::filesystem::remove_all(h.data_dir());
  auto again = h.call("app_info");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), v);
  EXPECT_TRUE(std::filesystem::is_directory(h.data_dir()));
}

TEST(AppInfo, DataFolderFailuresHaveTheirTexts) {
  CommandHarness h;
  h.app.data_dir_error = "no home";
  auto r = h.call("app_info");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Cannot find the app data directory: no home");

  h.app.data_dir_error.reset();
  // A file where the identifier's folder should be: the folder cannot be created.
  std::filesystem::remove_all(h.temp.path());
  std::filesystem::create_directories(h.temp.path());
  { std::ofstream(h.temp.path() / config::kIdentifier) << "x"; }
  auto blocked = h.call("app_info");
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error(), "Cannot create " + h.data_dir().string() + ": Not a directory (os error 20)");
  // Pool commands that need the data folder fail the same way before any work.
  auto open = h.call("db_open", {{"path", "x.db"}});
  ASSERT_FALSE(open.ok());
  EXPECT_EQ(open.error(), blocked.error());
}

}  // namespace
}  // namespace kavra
