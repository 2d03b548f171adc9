#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge_protocol.h"

namespace kavra::shell {
namespace {

const std::string kKey = "4f1c2a9e0b7d6c5e4f1c2a9e0b7d6c5e4f1c2a9e0b7d6c5e4f1c2a9e0b7d6c5e";

TEST(BridgeCall, IsReadOnlyWithThePagesKey) {
  const auto call = parse_bridge_call(R"({"key":")" + kKey + R"(","cmd":"db_open","args":{"path":"a.db"}})", kKey);
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->cmd, "db_open");
  EXPECT_EQ(call->args, Json({{"path", "a.db"}}));

  const std::string other_key(kKey.size(), '0');
  for (const std::string& text : std::vector<std::string>{
           R"({"key":")" + other_key + R"(","cmd":"app_info","args":{}})",       // wrong key
           R"({"key":")" + kKey.substr(1) + R"(","cmd":"app_info","args":{}})",  // a prefix of it
           R"({"cmd":"app_info","args":{}})",                                    // no key
           R"({"key":null,"cmd":"app_info"})",
           R"({"key":7,"cmd":"app_info"})",
           R"({"key":")" + kKey + R"(","args":{}})",  // no command
           R"({"key":")" + kKey + R"(","cmd":5})",
           R"(["app_info"])",
           "not json at all",
           "",
       }) {
    EXPECT_FALSE(parse_bridge_call(text, kKey).has_value()) << text;
  }
  // A page without a key never gets anything through.
  EXPECT_FALSE(parse_bridge_call(R"({"key":"","cmd":"app_info"})", "").has_value());
}

TEST(BridgeCall, MissingOrNullArgumentsAreAnEmptyObject) {
  for (const std::string& text :
       std::vector<std::string>{R"({"key":")" + kKey + R"(","cmd":"db_close"})",
                                R"({"key":")" + kKey + R"(","cmd":"db_close","args":null})"}) {
    const auto call = parse_bridge_call(text, kKey);
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->args, Json::object());
  }
}

TEST(BridgeCall, DeeperThanARequestMayNestIsMarkedAndNeverBuilt) {
  const auto message = [](const std::string& args) {
    return R"({"key":")" + kKey + R"(","cmd":"plugin:event|emit","args":)" + args + "}";
  };
  // The same boundary as kavra-host's: the message, its arguments, then 63 levels.
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const auto at_limit = parse_bridge_call(message(R"({"event":"x","payload":)" + nested(63) + "}"), kKey);
  ASSERT_TRUE(at_limit.has_value());
  EXPECT_FALSE(at_limit->too_deep);
  std::string objects;
  for (int i = 0; i < 50'000; ++i) objects += R"({"a":)";
  objects += "1" + std::string(50'000, '}');
  for (const std::string& args :
       {R"({"event":"x","payload":)" + nested(64) + "}", R"({"event":"x","payload":)" + nested(100'000) + "}",
        R"({"event":"x","payload":)" + objects + "}"}) {
    const auto call = parse_bridge_call(message(args), kKey);
    ASSERT_TRUE(call.has_value());
    EXPECT_TRUE(call->too_deep);
    EXPECT_EQ(call->cmd, "plugin:event|emit");
    EXPECT_EQ(call->args, Json::object());  // nothing of it is kept to run
  }
  // Without the page's key it is dropped like any other message.
  const std::string other_key(kKey.size(), '0');
  EXPECT_FALSE(parse_bridge_call(R"({"key":")" + other_key + R"(","cmd":"x","args":)" + nested(100'000) + "}", kKey)
                   .has_value());
}

TEST(BridgeCall, DroppedLineHoldsNeitherTheMessageNorAKey) {
  const std::string line = dropped_message_line("main");
  EXPECT_EQ(line, "kavra: dropped a bridge message from window \"main\": it did not carry the page's key");
  EXPECT_EQ(line.find(kKey.substr(0, 8)), std::string::npos);
}

TEST(BridgeReply, IsJsonTextThatKeepsTheValuesKeyOrder) {
  Json info = Json::object();
  info["version"] = "0.1.0";
  info["buildDate"] = "2026-11-25";
  info["platform"] = "linux";
  info["dataDir"] = "/home/a/.local/share/com.kavra.desktop/kavra";
  EXPECT_EQ(encode_reply(info), R"({"ok":true,"value":{"version":"0.1.0","buildDate":"2026-11-25","platform":"linux",)"
                                R"("dataDir":"/home/a/.local/share/com.kavra.desktop/kavra"}})");
  EXPECT_EQ(encode_reply(Json(nullptr)), R"({"ok":true,"value":null})");
  EXPECT_EQ(encode_reply(fail("Command nope not found")), R"({"ok":false,"error":"Command nope not found"})");
  // Bytes that are not UTF-8 cannot break the reply.
  EXPECT_EQ(encode_reply(fail(std::string("bad \xFF byte"))), "{\"ok\":false,\"error\":\"bad \xEF\xBF\xBD byte\"}");
}

TEST(PageKey, IsSixtyFourFreshHexDigits) {
  const std::string a = new_page_key();
  const std::string b = new_page_key();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

TEST(Events, NamesAndScripts) {
  for (const char* name : {"kavra://close-requested", "kavra:customer-display", "a_b/c-d:e1"}) {
    EXPECT_TRUE(valid_event_name(name)) << name;
  }
  for (const char* name : {"", "with space", "quote\"", "semi;colon", "new\nline", "caf\xC3\xA9"}) {
    EXPECT_FALSE(valid_event_name(name)) << name;
  }
  EXPECT_EQ(event_script("kavra://close-requested", nullptr),
            R"(window.__kavraEmit && window.__kavraEmit("kavra://close-requested", null);)");
  // A payload is a JSON literal, so text in it cannot end the call early.
  EXPECT_EQ(event_script("kavra:customer-display", Json{{"note", "\");alert(1);//"}}),
            R"(window.__kavraEmit && window.__kavraEmit("kavra:customer-display", {"note":"\");alert(1);//"});)");
}

TEST(UserScript, CarriesTheKeyAndLabelAsLiterals) {
  const std::string script = page_user_script(kKey, "cust\"omer");
  EXPECT_NE(script.find("key: \"" + kKey + "\", label: \"cust\\\"omer\""), std::string::npos);
  EXPECT_NE(script.find("Object.freeze"), std::string::npos);
  EXPECT_NE(script.find("plugin:webview|print"), std::string::npos);
  EXPECT_NE(script.find("plugin:opener|open_url"), std::string::npos);
}

}  // namespace
}  // namespace kavra::shell
