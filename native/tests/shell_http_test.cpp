#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "http_client.h"
#include "scopes.h"

namespace kavra::shell {
namespace {

using namespace std::chrono_literals;

struct Request {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// A loopback HTTP/1.1 server that answers each connection with what the
// handler returns and closes it.
class TestServer {
 public:
  using Handler = std::function<std::string(const Request&)>;

  explicit TestServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~TestServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }

  int port() const { return port_; }
  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(port_) + path;
  }
  std::vector<Request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd fd{listener_, POLLIN, 0};
      if (::poll(&fd, 1, 50) <= 0) continue;
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      Request request = read_request(client);
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      const std::string response = handler_(request);
      for (std::size_t sent = 0; sent < response.size();) {
        const ssize_t n = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(client);
    }
  }

  static Request read_request(int client) {
    std::string data;
    char buffer[4096];
    while (data.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return {};
      data.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t end = data.find("\r\n\r\n");
    Request request;
    std::size_t line_end = data.find("\r\n");
    const std::string first = data.substr(0, line_end);
    request.method = first.substr(0, first.find(' '));
    request.path = first.substr(first.find(' ') + 1, first.rfind(' ') - first.find(' ') - 1);
    for (std::size_t at = line_end + 2; at < end;) {
      const std::size_t next = data.find("\r\n", at);
      const std::string line = data.substr(at, next - at);
      std::string name = line.substr(0, line.find(':'));
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      std::string value = line.substr(line.find(':') + 1);
      value.erase(0, value.find_first_not_of(' '));
      request.headers[name] = value;
      at = next + 2;
    }
    request.body = data.substr(end + 4);
    const auto length = request.headers.find("content-length");
    const std::size_t want = length == request.headers.end() ? 0 : std::stoul(length->second);
    while (request.body.size() < want) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.body.append(buffer, static_cast<std::size_t>(n));
    }
    return request;
  }

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Request> requests_;
};

std::string response(int status, const std::string& reason, const std::string& body,
                     const std::string& extra_headers = "") {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extra_headers + "\r\n" + body;
}

// The owner thread's loop: the exchange reports here, as it would to the main thread.
class OwnerLoop {
 public:
  OwnerLoop() : context_(g_main_context_new()) {}
  ~OwnerLoop() {
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_unref(context_);
  }
  Post post() {
    GMainContext* context = context_;
    return [context](std::function<void()> work) {
      auto owned = std::make_unique<std::function<void()>>(std::move(work));
      g_main_context_invoke_full(
          context, G_PRIORITY_DEFAULT,
          +[](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
          },
          owned.release(),
          +[](gpointer data) {
            std::unique_ptr<std::function<void()>> gone(static_cast<std::function<void()>*>(data));
          });
    };
  }
  template <class Done>
  void run_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "timed out";
      g_main_context_iteration(context_, FALSE);
      std::this_thread::sleep_for(1ms);
    }
  }

 private:
  GMainContext* context_;
};

// The application's scope, except that the test server's port counts as standard.
ScopeCheck scope_with_port(int port) {
  return [port](std::string_view url) -> Expected<std::string> {
    auto parsed = parse_http_url(url);
    if (parsed && parsed.value().port == port &&
        (parsed.value().host == "127.0.0.1" || parsed.value().host == "localhost")) {
      return parsed.value().text;
    }
    auto checked = check_http_url(url);
    if (!checked) return fail(checked.error());
    return checked.value().url;
  };
}

struct Exchange {
  std::optional<Expected<HttpResponseHead>> head;
  std::string body;
  std::optional<std::string> error;
  bool done = false;
};

// Sends the request and reads the whole body, one piece at a time.
Exchange fetch(OwnerLoop& loop, HttpRequestSpec spec, ScopeCheck scope) {
  Exchange out;
  auto exchange = HttpExchange::create(std::move(spec), std::move(scope), loop.post());
  exchange->send([&](Expected<HttpResponseHead> head) { out.head = std::move(head); });
  loop.run_until([&] { return out.head.has_value(); });
  if (out.head->ok()) {
    bool waiting = false;
    while (!out.done && !out.error) {
      if (!waiting) {
        waiting = true;
        exchange->read([&](Expected<BodyChunk> chunk) {
          waiting = false;
          if (!chunk) {
            out.error = chunk.error();
            return;
          }
          out.body += chunk.value().bytes;
          out.done = chunk.value().done;
        });
      }
      g_main_context_iteration(nullptr, FALSE);
      loop.run_until([&] { return !waiting; });
    }
  }
  exchange->wait_transfer_end();
  return out;
}

