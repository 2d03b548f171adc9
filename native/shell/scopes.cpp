#include "scopes.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "text.h"

namespace kavra::shell {

namespace {

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

UriPtr parse_uri(std::string_view url) {
  const std::string text(url);
  // Encoded: keep the address's own escapes, so nothing is decoded twice.
  return UriPtr(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr));
}

int standard_port(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

constexpr std::string_view kUnreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
constexpr std::string_view kUserinfoChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%!$&'()*+,;=:";

bool all_in(std::string_view text, std::string_view allowed) {
  return std::all_of(text.begin(), text.end(), [&](char c) { return allowed.find(c) != std::string_view::npos; });
}

// A host name or an IPv4 address (letters, digits, "-", ".", "_", "~"), or an
// IPv6 address; nothing a reader could take for a port, a user or a path.
bool valid_host(std::string_view host) {
  if (host.empty()) return false;
  if (host.find(':') != std::string_view::npos) {
    return all_in(host, "0123456789abcdefABCDEF:.") && g_hostname_is_ip_address(std::string(host).c_str());
  }
  return all_in(host, kUnreserved);
}

// Percent-encodes what has no place in a path or query as written, so no
// reader can take it for the end of one ("\" or a quote, say); escapes the
// address already holds are kept as they are.
std::string escape_unsafe(std::string_view part) {
  static constexpr std::string_view kKeep = "!$&'()*+,;=:@/?[]";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < part.size(); ++i) {
    const auto c = static_cast<unsigned char>(part[i]);
    const bool escape_start = c == '%' && i + 2 < part.size() &&
                              std::isxdigit(static_cast<unsigned char>(part[i + 1])) &&
                              std::isxdigit(static_cast<unsigned char>(part[i + 2]));
    if (escape_start || kUnreserved.find(static_cast<char>(c)) != std::string_view::npos ||
        kKeep.find(static_cast<char>(c)) != std::string_view::npos) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> url_scheme(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view scheme = url.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme.front()))) return std::nullopt;
  const bool valid = std::all_of(scheme.begin(), scheme.end(),
                                 [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
  if (!valid) return std::nullopt;
  return lower(scheme);
}

Expected<HttpUrl> parse_http_url(std::string_view url) {
  auto invalid = [&] { return fail("invalid URL: " + std::string(url)); };
  const auto scheme = url_scheme(url);
  if (!scheme || (*scheme != "http" && *scheme != "https")) return invalid();
  // Whatever one reader forgives (a missing slash, a backslash, a space or a
  // stray "@" in the authority) another may read another way: refused.
  if (url.substr(scheme->size(), 3) != "://") return invalid();
  const bool no_controls = std::none_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
  if (!no_controls) return invalid();
  const UriPtr uri = parse_uri(url);
  if (!uri) return invalid();
  const char* host = g_uri_get_host(uri.get());
  if (!host || !valid_host(host)) return invalid();
  const char* userinfo = g_uri_get_userinfo(uri.get());
  if (userinfo && !all_in(userinfo, kUserinfoChars)) return invalid();

  HttpUrl out;
  out.scheme = *scheme;
  out.host = lower(host);
  out.port = g_uri_get_port(uri.get());
  std::string text = out.scheme + "://";
  if (userinfo) text += std::string(userinfo) + "@";
  text += out.host.find(':') == std::string::npos ? out.host : "[" + out.host + "]";
  if (out.port != -1) text += ":" + std::to_string(out.port);
  const std::string path = g_uri_get_path(uri.get());
  text += path.empty() ? "/" : escape_unsafe(path);
  if (const char* query = g_uri_get_query(uri.get())) text += "?" + escape_unsafe(query);
  out.text = std::move(text);
  return out;
}

Expected<CheckedUrl> check_http_url(std::string_view url) {
  const auto scheme = url_scheme(url);
  if (!scheme) return fail("invalid URL: " + std::string(url));
  if (*scheme == "data") return CheckedUrl{HttpTarget::Data, std::string(url)};
  if (*scheme != "http" && *scheme != "https") return fail("scheme " + *scheme + " not supported");
  auto parsed = parse_http_url(url);
  if (!parsed) return fail(parsed.error());
  // A pattern without a port matches only the scheme's standard port.
  const int port = parsed.value().port;
  if (port != -1 && port != standard_port(*scheme)) {
    return fail("url not allowed on the configured scope: " + std::string(url));
  }
  return CheckedUrl{HttpTarget::Network, std::move(parsed).value().text};
}

std::optional<std::string> check_opener_url(std::string_view url) {
  static constexpr std::array<std::string_view, 4> kPrefixes{"mailto:", "tel:", "http://", "https://"};
  for (std::string_view prefix : kPrefixes) {
    if (url.substr(0, prefix.size()) == prefix) return std::nullopt;
  }
  return "Not allowed to open url " + std::string(url);
}

std::optional<std::string> url_origin(std::string_view url) {
  const auto parsed = parse_http_url(url);
  if (!parsed) return std::nullopt;
  const HttpUrl& at = parsed.value();
  std::string origin = at.scheme + "://" + (at.host.find(':') == std::string::npos ? at.host : "[" + at.host + "]");
  if (at.port != -1 && at.port != standard_port(at.scheme)) origin += ":" + std::to_string(at.port);
  return origin;
}

std::optional<std::string> resolve_url(std::string_view base, std::string_view reference) {
  const std::string base_text(base);
  const std::string ref_text(reference);
  gchar* resolved = g_uri_resolve_relative(base_text.c_str(), ref_text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!resolved) return std::nullopt;
  std::string out(resolved);
  g_free(resolved);
  return out;
}

std::optional<DataUrl> parse_data_url(std::string_view url) {
  const auto scheme = url_scheme(url);
  if (!scheme || *scheme != "data") return std::nullopt;
  const std::string_view rest = url.substr(5);
  const auto comma = rest.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view meta = rest.substr(0, comma);
  std::string_view data = rest.substr(comma + 1);
  const auto fragment = data.find('#');
  if (fragment != std::string_view::npos) data = data.substr(0, fragment);

  bool base64 = false;
  constexpr std::string_view kBase64 = ";base64";
  if (meta.size() >= kBase64.size() && lower(meta.substr(meta.size() - kBase64.size())) == kBase64) {
    base64 = true;
    meta.remove_suffix(kBase64.size());
  }
  DataUrl out;
  out.content_type = meta.empty() ? "text/plain;charset=US-ASCII" : percent_decode(meta);
  const std::string decoded = percent_decode(data);
  if (!base64) {
    out.body = decoded;
    return out;
  }
  std::string compact;
  for (char c : decoded) {
    if (!std::isspace(static_cast<unsigned char>(c))) compact.push_back(c);
  }
  const bool alphabet_ok = std::all_of(compact.begin(), compact.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '/' || c == '=';
  });
  if (!alphabet_ok) return std::nullopt;
  gsize length = 0;
  guchar* bytes = g_base64_decode(compact.c_str(), &length);
  out.body.assign(reinterpret_cast<const char*>(bytes), length);
  g_free(bytes);
  return out;
}

}  // namespace kavra::shell
