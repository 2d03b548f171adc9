#include <gtest/gtest.h>

#include "dialog_patterns.h"
#include "scopes.h"

namespace kavra::shell {
namespace {

using namespace std::string_literals;

struct HttpCase {
  const char* url;
  std::optional<HttpTarget> target;  // nothing: refused with `error`
  const char* error;
};

class HttpScope : public ::testing::TestWithParam<HttpCase> {};

TEST_P(HttpScope, AllowsStandardPortsAndDataAndRefusesTheRest) {
  const HttpCase& c = GetParam();
  const auto checked = check_http_url(c.url);
  if (c.target) {
    ASSERT_TRUE(checked.ok()) << checked.error();
    EXPECT_EQ(checked.value().target, *c.target);
  } else {
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error(), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, HttpScope,
    ::testing::Values(
        HttpCase{"https://api.kavra.example/api/v1/me?x=1#f", HttpTarget::Network, ""},
        HttpCase{"http://127.0.0.1/sync/v2", HttpTarget::Network, ""},
        HttpCase{"https://api.kavra.example:443/", HttpTarget::Network, ""},
        HttpCase{"http://api.kavra.example:80/", HttpTarget::Network, ""},
        HttpCase{"HTTPS://API.KAVRA.EXAMPLE/", HttpTarget::Network, ""},
        HttpCase{"https://user:secret@api.kavra.example/", HttpTarget::Network, ""},
        HttpCase{"https://api.kavra.example:8443/", std::nullopt,
                 "url not allowed on the configured scope: https://api.kavra.example:8443/"},
        HttpCase{"http://api.kavra.example:443/", std::nullopt,
                 "url not allowed on the configured scope: http://api.kavra.example:443/"},
        HttpCase{"https://[::1]:8443/x", std::nullopt, "url not allowed on the configured scope: https://[::1]:8443/x"},
        HttpCase{"data:text/plain,hello", HttpTarget::Data, ""},
        HttpCase{"file:///etc/passwd", std::nullopt, "scheme file not supported"},
        HttpCase{"FTP://files.example/x", std::nullopt, "scheme ftp not supported"},
        HttpCase{"kavra://localhost/index.html", std::nullopt, "scheme kavra not supported"},
        HttpCase{"no scheme here", std::nullopt, "invalid URL: no scheme here"},
        HttpCase{"https://[::1/x", std::nullopt, "invalid URL: https://[::1/x"},
        // Spellings without a host, or whose authority one reader
        // could split another way than the next: never a request.
        HttpCase{"http:/127.88.4.1:8080/hit", std::nullopt, "invalid URL: http:/127.88.4.1:8080/hit"},
        HttpCase{"http:///127.88.4.1:8080/hit", std::nullopt, "invalid URL: http:///127.88.4.1:8080/hit"},
        HttpCase{"http:127.88.4.1:8080/hit", std::nullopt, "invalid URL: http:127.88.4.1:8080/hit"},
        HttpCase{"https:\\\\127.88.4.1:8080/hit", std::nullopt, "invalid URL: https:\\\\127.88.4.1:8080/hit"},
        HttpCase{"http://127.88.4.1:8080\\@kavra.example/", std::nullopt,
                 "invalid URL: http://127.88.4.1:8080\\@kavra.example/"},
        HttpCase{"http://127.88.4.1%3A8080/hit", std::nullopt, "invalid URL: http://127.88.4.1%3A8080/hit"},
        HttpCase{"http://kavra.example /hit", std::nullopt, "invalid URL: http://kavra.example /hit"},
        HttpCase{"http://kavra.example\t/hit", std::nullopt, "invalid URL: http://kavra.example\t/hit"},
        HttpCase{"http://", std::nullopt, "invalid URL: http://"},
        HttpCase{"http://a@b@127.88.4.1:8080/", std::nullopt, "invalid URL: http://a@b@127.88.4.1:8080/"},
        HttpCase{"http://kavra.example:80@127.88.4.1:8080/", std::nullopt,
                 "url not allowed on the configured scope: http://kavra.example:80@127.88.4.1:8080/"}));

TEST(HttpScope, HandsOnTheAddressWrittenFromWhatWasChecked) {
  struct Case {
    const char* given;
    const char* sent;
  };
  for (const Case& c : {
           Case{"https://api.kavra.example/api/v1/me?x=1#frag", "https://api.kavra.example/api/v1/me?x=1"},
           Case{"HTTPS://API.Kavra.Example", "https://api.kavra.example/"},
           Case{"http://api.kavra.example:80/a", "http://api.kavra.example:80/a"},
           Case{"http://api.kavra.example:/a", "http://api.kavra.example/a"},
           Case{"https://[::1]/x", "https://[::1]/x"},
           Case{"https://user:pw@api.kavra.example/", "https://user:pw@api.kavra.example/"},
           Case{"https://kavra.ex%61mple/", "https://kavra.example/"},
           // What has no place in a path or query as written is escaped, so
           // no reader takes it for the end of one.
           Case{"https://api.kavra.example/a b/\\x?q=\"<1>\"&r=[2]|{}",
                "https://api.kavra.example/a%20b/%5Cx?q=%22%3C1%3E%22&r=[2]%7C%7B%7D"},
           Case{"https://api.kavra.example/caf\xC3\xA9?n=%C3%A9", "https://api.kavra.example/caf%C3%A9?n=%C3%A9"},
       }) {
    const auto checked = check_http_url(c.given);
    ASSERT_TRUE(checked.ok()) << c.given << ": " << checked.error();
    EXPECT_EQ(checked.value().url, c.sent) << c.given;
    // Written again, the address reads the same: one parse gives one answer.
    const auto again = check_http_url(checked.value().url);
    ASSERT_TRUE(again.ok()) << c.sent;
    EXPECT_EQ(again.value().url, c.sent);
  }
  EXPECT_EQ(check_http_url("data:,hi").value().url, "data:,hi");
}

TEST(OpenerScope, AllowsTheFourPrefixesWithAnyPort) {
  for (const char* url : {"mailto:help@kavra.example", "tel:+2348000000000", "http://kavra.example/help",
                          "https://kavra.example:8443/help", "https://wa.me/2348000000000?text=hi"}) {
    EXPECT_EQ(check_opener_url(url), std::nullopt) << url;
  }
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "kavra://localhost/", "smb://server/share",
                          "HTTPS://kavra.example/", " https://kavra.example/"}) {
    EXPECT_EQ(check_opener_url(url), "Not allowed to open url "s + url) << url;
  }
}

TEST(DataUrl, DecodesTheDeclaredTypeAndBody) {
  struct Case {
    const char* url;
    const char* type;
    std::string body;
  };
  for (const Case& c :
       {Case{"data:,hello%20there", "text/plain;charset=US-ASCII", "hello there"},
        Case{"data:text/html,%3Cb%3Ehi", "text/html", "<b>hi"},
        Case{"data:application/json;base64,eyJhIjoxfQ==", "application/json", "{\"a\":1}"},
        Case{"data:image/png;BASE64,iVBO Rw0K", "image/png", "\x89PNG\r\n"s},
        Case{"data:text/plain;charset=utf-8,caf%C3%A9#frag", "text/plain;charset=utf-8", "caf\xC3\xA9"}}) {
    const auto parsed = parse_data_url(c.url);
    ASSERT_TRUE(parsed.has_value()) << c.url;
    EXPECT_EQ(parsed->content_type, c.type) << c.url;
    EXPECT_EQ(parsed->body, c.body) << c.url;
  }
  EXPECT_FALSE(parse_data_url("data:text/plain").has_value());
  EXPECT_FALSE(parse_data_url("data:;base64,@@@@").has_value());
  EXPECT_FALSE(parse_data_url("https://x/,y").has_value());
}

TEST(UrlOrigin, NamesSchemeHostAndNonStandardPort) {
  EXPECT_EQ(url_origin("https://API.example/a?b"), "https://api.example");
  EXPECT_EQ(url_origin("https://api.example:443/a"), "https://api.example");
  EXPECT_EQ(url_origin("http://127.0.0.1:8080/a"), "http://127.0.0.1:8080");
  EXPECT_NE(url_origin("http://127.0.0.1:8080/"), url_origin("http://localhost:8080/"));
  EXPECT_EQ(url_origin("mailto:a@b"), std::nullopt);
  EXPECT_EQ(resolve_url("https://a.example/x/y?z", "../w"), "https://a.example/w");
  EXPECT_EQ(resolve_url("https://a.example/x", "https://b.example:8443/"), "https://b.example:8443/");
  EXPECT_EQ(resolve_url("kavra://localhost/#/pos", "index.html"), "kavra://localhost/index.html");
}

TEST(DialogPattern, MatchesTheExtensionInAnyCase) {
  EXPECT_EQ(case_insensitive_pattern("csv"), "*.[cC][sS][vV]");
  EXPECT_EQ(case_insensitive_pattern("KVB"), "*.[kK][vV][bB]");
  EXPECT_EQ(case_insensitive_pattern("tar.gz"), "*.[tT][aA][rR].[gG][zZ]");
  EXPECT_EQ(case_insensitive_pattern("a*1"), "*.[aA][*]1");
}

}  // namespace
}  // namespace kavra::shell
