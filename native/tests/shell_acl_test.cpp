/*
 * Checks which calls and events each window of the shell may use. A call is judged by its full
 * name, the label of the window it comes from and whether the page is local; an event is judged by
 * its name and the sending window. The two sets below state the expected grants and are compared
 * with the table the code itself exposes, so a change to the grants must be made in both places.
 * Refusals are checked down to their wording.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "acl.h"

namespace kavra::shell {
namespace {

using namespace std::string_literals;

// What the page calls; each is granted to the main window, from local pages only.
const std::set<std::string> kPageCalls{
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:webview|create_webview_window",
    "plugin:webview|print",
    "plugin:window|get_all_windows",
    "plugin:window|show",
    "plugin:window|close",
    "plugin:window|available_monitors",
    "plugin:window|current_monitor",
    "plugin:store|load",
    "plugin:store|get",
    "plugin:store|set",
    "plugin:store|save",
    "plugin:http|fetch",
    "plugin:http|fetch_send",
    "plugin:http|fetch_read_body",
    "plugin:http|fetch_cancel",
    "plugin:http|fetch_cancel_body",
    "plugin:opener|open_url",
};

// The customer display lives on the till's events and nothing else.
const std::set<std::string> kCustomerCalls{"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit_to"};

TEST(Capability, GrantsThePageCallsToMainAndOnlyTheEventsToTheCustomerDisplay) {
  std::set<std::string> granted;
  for (const auto& entry : granted_operations()) granted.insert(std::string(entry.name));
  // Comparing whole sets fails in both directions: for a call the page needs that is not granted,
  // and for a grant that is not in the list above.
  EXPECT_EQ(granted, kPageCalls);
  for (const auto& name : kPageCalls) {
    EXPECT_TRUE(check_shell_call(name, "main", true).ok()) << name;
    const auto from_customer = check_shell_call(name, "customer", true);
    // One loop covers both outcomes for the customer window: "plugin:event|listen" must pass,
    // while "plugin:event|emit", granted to main, must be refused.
    EXPECT_EQ(from_customer.ok(), kCustomerCalls.contains(name)) << name;
    if (!from_customer.ok()) {
      EXPECT_EQ(from_customer.error(), "Command " + name + " not allowed by ACL");
    }
  }
}

TEST(Capability, AnswersApplicationCommandsForTheMainWindowsOwnPageOnly) {
  EXPECT_TRUE(may_call_commands("main", true));
  EXPECT_FALSE(may_call_commands("main", false));
  EXPECT_FALSE(may_call_commands("customer", true));
  // An empty label or one in different case counts as an unknown window, so labels are compared
  // exactly.
  EXPECT_FALSE(may_call_commands("", true));
  EXPECT_FALSE(may_call_commands("Main", true));
}

// One call that must be refused: its name, the label of the calling window and whether the page is
// local.
struct Refusal {
  const char* name;
  const char* label;
  bool local;
};

class CapabilityRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(CapabilityRefuses, WithTheAclText) {
  const Refusal& r = GetParam();
  const auto checked = check_shell_call(r.name, r.label, r.local);
  ASSERT_FALSE(checked.ok());
  // The s suffix makes the first piece a std::string; two plain C strings could not be joined with
  // +.
  EXPECT_EQ(checked.error(), "Command "s + r.name + " not allowed by ACL");
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CapabilityRefuses,
    ::testing::Values(
        // Changing a window after it exists, and every dialog of the shell.
        Refusal{"plugin:window|set_size", "main", true}, Refusal{"plugin:window|set_position", "main", true},
        Refusal{"plugin:window|set_fullscreen", "customer", true}, Refusal{"plugin:window|set_focus", "main", true},
        Refusal{"plugin:window|destroy", "main", true}, Refusal{"plugin:webview|set_webview_zoom", "main", true},
        Refusal{"plugin:dialog|open", "main", true}, Refusal{"plugin:dialog|message", "main", true},
        // Names match whole and byte for byte.
        Refusal{"plugin:event|listen ", "main", true}, Refusal{"plugin:Event|listen", "main", true},
        Refusal{"plugin:store", "main", true},
        // Only the two windows, and only pages of the application itself.
        Refusal{"plugin:event|listen", "other", true}, Refusal{"plugin:event|listen", "", true},
        Refusal{"plugin:store|get", "main", false}, Refusal{"plugin:http|fetch", "customer", false}));

TEST(Capability, TheCustomerDisplaySendsOnlyItsOwnEvents) {
  EXPECT_TRUE(may_send_event("customer", "kavra:customer-display-hello"));
  // Near misses are the point here: one name is the allowed one plus a trailing space, another is
  // the same without its "-hello" ending, so neither a prefix match nor trimming would pass.
  for (const char* event : {"kavra://close-requested", "kavra://keychain-prompt", "kavra:customer-display",
                            "kavra:customer-display-hello ", "kavra:anything"}) {
    EXPECT_FALSE(may_send_event("customer", event)) << event;
  }
  EXPECT_EQ(event_not_allowed("kavra://close-requested", "customer"),
            "Event kavra://close-requested not allowed from window customer");
  // The till sends the display its records, and may talk to itself.
  EXPECT_TRUE(may_send_event("main", "kavra:customer-display"));
  EXPECT_TRUE(may_send_event("main", "kavra://close-requested"));
  // An unknown window may not send even the one event that the customer display is allowed.
  EXPECT_FALSE(may_send_event("other", "kavra:customer-display-hello"));
}

TEST(Capability, TellsShellOperationsFromApplicationCommands) {
  EXPECT_TRUE(is_shell_operation("plugin:event|listen"));
  // This only sorts names by the "plugin:" prefix, colon and lower case included. An operation
  // that does not exist still counts as a shell operation; whether it may run is decided
  // separately by check_shell_call.
  EXPECT_TRUE(is_shell_operation("plugin:anything"));
  EXPECT_FALSE(is_shell_operation("app_info"));
  EXPECT_FALSE(is_shell_operation("Plugin:event|listen"));
  EXPECT_FALSE(is_shell_operation("plugin"));
}

}  // namespace
}  // namespace kavra::shell
