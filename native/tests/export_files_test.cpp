#include <gtest/gtest.h>

#include "backup_fixture.h"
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

namespace fs = std::filesystem;

constexpr const char* kNoLongerOpen = "This export is no longer open. Export again.";

std::string begin(CommandHarness& h) { return ok_value(h.call("export_file_begin")).at("id").get<std::string>(); }

Result append(CommandHarness& h, const std::string& id, const std::string& text) {
  return h.call("export_file_append", {{"id", id}, {"text", text}});
}

Result save(CommandHarness& h, const std::string& id, const std::string& name = "kavra-sales") {
  return h.call("export_file_save", {{"id", id}, {"suggestedName", name}});
}

fs::path pieces(CommandHarness& h) { return h.data_dir() / "exports"; }

TEST(ExportFiles, PiecesReachTheChosenNameWholeAndInOrder) {
  CommandHarness h;
  TempDir out;
  const auto target = out.path() / "sales.csv";
  spit(target, "the old file");
  h.app.dialogs_.answers = {(out.path() / "sales").string()};
  const std::string id = begin(h);
  const std::string bom = "\xEF\xBB\xBF";
  const std::string texts[] = {bom + "Receipt,Total\r\n", "R1,\"Rice, \"\"Ofada\"\"\"\r\n", "", "R2,\xE2\x82\xA6" "5\r\n"};
  for (const auto& text : texts) EXPECT_EQ(ok_value(append(h, id, text)), Json(nullptr));
  // Nothing reaches the folder the user will choose before the save.
  EXPECT_EQ(slurp(target), "the old file");
  EXPECT_EQ(ok_value(save(h, id)), target.string());
  EXPECT_EQ(slurp(target), texts[0] + texts[1] + texts[2] + texts[3]);
  EXPECT_EQ(names_in(out.path()), std::vector<std::string>{"sales.csv"});
  EXPECT_TRUE(names_in(pieces(h)).empty());
  // The file is gone from the open exports once saved.
  EXPECT_EQ(error_text(append(h, id, "more")), kNoLongerOpen);
  EXPECT_EQ(error_text(save(h, id)), kNoLongerOpen);
}

TEST(ExportFiles, CancelStopAndFailureLeaveNothingAnywhere) {
  CommandHarness h;
  TempDir out;
  // A cancelled dialog: null, and the pieces are gone.
  const std::string cancelled = begin(h);
  ASSERT_TRUE(append(h, cancelled, "a,b\r\n").ok());
  EXPECT_EQ(ok_value(save(h, cancelled)), Json(nullptr));
  EXPECT_TRUE(names_in(pieces(h)).empty());

  // A stopped export.
  const std::string stopped = begin(h);
  ASSERT_TRUE(append(h, stopped, "a,b\r\n").ok());
  EXPECT_EQ(ok_value(h.call("export_file_discard", {{"id", stopped}})), Json(nullptr));
  EXPECT_TRUE(names_in(pieces(h)).empty());
  EXPECT_EQ(error_text(append(h, stopped, "c,d\r\n")), kNoLongerOpen);
  EXPECT_EQ(ok_value(h.call("export_file_discard", {{"id", stopped}})), Json(nullptr));  // again: nothing to do

  // A chosen folder that does not exist: the system's error, nothing written, the pieces gone.
  const std::string failed = begin(h);
  ASSERT_TRUE(append(h, failed, "a,b\r\n").ok());
  h.app.dialogs_.answers = {(out.path() / "missing" / "sales.csv").string()};
  EXPECT_EQ(error_text(save(h, failed)), "Could not write the file: No such file or directory (os error 2)");
  EXPECT_TRUE(names_in(out.path()).empty());
  EXPECT_TRUE(names_in(pieces(h)).empty());

  // Ids the process never gave, including ones shaped like paths.
  for (const std::string id : {"", "0123456789ab", "../../sales", "/etc/passwd"}) {
    EXPECT_EQ(error_text(append(h, id, "x")), kNoLongerOpen) << id;
    EXPECT_EQ(error_text(save(h, id)), kNoLongerOpen) << id;
  }
  EXPECT_EQ(error_text(h.call("export_file_append", {{"id", "x"}})),
            "invalid args `text` for command `export_file_append`: command export_file_append missing required key text");
}

TEST(ExportFiles, BeginClearsWhatACrashLeftAndKeepsAFewOpen) {
  CommandHarness h;
  const std::string first = begin(h);
  ASSERT_TRUE(append(h, first, "kept").ok());
  // What an export cut short by a crash left, beside a file of someone else's.
  spit(pieces(h) / "export-0123456789ab.part", "half a file");
  spit(pieces(h) / "notes.txt", "not ours");
  const std::string second = begin(h);
  std::vector<std::string> left{"export-" + first + ".part", "export-" + second + ".part", "notes.txt"};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(names_in(pieces(h)), left);
  ASSERT_TRUE(append(h, first, " still").ok());

  // A page that reloads mid-export leaves its file open; past a few, the oldest goes.
  std::vector<std::string> ids{first, second};
  for (int i = 0; i < 3; ++i) ids.push_back(begin(h));
  EXPECT_EQ(error_text(append(h, first, "x")), kNoLongerOpen);
  for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_TRUE(append(h, ids[i], "x").ok()) << i;
  EXPECT_EQ(names_in(pieces(h)).size(), 5u);  // four open, and notes.txt
}

}  // namespace
}  // namespace kavra
