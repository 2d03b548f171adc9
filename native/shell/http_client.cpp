#include "http_client.h"

#include <curl/curl.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>

#include "codec.h"
#include "scopes.h"

namespace kavra::shell {

struct HttpExchange::Shared {
  std::mutex mutex;
  std::condition_variable cv;  // the reader took bytes, the exchange was cancelled, or the transfer ended
  std::optional<Expected<HttpResponseHead>> head;
  std::string buffer;
  bool finished = false;  // the whole body is in `buffer` or was read
  std::optional<std::string> body_error;
  bool cancelled = false;
  bool transfer_running = false;
  std::atomic<bool> abort{false};
  std::function<void()> notify;  // asks the owner thread to pump; fixed before the transfer starts
};

namespace {

bool is_token(std::string_view text) {
  static constexpr std::string_view kExtra = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || kExtra.find(static_cast<char>(c)) != std::string_view::npos;
  });
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

bool has_header(const HeaderList& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return iequals(h.first, name); });
}

void remove_header(HeaderList& headers, std::string_view name) {
  std::erase_if(headers, [&](const auto& h) { return iequals(h.first, name); });
}

std::string trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return std::string(text);
}

std::string reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 409:
      return "Conflict";
    case 422:
      return "Unprocessable Entity";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "";
  }
}

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct CurlDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What one request-response hop gathers while libcurl runs.
struct Hop {
  Hop(HttpExchange::Shared& s, std::string u, bool follow_allowed)
      : shared(s), url(std::move(u)), may_follow(follow_allowed) {}
  HttpExchange::Shared& shared;
  std::string url;
  bool may_follow;
  int status = 0;
  std::string status_text;
  HeaderList headers;
  std::string location;
  bool follow = false;
  bool published = false;

  void publish() {
    if (published) return;
    published = true;
    HttpResponseHead head{status, status_text.empty() ? reason_phrase(status) : status_text, headers, url};
    {
      std::lock_guard lock(shared.mutex);
      shared.head = std::move(head);
    }
    shared.notify();
  }
};

void start_status_line(Hop& hop, std::string_view line) {
  hop.headers.clear();
  hop.location.clear();
  hop.status = 0;
  hop.status_text.clear();
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return;
  std::string_view rest = line.substr(space + 1);
  const auto next = rest.find(' ');
  const std::string code(rest.substr(0, next));
  hop.status = std::atoi(code.c_str());
  if (next != std::string_view::npos) hop.status_text = trim(rest.substr(next + 1));
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  const size_t bytes = size * count;
  std::string_view line(data, bytes);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.substr(0, 5) == "HTTP/") {
    start_status_line(hop, line);
  } else if (line.empty()) {
    if (hop.status >= 100 && hop.status < 200) return bytes;  // an interim response; the real one follows
    hop.follow = hop.may_follow && is_redirect(hop.status) && !hop.location.empty();
    if (!hop.follow) hop.publish();
  } else if ((line.front() == ' ' || line.front() == '\t') && !hop.headers.empty()) {
    hop.headers.back().second += " " + trim(line);  // an obsolete folded line
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    hop.headers.emplace_back(std::string(line.substr(0, colon)), trim(line.substr(colon + 1)));
    if (iequals(hop.headers.back().first, "location")) hop.location = hop.headers.back().second;
  }
  return bytes;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  const size_t bytes = size * count;
  if (hop.follow) return bytes;  // the body of a redirect we follow
  hop.publish();
  auto& shared = hop.shared;
  bool was_empty = false;
  {
    std::unique_lock lock(shared.mutex);
    // Hold the transfer while the page has not read what arrived.
    shared.cv.wait(lock, [&] { return shared.buffer.size() < kMaxBufferedBody || shared.abort.load(); });
    if (shared.abort.load()) return 0;
    was_empty = shared.buffer.empty();
    shared.buffer.append(data, bytes);
  }
  if (was_empty) shared.notify();
  return bytes;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<HttpExchange::Shared*>(user)->abort.load() ? 1 : 0;
}

