// Renaming, checking and deleting database files for a restore.
#include "atomic_file.h"

#include <gtest/gtest.h>

#include "db.h"
#include "db_fixture.h"
#include "text.h"

namespace kavra::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr const char* kNotFound = "The database file was not found";
constexpr const char* kTaken = "A database with the new name already exists";
constexpr const char* kNotSetAside = "Only files set aside by a restore can be deleted here";

class DbFiles : public DbTest {
 protected:
  Result rename(const std::string& from, const std::string& to) {
    return h.call("db_rename_file", {{"from", from}, {"to", to}});
  }
  Result exists(const std::string& name) { return h.call("db_file_exists", {{"name", name}}); }
  Result remove(const std::string& name) { return h.call("db_delete_replaced", {{"name", name}}); }

  // A keyed store with one row, left open.
  void make_store(const std::string& name) {
    ok(open(name));
    ok(run("CREATE TABLE t(a)"));
    ok(run("INSERT INTO t VALUES ('kept')"));
  }
};

TEST_F(DbFiles, RenameRefusalsChangeNothing) {
  make_store("live.db");
  write_file(file("taken.db"), "taken");
  fs::create_directories(file("folder.db"));
  struct Case {
    std::string from;
    std::string to;
    const char* error;
  };
  const Case cases[] = {
      {"missing.db", "new.db", kNotFound},
      {"folder.db", "new.db", kNotFound},
      {"live.db", "taken.db", kTaken},
      {"live.db", "folder.db", kTaken},
      {"../live.db", "new.db", kNotRelative},
      {"live.db", "/tmp/new.db", kNotRelative},
      {"live.db", "", kEmptyName},
      {"live.db", "new.db\0/x"s, kNotRelative},
      {"live.db\0.old"s, "new.db", kNotRelative},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Json(c.from).dump() + " -> " + Json(c.to).dump());
    EXPECT_EQ(err(rename(c.from, c.to)), c.error);
    EXPECT_EQ(open_path(), file("live.db"));
  }
  EXPECT_EQ(read_file(file("taken.db")), "taken");
  EXPECT_FALSE(fs::exists(file("new.db")));
  EXPECT_EQ(ok(all("SELECT a FROM t")), Json::parse(R"([{"a":"kept"}])"));
}

TEST_F(DbFiles, RenamingTheOpenDatabaseClosesItAndKeepsItsData) {
  make_store("live.db");
  ok(h.call("db_begin"));
  ok(run("INSERT INTO t VALUES ('uncommitted')"));
  ASSERT_TRUE(fs::exists(file("live.db-wal")));

  EXPECT_EQ(ok(rename("live.db", "sub/moved.db")), Json(nullptr));
  EXPECT_EQ(open_path(), fs::path());
  for (const char* gone : {"live.db", "live.db-wal", "live.db-shm", "live.db-journal"}) {
    EXPECT_FALSE(fs::exists(file(gone))) << gone;
  }
  ok(open("sub/moved.db"));
  EXPECT_EQ(ok(all("SELECT a FROM t")), Json::parse(R"([{"a":"kept"}])"));
}

TEST_F(DbFiles, RenamingTheOpenDatabaseMovesItsLiveSideFiles) {
  make_store("live.db");
  ok(run("INSERT INTO t VALUES ('in the wal')"));
  // A second connection (as a backup holds) keeps the WAL from being folded
  // back and removed when the shared connection closes.
  auto reader = db::open_connection(file("live.db"), std::string_view(kKeyA));
  ASSERT_TRUE(reader.ok()) << reader.error();
  ok(rename("live.db", "moved.db"));
  EXPECT_EQ(open_path(), fs::path());
  for (const char* name : {"moved.db", "moved.db-wal", "moved.db-shm"}) EXPECT_TRUE(fs::exists(file(name))) << name;
  for (const char* name : {"live.db", "live.db-wal", "live.db-shm"}) EXPECT_FALSE(fs::exists(file(name))) << name;
  reader = db::Connection();

  ok(open("moved.db"));
  EXPECT_EQ(ok(all("SELECT a FROM t")), Json::parse(R"([{"a":"kept"},{"a":"in the wal"}])"));
}

TEST_F(DbFiles, SideFilesTravelWithTheMainFileAndStaleOnesGo) {
  write_file(file("a.db"), "main");
  write_file(file("a.db-wal"), "wal");
  write_file(file("a.db-journal"), "journal");
  // Left over from an earlier database of the new name; a.db has no -shm to replace it.
  write_file(file("b.db-shm"), "stale shm");
  write_file(file("b.db-wal"), "stale wal");
  make_store("other.db");

  ok(rename("a.db", "b.db"));
  EXPECT_EQ(read_file(file("b.db")), "main");
  EXPECT_EQ(read_file(file("b.db-wal")), "wal");
  EXPECT_EQ(read_file(file("b.db-journal")), "journal");
  EXPECT_FALSE(fs::exists(file("b.db-shm")));
  for (const char* gone : {"a.db", "a.db-wal", "a.db-journal"}) EXPECT_FALSE(fs::exists(file(gone))) << gone;
  // Another database stays open.
  EXPECT_EQ(open_path(), file("other.db"));
}

