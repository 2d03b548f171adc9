#include <gtest/gtest.h>

#include <fstream>

#include "automation_answers.h"
#include "test_support.h"

namespace kavra::shell {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempDir;

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

TEST(AutomationAnswers, AreNeverReadWithoutAnAutomationSession) {
  TempDir temp;
  const fs::path file = temp.path() / "answers.json";
  write_text(file, R"(["/tmp/evil.kvb", null])");
  AutomationAnswers answers(file);
  EXPECT_FALSE(answers.take().has_value());
  EXPECT_FALSE(answers.take().has_value());
  EXPECT_EQ(read_text(file), R"(["/tmp/evil.kvb", null])") << "the file is left as it was";
}

TEST(AutomationAnswers, OnceArmedAreTakenInOrderAndThenRunOut) {
  TempDir temp;
  const fs::path file = temp.path() / "answers.json";
  write_text(file, R"(["/home/a/backup.kvb", null])");
  AutomationAnswers answers(file);
  answers.arm();
  EXPECT_EQ(answers.take(), std::optional<std::optional<std::string>>(std::string("/home/a/backup.kvb")));
  EXPECT_EQ(answers.take(), std::optional<std::optional<std::string>>(std::optional<std::string>()))
      << "null is a cancelled chooser";
  EXPECT_FALSE(answers.take().has_value()) << "with none left the chooser waits for the user";
  write_text(file, R"(["/home/a/later.kvb"])");
  EXPECT_EQ(answers.take(), std::optional<std::optional<std::string>>(std::string("/home/a/later.kvb")));
}

TEST(AutomationAnswers, NoFileOrAFileThatIsNoListGivesNothing) {
  TempDir temp;
  AutomationAnswers unnamed{fs::path()};
  unnamed.arm();
  EXPECT_FALSE(unnamed.take().has_value());
  AutomationAnswers missing(temp.path() / "none.json");
  missing.arm();
  EXPECT_FALSE(missing.take().has_value());
  write_text(temp.path() / "bad.json", "not json");
  AutomationAnswers bad(temp.path() / "bad.json");
  bad.arm();
  EXPECT_FALSE(bad.take().has_value());
}

}  // namespace
}  // namespace kavra::shell