std::unique_ptr<curl_slist, SlistDeleter> header_list(const HttpRequestSpec& spec) {
  curl_slist* list = nullptr;
  auto add = [&](const std::string& line) { list = curl_slist_append(list, line.c_str()); };
  for (const auto& [name, value] : spec.headers) add(value.empty() ? name + ";" : name + ": " + value);
  add("Expect:");  // no 100-continue round trip
  // libcurl would label a body as a form; the page says what its body is.
  if (spec.body && !has_header(spec.headers, "content-type")) add("Content-Type:");
  return std::unique_ptr<curl_slist, SlistDeleter>(list);
}

void configure(CURL* easy, const HttpRequestSpec& spec, Hop& hop, HttpExchange::Shared& shared, char* errors,
               curl_slist* headers) {
  curl_easy_setopt(easy, CURLOPT_URL, spec.url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!has_header(spec.headers, "accept-encoding")) curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  if (spec.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (spec.method != "GET" || spec.body) {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, spec.method.c_str());
  }
  if (spec.body) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(spec.body->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, spec.body->data());
  }
  if (spec.connect_timeout_ms) curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, *spec.connect_timeout_ms);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &hop);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &hop);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &shared);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errors);
}

// Prepares the request for the address a redirect points to, as browsers do:
// 303 (and 301/302 after a POST) become a GET without a body, and credentials
// never travel to another origin.
void follow_redirect(HttpRequestSpec& spec, int status, const std::string& next) {
  if ((status == 303 && spec.method != "HEAD") || ((status == 301 || status == 302) && spec.method == "POST")) {
    spec.method = "GET";
    spec.body.reset();
    for (auto name : {"content-type", "content-length", "content-encoding", "content-language", "content-location"}) {
      remove_header(spec.headers, name);
    }
  }
  if (url_origin(spec.url) != url_origin(next)) {
    for (auto name : {"authorization", "cookie", "proxy-authorization"}) remove_header(spec.headers, name);
  }
  spec.url = next;
}

void fail_exchange(HttpExchange::Shared& shared, bool head_published, std::string text) {
  {
    std::lock_guard lock(shared.mutex);
    if (head_published) {
      shared.body_error = std::move(text);
    } else {
      shared.head = Expected<HttpResponseHead>(fail(std::move(text)));
    }
  }
  shared.notify();
}

void run_transfer(std::shared_ptr<HttpExchange::Shared> shared, HttpRequestSpec spec, ScopeCheck scope) {
  if (shared->abort.load()) return;  // cancelled while it waited for a thread
  init_curl_once();
  for (int redirects = 0;; ++redirects) {
    // The address libcurl gets is the one the scope read, never the text again.
    auto checked = scope(spec.url);
    if (!checked) return fail_exchange(*shared, false, checked.error());
    spec.url = std::move(checked).value();
    if (spec.max_redirects > 0 && redirects > spec.max_redirects) {
      return fail_exchange(*shared, false, "error following redirect for url (" + spec.url + "): too many redirects");
    }
    std::unique_ptr<CURL, CurlDeleter> easy(curl_easy_init());
    if (!easy) return fail_exchange(*shared, false, "Could not start the request");
    Hop hop(*shared, spec.url, spec.max_redirects > 0);
    char errors[CURL_ERROR_SIZE] = {0};
    auto headers = header_list(spec);
    configure(easy.get(), spec, hop, *shared, errors, headers.get());
    const CURLcode code = curl_easy_perform(easy.get());
    if (shared->abort.load()) return;
    if (code != CURLE_OK) {
      std::string text = "error sending request for url (" + spec.url +
                         "): " + (errors[0] ? std::string(errors) : std::string(curl_easy_strerror(code)));
      return fail_exchange(*shared, hop.published, std::move(text));
    }
    if (hop.follow) {
      auto next = resolve_url(spec.url, hop.location);
      if (!next) return fail_exchange(*shared, false, "Could not follow the redirect to " + hop.location);
      follow_redirect(spec, hop.status, *next);
      continue;
    }
    hop.publish();
    {
      std::lock_guard lock(shared->mutex);
      shared->finished = true;
    }
    shared->notify();
    return;
  }
}