HttpRequestSpec get(const std::string& url) {
  HttpRequestSpec spec;
  spec.url = url;
  return spec;
}

TEST(HttpExchange, ReadsStatusHeadersAndBody) {
  TestServer server([](const Request&) { return response(201, "Created Here", "hello world", "X-Test: yes\r\n"); });
  OwnerLoop loop;
  const Exchange got = fetch(loop, get(server.url("/hello?x=1")), scope_with_port(server.port()));
  ASSERT_TRUE(got.head->ok()) << got.head->error();
  const HttpResponseHead& head = got.head->value();
  EXPECT_EQ(head.status, 201);
  EXPECT_EQ(head.status_text, "Created Here");
  EXPECT_EQ(head.url, server.url("/hello?x=1"));
  EXPECT_NE(std::find(head.headers.begin(), head.headers.end(), std::pair<std::string, std::string>{"X-Test", "yes"}),
            head.headers.end());
  EXPECT_EQ(got.body, "hello world");
  EXPECT_EQ(server.requests().at(0).path, "/hello?x=1");
}

TEST(HttpExchange, StreamsABodyLargerThanItsBuffer) {
  std::string big(3 * kMaxBufferedBody + 123, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  TestServer server([&](const Request&) { return response(200, "OK", big); });
  OwnerLoop loop;
  const Exchange got = fetch(loop, get(server.url("/big")), scope_with_port(server.port()));
  ASSERT_TRUE(got.head->ok());
  EXPECT_TRUE(got.done);
  EXPECT_TRUE(got.body == big);
}

TEST(HttpExchange, SendsTheMethodHeadersAndBodyAsGiven) {
  TestServer server([](const Request&) { return response(200, "OK", ""); });
  OwnerLoop loop;
  auto spec = parse_request_spec(
      Json{{"method", "patch"},
           {"url", server.url("/orders/1")},
           {"headers", Json::array({Json::array({"Authorization", "Bearer abc"}), Json::array({"X-Empty", ""})})},
           {"data", "eyJzdGF0dXMiOiJkb25lIn0="}});
  ASSERT_TRUE(spec.ok()) << spec.error();
  const Exchange got = fetch(loop, spec.value(), scope_with_port(server.port()));
  ASSERT_TRUE(got.head->ok());
  const Request sent = server.requests().at(0);
  EXPECT_EQ(sent.method, "PATCH");
  EXPECT_EQ(sent.body, "{\"status\":\"done\"}");
  EXPECT_EQ(sent.headers.at("authorization"), "Bearer abc");
  EXPECT_EQ(sent.headers.at("x-empty"), "");
  EXPECT_EQ(sent.headers.count("content-type"), 0u);  // not labelled as a form
  EXPECT_EQ(sent.headers.count("expect"), 0u);
}

TEST(HttpExchange, FollowsRedirectsTheWayBrowsersDo) {
  TestServer* self = nullptr;
  TestServer server([&](const Request& r) {
    if (r.path == "/start") return response(303, "See Other", "", "Location: /middle\r\n");
    if (r.path == "/middle") {
      return response(302, "Found", "", "Location: " + self->url("/end", "localhost") + "\r\n");
    }
    return response(200, "OK", "arrived via " + r.method);
  });
  self = &server;
  OwnerLoop loop;
  HttpRequestSpec spec = get(server.url("/start"));
  spec.method = "POST";
  spec.body = "form";
  spec.headers = {{"Authorization", "Bearer secret"}, {"Content-Type", "text/plain"}};
  const Exchange got = fetch(loop, spec, scope_with_port(server.port()));
  ASSERT_TRUE(got.head->ok()) << got.head->error();
  EXPECT_EQ(got.head->value().url, server.url("/end", "localhost"));
  EXPECT_EQ(got.body, "arrived via GET");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].method, "GET");  // 303 turns a POST into a GET without its body
  EXPECT_EQ(requests[1].body, "");
  EXPECT_EQ(requests[1].headers.count("content-type"), 0u);
  EXPECT_EQ(requests[1].headers.at("authorization"), "Bearer secret");  // same origin
  EXPECT_EQ(requests[2].headers.count("authorization"), 0u);            // another origin: never
}