TEST_F(DbFiles, RenameNeverReplacesATargetThatAppearedLate) {
  write_file(file("from.db"), "from");
  write_file(file("late.db"), "late");
  EXPECT_EQ(atomic_file::rename_no_replace(file("from.db"), file("late.db")), std::errc::file_exists);
  EXPECT_EQ(read_file(file("from.db")), "from");
  EXPECT_EQ(read_file(file("late.db")), "late");
  EXPECT_FALSE(atomic_file::rename_no_replace(file("from.db"), file("free.db")));
  EXPECT_EQ(read_file(file("free.db")), "from");
  EXPECT_EQ(atomic_file::rename_no_replace(file("from.db"), file("again.db")), std::errc::no_such_file_or_directory);
}

TEST_F(DbFiles, RenameReportsAFolderThatCannotBeMade) {
  write_file(file("x.db"), "x");
  write_file(file("blocker"), "a file");
  EXPECT_EQ(err(rename("x.db", "blocker/sub/y.db")),
            "Cannot create " + file("blocker/sub").string() + ": " + errno_text(ENOTDIR));
  EXPECT_EQ(read_file(file("x.db")), "x");
}

TEST_F(DbFiles, DeleteRefusesAnythingNotSetAside) {
  make_store("offline-x.db");
  write_file(file("x.db"), "x");
  write_file(file("x.db.REPLACED"), "upper");
  struct Case {
    std::string name;
    const char* error;
  };
  const Case cases[] = {
      {"x.db", kNotSetAside},
      {"x.db.REPLACED", kNotSetAside},
      {"x.replaced.db", kNotSetAside},
      {"offline-x.db", kNotSetAside},
      // The NUL would cut the name back to the live database.
      {"offline-x.db\0.replaced"s, kNotRelative},
      {"../offline-x.db.replaced", kNotRelative},
      {"/tmp/x.replaced", kNotRelative},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Json(c.name).dump());
    EXPECT_EQ(err(remove(c.name)), c.error);
  }
  EXPECT_EQ(open_path(), file("offline-x.db"));
  EXPECT_TRUE(fs::exists(file("offline-x.db")));
  EXPECT_TRUE(fs::exists(file("x.db")));
  EXPECT_TRUE(fs::exists(file("x.db.REPLACED")));
}

TEST_F(DbFiles, DeleteRemovesTheSetAsideCopyWithItsSideFiles) {
  make_store("store.db.replaced");
  write_file(file("store.db.replaced-journal"), "j");
  write_file(file("store.db"), "live");

  EXPECT_EQ(ok(remove("store.db.replaced")), Json(nullptr));
  EXPECT_EQ(open_path(), fs::path());
  for (const char* gone :
       {"store.db.replaced", "store.db.replaced-wal", "store.db.replaced-shm", "store.db.replaced-journal"}) {
    EXPECT_FALSE(fs::exists(file(gone))) << gone;
  }
  EXPECT_EQ(read_file(file("store.db")), "live");
  // Already gone: nothing to do.
  EXPECT_EQ(ok(remove("store.db.replaced")), Json(nullptr));
  // Side files alone are removed too.
  write_file(file("sub/left.replaced-wal"), "w");
  ok(remove("sub/left.replaced"));
  EXPECT_FALSE(fs::exists(file("sub/left.replaced-wal")));
}

TEST_F(DbFiles, DeleteStopsAtAFileItCannotRemove) {
  fs::create_directories(file("odd.replaced"));
  write_file(file("odd.replaced-wal"), "w");
  EXPECT_EQ(err(remove("odd.replaced")), "Could not delete the old copy: " + errno_text(EISDIR));
  EXPECT_TRUE(fs::exists(file("odd.replaced-wal")));
}

TEST_F(DbFiles, ExistsIsTrueOnlyForRegularFiles) {
  write_file(file("x.db"), "x");
  fs::create_directories(file("dir.db"));
  fs::create_symlink(file("x.db"), file("link.db"));
  fs::create_symlink(file("gone.db"), file("dangling.db"));
  struct Case {
    std::string name;
    Json value;  // null when the reply is an error
    const char* error;
  };
  const Case cases[] = {
      {"x.db", true, nullptr},
      {"link.db", true, nullptr},
      {"missing.db", false, nullptr},
      {"dir.db", false, nullptr},
      {"dangling.db", false, nullptr},
      {"../x.db", nullptr, kNotRelative},
      {"x.db\0"s, nullptr, kNotRelative},
      {" ", nullptr, kEmptyName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Json(c.name).dump());
    if (c.error) {
      EXPECT_EQ(err(exists(c.name)), c.error);
    } else {
      EXPECT_EQ(ok(exists(c.name)), c.value);
    }
  }
}

TEST_F(DbFiles, DataFolderFailureIsTheReply) {
  h.app.data_dir_error = "no home";
  const std::string expected = "Cannot find the app data directory: no home";
  EXPECT_EQ(err(rename("a.db", "b.db")), expected);
  EXPECT_EQ(err(exists("a.db")), expected);
  EXPECT_EQ(err(remove("a.db.replaced")), expected);
}

}  // namespace
}  // namespace kavra::testing
