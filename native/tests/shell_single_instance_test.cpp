#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <future>

#include "single_instance.h"
#include "test_support.h"

namespace kavra::shell {
namespace {

using namespace std::chrono_literals;

// Runs a later start on its own thread while this thread turns the main
// context, where the first process answers.
StartRole second_start(const std::filesystem::path& data, const std::filesystem::path& runtime,
                       std::chrono::milliseconds patience = 10s) {
  auto later = std::async(std::launch::async, [&] { return claim_data_folder(data, runtime, patience).role; });
  while (later.wait_for(0ms) != std::future_status::ready) g_main_context_iteration(nullptr, FALSE);
  return later.get();
}

TEST(SingleInstance, ASecondStartOnTheFolderAsksTheFirstToPresentItself) {
  testing::TempDir temp;
  const auto data = temp.path() / "data" / "com.kavra.desktop";
  auto first = claim_data_folder(data, temp.path());
  ASSERT_EQ(first.role, StartRole::First);
  int presented = 0;
  first.server->on_present([&] { ++presented; });

  EXPECT_EQ(second_start(data, temp.path()), StartRole::Presented);
  EXPECT_EQ(second_start(data, temp.path()), StartRole::Presented);
  EXPECT_EQ(presented, 2);

  // Another data folder is another application.
  auto other = claim_data_folder(temp.path() / "other", temp.path());
  EXPECT_EQ(other.role, StartRole::First);
  EXPECT_NE(instance_socket_path(data, temp.path()), instance_socket_path(temp.path() / "other", temp.path()));

  // Once the first has ended, the next start is the first again.
  first.server.reset();
  EXPECT_EQ(claim_data_folder(data, temp.path()).role, StartRole::First);
}

// A killed process leaves its lock file and its socket file behind; the
// kernel has let go of the lock, and nothing answers on the socket.
TEST(SingleInstance, WhatAKilledProcessLeftBehindDoesNotBlockTheNextStart) {
  testing::TempDir temp;
  const auto data = temp.path() / "data";
  std::filesystem::create_directories(data);
  { FILE* lock = std::fopen((data / "instance.lock").c_str(), "w"); std::fclose(lock); }
  const auto socket_path = instance_socket_path(data, temp.path());
  const int dead = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  close(dead);
  ASSERT_TRUE(std::filesystem::exists(socket_path));

  auto first = claim_data_folder(data, temp.path(), 0ms);
  ASSERT_EQ(first.role, StartRole::First);
  int presented = 0;
  first.server->on_present([&] { ++presented; });
  EXPECT_EQ(second_start(data, temp.path()), StartRole::Presented);
  EXPECT_EQ(presented, 1);
}

TEST(SingleInstance, AHolderThatNeverAnswersEndsTheWaitWithoutAnAnswer) {
  testing::TempDir temp;
  const auto data = temp.path() / "data";
  auto first = claim_data_folder(data, temp.path());
  ASSERT_EQ(first.role, StartRole::First);
  std::filesystem::remove(instance_socket_path(data, temp.path()));  // nobody to ask
  EXPECT_EQ(claim_data_folder(data, temp.path(), 300ms).role, StartRole::Unanswered);
}

}  // namespace
}  // namespace kavra::shell
