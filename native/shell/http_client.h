// The HTTP client the page's cloud requests go through: the request is made by
// the shell with libcurl (TLS verified, redirects followed by hand so every hop
// is checked against the HTTP scope again), and the page reads the status and
// headers, then the body in pieces, or cancels.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.h"

namespace kavra::shell {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequestSpec {
  std::string method = "GET";
  std::string url;
  HeaderList headers;
  std::optional<std::string> body;
  std::optional<long> connect_timeout_ms;
  int max_redirects = 20;  // 0: a redirect is handed to the page as it is
};

// Reads the page's request: {method, url, headers: [[name, value], ...],
// data: base64 text or null, connectTimeout (ms), maxRedirections}.
// Methods and header names must be HTTP tokens, and header values may not hold
// line breaks, so nothing the page sends can add lines to the request.
Expected<HttpRequestSpec> parse_request_spec(const Json& config);

struct HttpResponseHead {
  int status = 0;
  std::string status_text;
  HeaderList headers;
  std::string url;  // after redirects
};

struct BodyChunk {
  std::string bytes;
  bool done = false;  // no bytes will follow
};

// The address as the request is to be sent to it (re-written from its parsed
// form), or the refusal text for an address outside the scope.
using ScopeCheck = std::function<Expected<std::string>(std::string_view url)>;
// Runs a function on the thread that owns the exchange (the main thread).
using Post = std::function<void(std::function<void()>)>;

inline constexpr std::size_t kMaxBufferedBody = 1 << 20;

// How many transfers run at once; later ones wait for a free thread.
inline constexpr std::size_t kMaxTransfers = 8;
// How many transfers wait for a thread now (tests).
std::size_t queued_transfers();

// One request and its response. Created, driven and destroyed on the owner
// thread; the transfer runs on a thread of the transfer pool and reports
// through `post`.
class HttpExchange : public std::enable_shared_from_this<HttpExchange> {
 public:
  static std::shared_ptr<HttpExchange> create(HttpRequestSpec spec, ScopeCheck scope, Post post);
  // A response made by the shell itself (a data address).
  static std::shared_ptr<HttpExchange> local(HttpResponseHead head, std::string body, Post post);
  ~HttpExchange();
  HttpExchange(const HttpExchange&) = delete;
  HttpExchange& operator=(const HttpExchange&) = delete;

  // Starts the transfer; `on_head` gets the final response's status and
  // headers, or the error text. Only the first call starts anything.
  void send(std::function<void(Expected<HttpResponseHead>)> on_head);
  // The bytes that arrived since the last read (waiting for some when none
  // have), with done set once the body is complete.
  void read(std::function<void(Expected<BodyChunk>)> on_chunk);
  // Stops the transfer. Waiting callbacks get "Request cancelled"; with
  // `body_only` a waiting read ends the body instead.
  void cancel(bool body_only = false);

  // For tests: blocks until the transfer thread has finished with everything.
  void wait_transfer_end();

  struct Shared;

 private:
  struct Token {
    explicit Token() = default;
  };

 public:
  HttpExchange(Token, std::shared_ptr<Shared> shared, Post post);

 private:
  void pump();

  std::shared_ptr<Shared> shared_;
  Post post_;
  HttpRequestSpec spec_;
  ScopeCheck scope_;
  bool started_ = false;
  std::function<void(Expected<HttpResponseHead>)> on_head_;
  std::function<void(Expected<BodyChunk>)> on_chunk_;
};

}  // namespace kavra::shell