// One transfer waiting for, or running on, a thread of the transfer pool.
struct Transfer {
  std::shared_ptr<HttpExchange::Shared> shared;
  HttpRequestSpec spec;
  ScopeCheck scope;
};

void run_pooled_transfer(gpointer data, gpointer) {
  std::unique_ptr<Transfer> transfer(static_cast<Transfer*>(data));
  auto shared = transfer->shared;
  run_transfer(shared, std::move(transfer->spec), std::move(transfer->scope));
  transfer.reset();
  std::lock_guard lock(shared->mutex);
  shared->transfer_running = false;
  shared->cv.notify_all();
}

// Transfers run on a fixed number of threads, however many requests the page
// starts; the rest wait their turn in the pool's queue. The pool lives as long
// as the process.
GThreadPool* transfer_pool() {
  static GThreadPool* const pool =
      g_thread_pool_new(run_pooled_transfer, nullptr, static_cast<gint>(kMaxTransfers), FALSE, nullptr);
  return pool;
}

void start_transfer(std::unique_ptr<Transfer> transfer) {
  g_thread_pool_push(transfer_pool(), transfer.release(), nullptr);
}

}  // namespace

std::size_t queued_transfers() { return g_thread_pool_unprocessed(transfer_pool()); }

Expected<HttpRequestSpec> parse_request_spec(const Json& config) {
  if (!config.is_object()) return fail("The request must be an object");
  HttpRequestSpec spec;
  if (auto m = config.find("method"); m != config.end() && !m->is_null()) {
    if (!m->is_string() || !is_token(m->get_ref<const std::string&>())) return fail("Invalid request method");
    spec.method = m->get<std::string>();
    std::transform(spec.method.begin(), spec.method.end(), spec.method.begin(),
                   [](unsigned char c) { return std::toupper(c); });
  }
  auto url = config.find("url");
  if (url == config.end() || !url->is_string()) return fail("The request needs a url");
  spec.url = url->get<std::string>();
  if (auto h = config.find("headers"); h != config.end() && !h->is_null()) {
    if (!h->is_array()) return fail("Request headers must be a list of [name, value] pairs");
    for (const auto& pair : *h) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        return fail("Request headers must be a list of [name, value] pairs");
      }
      const auto& name = pair[0].get_ref<const std::string&>();
      const auto& value = pair[1].get_ref<const std::string&>();
      if (!is_token(name)) return fail("Invalid header name: " + name);
      if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        return fail("Invalid value for header " + name);
      }
      spec.headers.emplace_back(name, value);
    }
  }
  if (auto d = config.find("data"); d != config.end() && !d->is_null()) {
    if (!d->is_string()) return fail("Request data must be base64 text");
    auto bytes = codec::base64_decode(d->get_ref<const std::string&>());
    if (!bytes) return fail("Request data must be base64 text");
    spec.body = std::string(bytes->begin(), bytes->end());
    if (spec.method == "GET" || spec.method == "HEAD") return fail("Request with GET/HEAD method cannot have body.");
  }
  if (auto t = config.find("connectTimeout"); t != config.end() && !t->is_null()) {
    if (!t->is_number() || t->get<double>() < 0) return fail("connectTimeout must be a number of milliseconds");
    spec.connect_timeout_ms = static_cast<long>(t->get<double>());
  }
  if (auto r = config.find("maxRedirections"); r != config.end() && !r->is_null()) {
    if (!r->is_number_integer() || r->get<long long>() < 0) return fail("maxRedirections must be a whole number");
    spec.max_redirects = static_cast<int>(std::min<long long>(r->get<long long>(), 100));
  }
  return spec;
}

HttpExchange::HttpExchange(Token, std::shared_ptr<Shared> shared, Post post)
    : shared_(std::move(shared)), post_(std::move(post)) {}

std::shared_ptr<HttpExchange> HttpExchange::create(HttpRequestSpec spec, ScopeCheck scope, Post post) {
  auto exchange = std::make_shared<HttpExchange>(Token{}, std::make_shared<Shared>(), std::move(post));
  exchange->spec_ = std::move(spec);
  exchange->scope_ = std::move(scope);
  return exchange;
}