TEST(HttpExchange, ChecksEveryRedirectAgainstTheScope) {
  TestServer server([](const Request&) {
    return response(307, "Temporary Redirect", "", "Location: https://api.kavra.example:8443/x\r\n");
  });
  OwnerLoop loop;
  const Exchange got = fetch(loop, get(server.url("/")), scope_with_port(server.port()));
  ASSERT_FALSE(got.head->ok());
  EXPECT_EQ(got.head->error(), "url not allowed on the configured scope: https://api.kavra.example:8443/x");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpExchange, HandsARedirectOverWhenToldNotToFollow) {
  TestServer server([](const Request&) { return response(302, "Found", "moved", "Location: /elsewhere\r\n"); });
  OwnerLoop loop;
  HttpRequestSpec spec = get(server.url("/"));
  spec.max_redirects = 0;
  const Exchange got = fetch(loop, spec, scope_with_port(server.port()));
  ASSERT_TRUE(got.head->ok());
  EXPECT_EQ(got.head->value().status, 302);
  EXPECT_EQ(got.body, "moved");
}

TEST(HttpExchange, ReportsAConnectionThatFails) {
  OwnerLoop loop;
  const Exchange got = fetch(loop, get("http://127.0.0.1:1/"),
                             [](std::string_view url) -> Expected<std::string> { return std::string(url); });
  ASSERT_FALSE(got.head->ok());
  EXPECT_EQ(got.head->error().rfind("error sending request for url (http://127.0.0.1:1/): ", 0), 0u)
      << got.head->error();
}

TEST(HttpExchange, CancelAnswersTheWaitingCallOnce) {
  std::mutex mutex;
  std::condition_variable release;
  bool released = false;
  TestServer server([&](const Request&) {
    std::unique_lock lock(mutex);
    release.wait_for(lock, 10s, [&] { return released; });
    return response(200, "OK", "late");
  });
  OwnerLoop loop;
  auto exchange = HttpExchange::create(get(server.url("/slow")), scope_with_port(server.port()), loop.post());
  int answers = 0;
  std::optional<Expected<HttpResponseHead>> head;
  exchange->send([&](Expected<HttpResponseHead> h) {
    ++answers;
    head = std::move(h);
  });
  loop.run_until([&] { return !server.requests().empty(); });
  exchange->cancel();
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(head->error(), "Request cancelled");
  std::optional<Expected<BodyChunk>> chunk;
  exchange->read([&](Expected<BodyChunk> c) { chunk = std::move(c); });
  ASSERT_TRUE(chunk.has_value());
  EXPECT_TRUE(chunk->ok() && chunk->value().done);
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  release.notify_all();
  exchange->wait_transfer_end();
  for (int i = 0; i < 20; ++i) loop.run_until([] { return true; });
  EXPECT_EQ(answers, 1);
}

TEST(HttpExchange, LocalResponseForADataAddress) {
  OwnerLoop loop;
  auto exchange = HttpExchange::local({200, "OK", {{"content-type", "text/plain"}}, "data:,hi"}, "hi", loop.post());
  std::optional<Expected<HttpResponseHead>> head;
  std::optional<Expected<BodyChunk>> chunk;
  exchange->send([&](Expected<HttpResponseHead> h) { head = std::move(h); });
  exchange->read([&](Expected<BodyChunk> c) { chunk = std::move(c); });
  ASSERT_TRUE(head && head->ok());
  EXPECT_EQ(head->value().status, 200);
  ASSERT_TRUE(chunk && chunk->ok());
  EXPECT_EQ(chunk->value().bytes, "hi");
  EXPECT_TRUE(chunk->value().done);
}

