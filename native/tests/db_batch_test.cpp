// "db_batch": a list of statements in one call, inside the open transaction or
// with its own begin and commit.
#include <gtest/gtest.h>

#include "db.h"
#include "db_fixture.h"

namespace kavra::testing {
namespace {

class DbBatch : public DbTest {
 protected:
  void SetUp() override {
    ok(open("b.db"));
    ok(run("CREATE TABLE t(a UNIQUE NOT NULL)"));
  }
  Result batch(const char* statements, Json extra = Json::object()) {
    Json args = extra;
    args["statements"] = Json::parse(statements);
    return h.call("db_batch", args);
  }
};

TEST_F(DbBatch, RunsEachStatementAsRunOrAllWouldAndRepliesInOrder) {
  const Json reply = ok(batch(R"j([
    {"sql": "INSERT INTO t VALUES (?)", "params": [1]},
    {"sql": "INSERT INTO t VALUES (?), (?)", "params": [2, 3]},
    {"sql": "SELECT a FROM t WHERE a > ? ORDER BY a", "params": [1], "rows": true},
    {"sql": "SELECT 1 WHERE 0", "rows": true},
    {"sql": "UPDATE t SET a = a + 10 WHERE a = 3"}
  ])j"));
  EXPECT_EQ(reply, Json::parse(R"j({"results": [
    {"changes": 1}, {"changes": 2}, [{"a": 2}, {"a": 3}], [], {"changes": 1}
  ]})j"));
}

TEST_F(DbBatch, StopsAtTheFirstFailureAndNamesItWithTheStatementsOwnText) {
  ok(run("INSERT INTO t VALUES (1)"));
  struct Case {
    const char* statements;
    const char* failed;  // JSON of the reply's "failed"
    int rows_after;      // rows of t once the batch has run (no transaction here)
  };
  const Case cases[] = {
      {R"j([{"sql": "INSERT INTO t VALUES (2)"}, {"sql": "INSERT INTO t VALUES (1)"}, {"sql": "INSERT INTO t VALUES (3)"}])j",
       R"j({"index": 1, "error": "UNIQUE constraint failed: t.a"})j", 2},
      {R"j([{"sql": "SELEC 1", "rows": true}])j", R"j({"index": 0, "error": "near \"SELEC\": syntax error"})j", 2},
      {R"j([{"sql": "SELECT ?", "params": [], "rows": true}])j",
       R"j({"index": 0, "error": "Wrong number of parameters passed to query. Got 0, needed 1"})j", 2},
      {R"j([{"sql": "SELECT ?", "params": [[1]]}])j", R"j({"index": 0, "error": "Parameters must be string, number or null"})j",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    const Json reply = ok(batch(c.statements));
    EXPECT_EQ(reply["failed"], Json::parse(c.failed));
    EXPECT_EQ(ok(all("SELECT count(*) AS n FROM t"))[0]["n"], c.rows_after);
  }
}

TEST_F(DbBatch, BeginsAndCommitsWhenAskedAndLeavesAFailedTransactionToTheCaller) {
  // Begin, statements and commit in one call.
  ok(batch(R"j([{"sql": "INSERT INTO t VALUES (1)"}])j", {{"begin", true}, {"commit", true}}));
  // Inside a transaction the caller opened: nothing is committed by the batch.
  ok(h.call("db_begin", Json::object()));
  ok(batch(R"j([{"sql": "INSERT INTO t VALUES (2)"}])j"));
  ok(h.call("db_rollback", Json::object()));
  // A failure after begin keeps the transaction open until the caller rolls back.
  const Json reply = ok(batch(R"j([{"sql": "INSERT INTO t VALUES (3)"}, {"sql": "INSERT INTO t VALUES (1)"}])j",
                              {{"begin", true}, {"commit", true}}));
  EXPECT_EQ(reply["failed"]["index"], 1);
  EXPECT_EQ(err(h.call("db_begin", Json::object())), "cannot start a transaction within a transaction");
  ok(h.call("db_rollback", Json::object()));
  // A begin inside a transaction fails the whole call with the begin's text; a
  // failing commit is named by the index after the last statement.
  ok(h.call("db_begin", Json::object()));
  EXPECT_EQ(err(batch("[]", {{"begin", true}})), "cannot start a transaction within a transaction");
  ok(h.call("db_commit", Json::object()));
  EXPECT_EQ(ok(batch(R"j([{"sql": "SELECT 1", "rows": true}])j", {{"commit", true}}))["failed"],
            Json::parse(R"j({"index": 1, "error": "cannot commit - no transaction is active"})j"));
  EXPECT_EQ(ok(all("SELECT a FROM t ORDER BY a")), Json::parse(R"j([{"a":1}])j"));
}

TEST_F(DbTest, BatchArgumentsAndAClosedDatabase) {
  struct Case {
    Json args;
    const char* error;
  };
  const Case cases[] = {
      {Json::object(), "invalid args `statements` for command `db_batch`: command db_batch missing required key statements"},
      {{{"statements", "SELECT 1"}}, "invalid args `statements` for command `db_batch`: invalid type: string, expected a sequence"},
      {{{"statements", {1}}}, "invalid args `statements` for command `db_batch`: invalid type: integer, expected a map"},
      {{{"statements", Json::parse(R"j([{"params": []}])j")}},
       "invalid args `sql` for command `db_batch`: command db_batch missing required key sql"},
      {{{"statements", Json::parse(R"j([{"sql": "SELECT 1", "params": 1}])j")}},
       "invalid args `params` for command `db_batch`: invalid type: integer, expected a sequence"},
      {{{"statements", Json::parse(R"j([{"sql": "SELECT 1", "rows": 1}])j")}},
       "invalid args `rows` for command `db_batch`: invalid type: integer, expected a boolean"},
      {{{"statements", Json::array()}, {"commit", "yes"}},
       "invalid args `commit` for command `db_batch`: invalid type: string, expected a boolean"},
      {{{"statements", Json::array()}}, kNotOpen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(err(h.call("db_batch", c.args)), c.error);
  }
}

}  // namespace
}  // namespace kavra::testing
