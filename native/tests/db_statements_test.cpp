// Statements, queries and transactions on the shared connection.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "db.h"
#include "db_fixture.h"

namespace kavra::testing {
namespace {

class DbStatements : public DbTest {
 protected:
  void SetUp() override { ok(open("s.db")); }
};

TEST_F(DbTest, StatementCommandsNeedAnOpenDatabase) {
  struct Case {
    const char* command;
    Json args;
  };
  const Case cases[] = {
      {"db_run", {{"sql", "SELECT 1"}}},
      // Checked before the parameters, which would be refused too.
      {"db_run", {{"sql", "SELECT ?"}, {"params", Json::parse("[[1]]")}}},
      {"db_all", {{"sql", "SELECT ?"}, {"params", Json::parse("[{}]")}}},
      {"db_begin", Json::object()},
      {"db_commit", Json::object()},
      {"db_rollback", Json::object()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(err(h.call(c.command, c.args)), kNotOpen);
  }
}

TEST_F(DbStatements, ParametersBindWithTheirSqlType) {
  struct Case {
    const char* param;  // JSON text as the page sends it
    const char* type;
    const char* value;  // JSON text of the value read back
  };
  const Case cases[] = {
      {"null", "null", "null"},
      {"true", "integer", "1"},
      {"false", "integer", "0"},
      {"2", "integer", "2"},
      {"2.0", "real", "2.0"},
      {"-7", "integer", "-7"},
      {"9223372036854775807", "integer", "9223372036854775807"},
      {"-9223372036854775808", "integer", "-9223372036854775808"},
      {"9223372036854775808", "real", "9.223372036854776e+18"},
      {"18446744073709551616", "real", "1.8446744073709552e+19"},
      {"-9223372036854775809", "real", "-9.223372036854776e+18"},
      {"1e3", "real", "1000.0"},
      {"\"2\"", "text", "\"2\""},
      {"\"\"", "text", "\"\""},
      {"\"ti\\u0000ll\"", "text", "\"ti\\u0000ll\""},  // bound with its length: the NUL stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.param);
    const Json params = Json::parse(std::string("[") + c.param + "]");
    const Json rows = ok(all("SELECT typeof(?1) AS type, ?1 AS value", params));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["type"], c.type);
    EXPECT_EQ(rows[0]["value"].dump(), c.value);
  }
}

TEST_F(DbStatements, ParameterErrors) {
  ok(run("CREATE TABLE t(a)"));
  struct Case {
    const char* sql;
    const char* params;
    const char* error;
  };
  const Case cases[] = {
      {"SELECT ?", "[[1]]", "Parameters must be string, number or null"},
      {"SELECT ?", "[{\"a\":1}]", "Parameters must be string, number or null"},
      // Conversion comes before preparing: the bad parameter is reported, not the SQL.
      {"SELEC ?", "[1, [2]]", "Parameters must be string, number or null"},
      {"SELECT ?", "[]", "Wrong number of parameters passed to query. Got 0, needed 1"},
      {"SELECT ?", "[1, 2, 3]", "Wrong number of parameters passed to query. Got 3, needed 1"},
      {"SELECT 1", "[1]", "Wrong number of parameters passed to query. Got 1, needed 0"},
      {"SELECT ?3", "[1]", "Wrong number of parameters passed to query. Got 1, needed 3"},
      {"SELECT ?1, ?1", "[1, 1]", "Wrong number of parameters passed to query. Got 2, needed 1"},
      {"INSERT INTO t VALUES (?)", "[]", "Wrong number of parameters passed to query. Got 0, needed 1"},
  };
  for (const char* command : {"db_run", "db_all"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(command) + " " + c.sql + " " + c.params);
      EXPECT_EQ(err(h.call(command, {{"sql", c.sql}, {"params", Json::parse(c.params)}})), c.error);
    }
  }
  EXPECT_EQ(ok(all("SELECT count(*) AS n FROM t")), Json::parse(R"([{"n":0}])"));
}

TEST_F(DbStatements, AbsentNullAndEmptyParametersAreAlike) {
  ok(run("CREATE TABLE t(a)"));
  for (const Json& args :
       {Json{{"sql", "INSERT INTO t VALUES (1)"}}, Json{{"sql", "INSERT INTO t VALUES (1)"}, {"params", nullptr}},
        Json{{"sql", "INSERT INTO t VALUES (1)"}, {"params", Json::array()}}}) {
    EXPECT_EQ(ok(h.call("db_run", args)), Json::parse(R"({"changes":1})"));
  }
  EXPECT_EQ(ok(h.call("db_all", {{"sql", "SELECT count(*) AS n FROM t"}})), Json::parse(R"([{"n":3}])"));
}

TEST_F(DbStatements, RunRepliesTheChangeCount) {
  ok(run("CREATE TABLE t(id INTEGER PRIMARY KEY, a)"));
  struct Case {
    const char* sql;
    const char* params;
    int changes;
  };
  const Case cases[] = {
      {"INSERT INTO t(a) VALUES (?), (?), (?)", "[1, 2, 3]", 3},
      {"UPDATE t SET a = a + 10", "null", 3},
      {"UPDATE t SET a = 0 WHERE id = ?", "[2]", 1},
      // Statements with rows run to their end but report no count, even when they change rows.
      {"INSERT INTO t(a) VALUES (4) RETURNING id", "null", 0},
      {"DELETE FROM t WHERE id = 4 RETURNING *", "null", 0},
      {"SELECT * FROM t", "null", 0},
      {"DELETE FROM t WHERE a > ?", "[10]", 2},
      // Other statements leave the last count on the connection.
      {"CREATE TABLE u(b)", "null", 2},
      // Blank text or comments alone hold no statement.
      {"  -- nothing here\n", "null", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ok(run(c.sql, Json::parse(c.params))), Json({{"changes", c.changes}}));
  }
  EXPECT_EQ(ok(all("SELECT id, a FROM t")), Json::parse(R"([{"id":2,"a":0}])"));
}

TEST_F(DbStatements, SeveralStatementsRunAsABatchOnlyWithoutParameters) {
  EXPECT_EQ(ok(run("CREATE TABLE t(a); CREATE TABLE u(b)")), Json::parse(R"({"changes":0})"));
  EXPECT_EQ(err(run("CREATE TABLE v(a); INSERT INTO t VALUES (?)", Json::array({1}))), "Multiple statements provided");
  // The batch stops at its first failure; what ran before it stays.
  EXPECT_EQ(err(run("CREATE TABLE w(a); INSERT INTO missing VALUES (1); CREATE TABLE x(a)")), "no such table: missing");
  // Trailing semicolons and comments are no further statement.
  EXPECT_EQ(ok(run("INSERT INTO t VALUES (?);; -- done\n /* really */", Json::array({1}))),
            Json::parse(R"({"changes":1})"));
  EXPECT_EQ(ok(all("SELECT name FROM sqlite_master ORDER BY name")),
            Json::parse(R"([{"name":"t"},{"name":"u"},{"name":"w"}])"));
}

TEST_F(DbStatements, RowsKeepColumnOrderAndConvertValues) {
  struct Case {
    const char* sql;
    const char* rows;
  };
  const Case cases[] = {
      {"SELECT 1 AS b, 2 AS a", R"([{"b":1,"a":2}])"},
      {"SELECT 1 AS x, 2 AS x", R"([{"x":2}])"},
      {"SELECT 1 AS x, 2 AS y, 3 AS x", R"([{"x":3,"y":2}])"},
      {"SELECT 1e999 AS inf, -1e999 AS ninf, 1.5 AS r, NULL AS n", R"([{"inf":null,"ninf":null,"r":1.5,"n":null}])"},
      {"SELECT x'00ff' AS b2, x'' AS b0, x'666f6f' AS b3", R"([{"b2":"AP8=","b0":"","b3":"Zm9v"}])"},
      {"SELECT CAST(x'ff' AS TEXT) AS t, CAST(x'41c3' AS TEXT) AS u", R"([{"t":"\ufffd","u":"A\ufffd"}])"},
      {"SELECT 'naira ₦' AS s, 9223372036854775807 AS big", R"([{"s":"naira ₦","big":9223372036854775807}])"},
      {"SELECT 1 AS a; SELECT 2 AS a", R"([{"a":1}])"},
      {"SELECT 1 WHERE 0", "[]"},
      {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3) SELECT i FROM n",
       R"([{"i":1},{"i":2},{"i":3}])"},
      {"SELECT json_extract('{\"k\":[5,6]}', '$.k[1]') AS j", R"([{"j":6}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const Json rows = ok(all(c.sql));
    EXPECT_EQ(rows.dump(), Json::parse(c.rows).dump());  // dump compares key order too
  }
}

TEST_F(DbStatements, AllRunsAStatementWithoutRowsOnce) {
  ok(run("CREATE TABLE t(a)"));
  EXPECT_EQ(ok(all("INSERT INTO t VALUES (?)", Json::array({5}))), Json::array());
  EXPECT_EQ(ok(all("INSERT INTO t VALUES (6) RETURNING a * 2 AS twice")), Json::parse(R"([{"twice":12}])"));
  EXPECT_EQ(ok(all("SELECT a FROM t ORDER BY a")), Json::parse(R"([{"a":5},{"a":6}])"));
}

TEST_F(DbStatements, DatabaseErrorsPassThroughAndLeaveTheConnectionUsable) {
  ok(run("CREATE TABLE t(a UNIQUE NOT NULL)"));
  ok(run("INSERT INTO t VALUES (1)"));
  struct Case {
    const char* command;
    const char* sql;
    const char* error;
  };
  const Case cases[] = {
      {"db_run", "INSERT INTO t VALUES (1)", "UNIQUE constraint failed: t.a"},
      {"db_run", "INSERT INTO t VALUES (NULL)", "NOT NULL constraint failed: t.a"},
      {"db_all", "SELEC 1", "near \"SELEC\": syntax error"},
      {"db_all", "SELECT * FROM nowhere", "no such table: nowhere"},
      {"db_run", "SELECT abs(-9223372036854775808)", "integer overflow"},
      {"db_all", "SELECT abs(-9223372036854775808)", "integer overflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(err(h.call(c.command, {{"sql", c.sql}})), c.error);
  }
  EXPECT_EQ(ok(all("SELECT a FROM t")), Json::parse(R"([{"a":1}])"));
}

// The same statement text comes back prepared; it must answer as a fresh one would.
TEST_F(DbStatements, AStatementUsedAgainAnswersAsAFreshOne) {
  ok(run("CREATE TABLE t(a, b)"));
  const std::string insert = "INSERT INTO t VALUES (?, ?)";
  ok(run(insert, Json::parse("[1, \"x\"]")));
  ok(run(insert, Json::parse("[2, null]")));
  EXPECT_EQ(err(run(insert, Json::parse("[3]"))), "Wrong number of parameters passed to query. Got 1, needed 2");
  const std::string select = "SELECT * FROM t WHERE a >= ? ORDER BY a";
  EXPECT_EQ(ok(all(select, Json::parse("[2]"))), Json::parse(R"([{"a":2,"b":null}])"));
  EXPECT_EQ(ok(all(select, Json::parse("[0]"))), Json::parse(R"([{"a":1,"b":"x"},{"a":2,"b":null}])"));

  // A change of the table is seen by the kept statement, and a dropped table fails as it would unprepared.
  ok(run("ALTER TABLE t ADD COLUMN c DEFAULT 7"));
  EXPECT_EQ(ok(all(select, Json::parse("[2]"))), Json::parse(R"([{"a":2,"b":null,"c":7}])"));
  ok(run("DROP TABLE t"));
  EXPECT_EQ(err(all(select, Json::parse("[2]"))), "no such table: t");
  EXPECT_EQ(err(run(insert, Json::parse("[1, 2]"))), "no such table: t");

  // Many more texts than are kept: each still runs, the first ones too.
  ok(run("CREATE TABLE n(v)"));
  for (int i = 0; i < 300; ++i) ok(run("INSERT INTO n VALUES (" + std::to_string(i) + ")"));
  ok(run("INSERT INTO n VALUES (0)"));
  EXPECT_EQ(ok(all("SELECT count(*) AS k FROM n WHERE v = 0")), Json::parse(R"([{"k":2}])"));
}

// A query's statement, kept for later, must not keep its read open: another
// connection's checkpoint could then never finish.
TEST_F(DbStatements, AKeptQueryHoldsNoReadBetweenCalls) {
  ok(run("CREATE TABLE t(a)"));
  ok(run("INSERT INTO t VALUES (1)"));
  ok(all("SELECT a FROM t"));
  auto other = db::open_connection(file("s.db"), std::string_view(kKeyA));
  ASSERT_TRUE(other.ok()) << other.error();
  sqlite3_stmt* checkpoint = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other->get(), "PRAGMA wal_checkpoint(TRUNCATE)", -1, &checkpoint, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(checkpoint), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(checkpoint, 0), 0) << "the checkpoint was kept waiting";
  sqlite3_finalize(checkpoint);
}

TEST_F(DbStatements, TransactionsSpanCommands) {
  ok(run("CREATE TABLE t(a)"));
  struct Step {
    const char* command;
    const char* sql;    // for db_run
    const char* error;  // null when the step succeeds
  };
  const std::vector<std::vector<Step>> scripts = {
      {{"db_begin", nullptr, nullptr},
       {"db_run", "INSERT INTO t VALUES (1)", nullptr},
       {"db_rollback", nullptr, nullptr}},
      {{"db_begin", nullptr, nullptr},
       {"db_run", "INSERT INTO t VALUES (2)", nullptr},
       {"db_begin", nullptr, "cannot start a transaction within a transaction"},
       {"db_run", "INSERT INTO t VALUES (3)", nullptr},
       {"db_commit", nullptr, nullptr}},
      {{"db_commit", nullptr, "cannot commit - no transaction is active"},
       {"db_rollback", nullptr, "cannot rollback - no transaction is active"}},
      // A failed statement inside a transaction leaves it to the caller.
      {{"db_begin", nullptr, nullptr},
       {"db_run", "INSERT INTO t VALUES (4)", nullptr},
       {"db_run", "INSERT INTO nowhere VALUES (5)", "no such table: nowhere"},
       {"db_rollback", nullptr, nullptr}},
  };
  for (const auto& script : scripts) {
    for (const auto& step : script) {
      SCOPED_TRACE(std::string(step.command) + " " + (step.sql ? step.sql : ""));
      Json args = step.sql ? Json{{"sql", step.sql}} : Json::object();
      auto r = h.call(step.command, args);
      if (step.error) {
        EXPECT_EQ(err(r), step.error);
      } else {
        ok(r);
      }
    }
  }
  EXPECT_EQ(ok(all("SELECT a FROM t ORDER BY a")), Json::parse(R"([{"a":2},{"a":3}])"));
}

TEST_F(DbStatements, ConcurrentOperationsNeverInterleaveOnTheConnection) {
  ok(run("CREATE TABLE t(worker, i)"));
  constexpr int kWorkers = 8;
  constexpr int kEach = 150;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int w = 0; w < kWorkers; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < kEach; ++i) {
        auto changes = h.state.db.run("INSERT INTO t VALUES (?, ?)", Json::array({w, i}));
        if (!changes.ok() || *changes != 1) failures.fetch_add(1);
        auto rows = h.state.db.all("SELECT count(*) AS n FROM t WHERE worker = ?", Json::array({w}));
        if (!rows.ok() || rows.value()[0]["n"] != i + 1) failures.fetch_add(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(ok(all("SELECT count(*) AS n FROM t")), Json({{{"n", kWorkers * kEach}}}));
}

}  // namespace
}  // namespace kavra::testing