TEST(HttpExchange, SendsTheAddressTheScopeReturnsNotThePagesText) {
  TestServer server([](const Request&) { return response(200, "OK", "checked"); });
  OwnerLoop loop;
  // The scope re-writes the address: the request goes where the scope says,
  // whatever the text the page gave.
  const std::string checked = server.url("/checked?q=1");
  const Exchange got =
      fetch(loop, get("http:/elsewhere:1/hit"), [&](std::string_view) -> Expected<std::string> { return checked; });
  ASSERT_TRUE(got.head->ok()) << got.head->error();
  EXPECT_EQ(got.head->value().url, checked);
  EXPECT_EQ(server.requests().at(0).path, "/checked?q=1");
}

TEST(HttpExchange, RunsAtMostAFewTransfersAtOnceAndQueuesTheRest) {
  // Every connection is held until the test lets go, so the transfers that
  // run stay running and the rest can only wait.
  std::mutex mutex;
  std::condition_variable release;
  bool released = false;
  TestServer server([&](const Request&) {
    std::unique_lock lock(mutex);
    release.wait(lock, [&] { return released; });
    return response(200, "OK", "done");
  });
  OwnerLoop loop;
  constexpr std::size_t kRequests = 3 * kMaxTransfers + 2;
  std::vector<std::shared_ptr<HttpExchange>> exchanges;
  std::vector<std::optional<Expected<HttpResponseHead>>> heads(kRequests);
  for (std::size_t i = 0; i < kRequests; ++i) {
    exchanges.push_back(HttpExchange::create(get(server.url("/held")), scope_with_port(server.port()), loop.post()));
    exchanges.back()->send([&heads, i](Expected<HttpResponseHead> head) { heads[i] = std::move(head); });
  }
  // Each running transfer holds a thread until its answer comes: the rest wait.
  loop.run_until([&] { return queued_transfers() == kRequests - kMaxTransfers; });
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  release.notify_all();
  loop.run_until([&] { return std::all_of(heads.begin(), heads.end(), [](const auto& h) { return h.has_value(); }); });
  for (const auto& head : heads) EXPECT_TRUE(head->ok() && head->value().status == 200);
  EXPECT_EQ(server.requests().size(), kRequests);
  EXPECT_EQ(queued_transfers(), 0u);
  for (auto& exchange : exchanges) exchange->wait_transfer_end();
}

TEST(RequestSpec, RefusesWhatCouldChangeTheRequestsShape) {
  struct Case {
    Json config;
    const char* error;
  };
  const Json url = "https://api.kavra.example/";
  for (const Case& c : {
           Case{Json{{"url", url}, {"headers", Json::array({Json::array({"Bad Name", "x"})})}},
                "Invalid header name: Bad Name"},
           Case{Json{{"url", url}, {"headers", Json::array({Json::array({"X-A", "1\r\nX-Injected: 2"})})}},
                "Invalid value for header X-A"},
           Case{Json{{"url", url}, {"headers", Json::array({"X-A: 1"})}},
                "Request headers must be a list of [name, value] pairs"},
           Case{Json{{"url", url}, {"method", "GET /admin HTTP/1.1"}}, "Invalid request method"},
           Case{Json{{"url", url}, {"data", "aGk="}}, "Request with GET/HEAD method cannot have body."},
           Case{Json{{"url", url}, {"method", "POST"}, {"data", "not base64!"}}, "Request data must be base64 text"},
           Case{Json{{"method", "GET"}}, "The request needs a url"},
       }) {
    const auto spec = parse_request_spec(c.config);
    ASSERT_FALSE(spec.ok()) << c.config.dump();
    EXPECT_EQ(spec.error(), c.error);
  }
  const auto spec = parse_request_spec(
      Json{{"url", url}, {"method", "delete"}, {"connectTimeout", 1500}, {"maxRedirections", 3}, {"data", nullptr}});
  ASSERT_TRUE(spec.ok());
  EXPECT_EQ(spec.value().method, "DELETE");
  EXPECT_EQ(spec.value().connect_timeout_ms, 1500);
  EXPECT_EQ(spec.value().max_redirects, 3);
  EXPECT_FALSE(spec.value().body.has_value());
}

}  // namespace
}  // namespace kavra::shell
