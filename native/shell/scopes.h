// Which addresses the page may reach through the shell's HTTP client and hand
// to the system's URL opener.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace kavra::shell {

enum class HttpTarget {
  Network,  // an http or https address on its scheme's standard port
  Data,     // a data address, answered by the shell itself
};

// An absolute http or https address, parsed once. `text` is the address
// written again from these parts, and is what the request is sent to: the
// check and libcurl read the same address, however the page spelled it.
struct HttpUrl {
  std::string scheme;  // "http" or "https"
  std::string host;    // lower case; an IPv6 address without its brackets
  int port = -1;       // -1 when the address names none
  std::string text;    // without the fragment, which never travels
};

// Parses an http or https address that has a host ("http:/h/x", "http:///h/x"
// and "http:h/x" have none), whose host is a plain name or IP address and
// whose user part holds no character that could end it early. Refused with
// "invalid URL: <url>".
Expected<HttpUrl> parse_http_url(std::string_view url);

struct CheckedUrl {
  HttpTarget target;
  std::string url;  // the re-written address for the network, the data address as given
};

// The HTTP scope: every http and https address on the scheme's standard port
// (any host, path and query); a data address is answered locally; anything
// else is refused with the page-facing text. The first request and every
// redirect go through this one function.
Expected<CheckedUrl> check_http_url(std::string_view url);

// The opener scope: addresses that begin "mailto:", "tel:", "http://" or
// "https://". Nothing when allowed, else "Not allowed to open url <address>".
std::optional<std::string> check_opener_url(std::string_view url);

// The lower-case scheme of an absolute address, or nothing when it has none.
std::optional<std::string> url_scheme(std::string_view url);

// The scheme, host and port of an http or https address ("https://a.example",
// "http://b.example:8080"); nothing for other addresses.
std::optional<std::string> url_origin(std::string_view url);

// `reference` (a Location header) resolved against `base`; nothing when it
// cannot be resolved.
std::optional<std::string> resolve_url(std::string_view base, std::string_view reference);

struct DataUrl {
  std::string content_type;  // as declared, "text/plain;charset=US-ASCII" when none is
  std::string body;
};

// Decodes "data:[<type>][;base64],<data>"; nothing when it is malformed.
std::optional<DataUrl> parse_data_url(std::string_view url);

}  // namespace kavra::shell
