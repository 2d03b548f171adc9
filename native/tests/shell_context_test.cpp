#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "context.h"

namespace kavra::shell {
namespace {

TEST(AppConfig, DescribesTheMainWindow) {
  const AppConfig release = app_config(false);
  EXPECT_EQ(release.product_name, "Kavra Desktop");
  EXPECT_EQ(release.version, "0.1.0");
  EXPECT_EQ(release.identifier, "com.kavra.desktop");
  const WindowConfig& main = release.main_window;
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.title, "Kavra Desktop");
  EXPECT_EQ(main.url, "kavra://localhost/");
  EXPECT_EQ(main.width, 1280);
  EXPECT_EQ(main.height, 800);
  EXPECT_EQ(main.min_width, 1024);
  EXPECT_EQ(main.min_height, 560);
  EXPECT_TRUE(main.centered);
  EXPECT_EQ(release.dev_origin, "");
  EXPECT_EQ(app_config(true).main_window.url, "http://localhost:1420/");
}

TEST(AppConfig, OnlyTheApplicationsOwnPagesAreLocal) {
  const AppConfig release = app_config(false);
  const AppConfig dev = app_config(true);
  for (const char* uri :
       {"kavra://localhost/", "kavra://localhost", "kavra://localhost/#/pos", "kavra://localhost/index.html?x=1"}) {
    EXPECT_TRUE(is_app_uri(release, uri)) << uri;
    EXPECT_TRUE(is_app_uri(dev, uri)) << uri;
  }
  for (const char* uri : {"kavra://localhost.evil.example/", "kavra://localhostx/", "kavra://other/",
                          "https://localhost/", "http://localhost:1420/", "about:blank", ""}) {
    EXPECT_FALSE(is_app_uri(release, uri)) << uri;
  }
  // The development server counts only in a development build.
  EXPECT_TRUE(is_app_uri(dev, "http://localhost:1420/#/pos"));
  EXPECT_FALSE(is_app_uri(dev, "http://localhost:14200/"));
}

TEST(WindowFit, TheFirstAndSmallestSizeStayWithinTheWorkArea) {
  struct Case {
    WindowSize area;
    WindowFit fit;
  };
  const WindowSize wanted{1280, 800};
  const WindowSize smallest{1024, 560};
  for (const Case& c : {
           Case{{1600, 1000}, {{1280, 800}, {1024, 560}}},  // room enough: as configured
           Case{{1024, 768}, {{1024, 768}, {1024, 560}}},   // a small screen
           Case{{1024, 740}, {{1024, 740}, {1024, 560}}},   // less a panel
           Case{{960, 540}, {{960, 540}, {960, 540}}},      // 1920 x 1080 at scale 2
           Case{{0, 0}, {{1280, 800}, {1024, 560}}},        // no work area known
       }) {
    EXPECT_EQ(fit_to_work_area(wanted, smallest, c.area), c.fit) << c.area.width << "x" << c.area.height;
  }
}

TEST(BuildContext, NeedsAnIndexPage) {
  const auto empty = build_context(AssetTable(), false);
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), "the embedded page files hold no readable index.html");
}

TEST(StartupThread, RunsTheWorkOnANamedThreadWithAnEightMebibyteStack) {
  std::size_t stack = 0;
  std::string name;
  bool other_thread = false;
  const pthread_t caller = pthread_self();
  const bool ran = run_on_thread_with_stack(
      [&] {
        other_thread = !pthread_equal(caller, pthread_self());
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        char buffer[32] = {0};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
      },
      kStartupStackSize, "create-context");
  EXPECT_TRUE(ran);
  EXPECT_TRUE(other_thread);
  EXPECT_GE(stack, std::size_t{8} * 1024 * 1024);
  EXPECT_EQ(name, "create-context");
}

TEST(StartupThread, ReportsAThreadThatCannotBeCreated) {
  bool ran_work = false;
  // A stack smaller than the system minimum is refused before any thread starts.
  EXPECT_FALSE(run_on_thread_with_stack([&] { ran_work = true; }, 1, "create-context"));
  EXPECT_FALSE(ran_work);
}

}  // namespace
}  // namespace kavra::shell
