#include "automation_answers.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "result.h"

namespace kavra::shell {

AutomationAnswers AutomationAnswers::from_environment() {
  const char* file = std::getenv("KAVRA_AUTOMATION_DIALOG_ANSWERS");
  return AutomationAnswers(file ? std::filesystem::path(file) : std::filesystem::path());
}

std::optional<std::optional<std::string>> AutomationAnswers::take() {
  if (!armed_ || file_.empty()) return std::nullopt;
  std::lock_guard lock(mutex_);
  std::ifstream in(file_);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  Json answers = Json::parse(text.str(), nullptr, false);
  if (!answers.is_array() || answers.empty()) {
    if (answers.is_discarded()) std::cerr << "kavra: the preset dialog answers are not JSON; none taken\n";
    return std::nullopt;
  }
  Json first = answers.front();
  answers.erase(answers.begin());
  std::ofstream(file_, std::ios::trunc) << answers.dump();
  if (first.is_string()) return std::optional<std::string>(first.get<std::string>());
  return std::optional<std::string>();
}

}  // namespace kavra::shell