std::shared_ptr<HttpExchange> HttpExchange::local(HttpResponseHead head, std::string body, Post post) {
  auto shared = std::make_shared<Shared>();
  shared->head = std::move(head);
  shared->buffer = std::move(body);
  shared->finished = true;
  auto exchange = std::make_shared<HttpExchange>(Token{}, std::move(shared), std::move(post));
  exchange->started_ = true;
  return exchange;
}

HttpExchange::~HttpExchange() {
  // The transfer thread may still run; it owns `shared_` and stops at its next check.
  std::lock_guard lock(shared_->mutex);
  shared_->abort.store(true);
  shared_->cv.notify_all();
}

void HttpExchange::send(std::function<void(Expected<HttpResponseHead>)> on_head) {
  if (on_head_) return on_head(fail("The request is already being sent"));
  on_head_ = std::move(on_head);
  if (!started_) {
    started_ = true;
    std::weak_ptr<HttpExchange> weak = weak_from_this();
    Post post = post_;
    shared_->notify = [weak, post] {
      post([weak] {
        if (auto self = weak.lock()) self->pump();
      });
    };
    shared_->transfer_running = true;
    start_transfer(std::make_unique<Transfer>(Transfer{shared_, spec_, scope_}));
  }
  pump();
}

void HttpExchange::read(std::function<void(Expected<BodyChunk>)> on_chunk) {
  if (on_chunk_) return on_chunk(fail("A read of this body is already waiting"));
  on_chunk_ = std::move(on_chunk);
  pump();
}

void HttpExchange::cancel(bool body_only) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->abort.store(true);
    shared_->cancelled = true;
    shared_->buffer.clear();
    shared_->cv.notify_all();
  }
  if (auto cb = std::move(on_head_)) {
    on_head_ = nullptr;
    cb(fail("Request cancelled"));
  }
  if (auto cb = std::move(on_chunk_)) {
    on_chunk_ = nullptr;
    if (body_only) {
      cb(BodyChunk{"", true});
    } else {
      cb(fail("Request cancelled"));
    }
  }
}

void HttpExchange::wait_transfer_end() {
  std::unique_lock lock(shared_->mutex);
  shared_->cv.wait(lock, [&] { return !shared_->transfer_running; });
}

void HttpExchange::pump() {
  std::optional<Expected<HttpResponseHead>> head;
  std::optional<Expected<BodyChunk>> chunk;
  {
    std::lock_guard lock(shared_->mutex);
    if (on_head_ && shared_->cancelled) {
      head = Expected<HttpResponseHead>(fail("Request cancelled"));
    } else if (on_head_ && shared_->head) {
      head = *shared_->head;
    }
    if (on_chunk_) {
      const bool head_failed = shared_->head && !shared_->head->ok();
      if (shared_->cancelled) {
        chunk = Expected<BodyChunk>(BodyChunk{"", true});
      } else if (!shared_->buffer.empty()) {
        BodyChunk piece{std::move(shared_->buffer), false};
        shared_->buffer.clear();
        piece.done = shared_->finished;
        chunk = std::move(piece);
        shared_->cv.notify_all();
      } else if (shared_->body_error) {
        chunk = Expected<BodyChunk>(fail(*shared_->body_error));
      } else if (head_failed) {
        chunk = Expected<BodyChunk>(fail(shared_->head->error()));
      } else if (shared_->finished) {
        chunk = Expected<BodyChunk>(BodyChunk{"", true});
      } else if (!started_) {
        chunk = Expected<BodyChunk>(fail("The request has not been sent"));
      }
    }
  }
  if (head) {
    auto cb = std::move(on_head_);
    on_head_ = nullptr;
    cb(std::move(*head));
  }
  if (chunk) {
    auto cb = std::move(on_chunk_);
    on_chunk_ = nullptr;
    cb(std::move(*chunk));
  }
}

}  // namespace kavra::shell
