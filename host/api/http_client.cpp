/*
 * Sends HTTP requests through libcurl and follows redirects itself, so that each hop can be
 * checked before it is made. create verifies the library, loads the roots, reads the proxy
 * variables and sets up the shared caches. send then loops over the hops under one deadline, and
 * transfer runs a hop on a pooled handle whose callbacks fill a Received. Concurrent requests
 * share the DNS and TLS session caches and the pool of idle handles, all guarded by mutexes; the
 * options, proxies and roots are constant after construction.
 */
#include "api/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "api/trusted_roots.h"
#include "base/ascii.h"
#include "base/version.h"

namespace quarrow {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxRedirects = 10;
// Bounds the handles kept idle, not the requests running at once; release_handle closes the
// surplus.
constexpr std::size_t kMaxIdleHandles = 8;
const std::string kUserAgent = "Quarrow/" + std::string(kVersion);

using ShareLocks = std::array<std::mutex, CURL_LOCK_DATA_LAST>;

// libcurl hands back the address of share_locks and names the kind of data, which picks the mutex.
// Shared and exclusive access both take the full lock.
void lock_share_data(CURL*, curl_lock_data data, curl_lock_access, void* locks) {
  static_cast<ShareLocks*>(locks)->at(data).lock();
}

void unlock_share_data(CURL*, curl_lock_data data, void* locks) {
  static_cast<ShareLocks*>(locks)->at(data).unlock();
}

// A variable set to nothing counts as unset, so an empty HTTPS_PROXY still lets https_proxy apply.
std::string first_environment_value(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// Makes a new TLS connection (to the server or to an HTTPS proxy) trust exactly `roots`.
CURLcode use_trusted_roots(CURL*, void* ssl_context, void* roots) {
  // A code other than CURLE_OK makes libcurl give up the connection, so it does not go on without
  // these roots.
  return static_cast<const TrustedRoots*>(roots)->apply_to(ssl_context) ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// For " 42\r\n" the first and last kept positions are 1 and 2, which gives "42". Text of only
// these characters yields an empty view, by which on_header_line knows the end of a header block.
std::string_view trim_header_space(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The code of a status line such as "HTTP/1.1 200 OK\r\n".
std::optional<long> parse_status_line(std::string_view line) {
  if (!line.starts_with("HTTP/")) return std::nullopt;
  const auto space = line.find(' ');
  // Three characters must follow the space: in "HTTP/1.1 200" the space is at 8, so 12 characters
  // are enough and the reason phrase may be missing.
  if (space == std::string_view::npos || line.size() < space + 4) return std::nullopt;
  long code = 0;
  for (char digit : line.substr(space + 1, 3)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    code = code * 10 + (digit - '0');
  }
  return code;
}

// Other 3xx codes, such as 300 and 304, go back to the caller as ordinary answers.
bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Location values are bytes; non-ASCII ones are percent-encoded so that the URL parser always
// gets valid input and yields the URL that the server meant.
std::string percent_encode_non_ascii(std::string_view text) {
  std::string encoded;
  for (char c : text) {
    // Where char is signed, a byte from 0x80 up is negative and would pass the ASCII test without
    // this cast. The two bytes of a UTF-8 "é" become "%C3%A9"; a '%' already present is left
    // alone.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kUpperHexDigits[byte >> 4];
      encoded += kUpperHexDigits[byte & 0xF];
    }
  }
  return encoded;
}

bool is_valid_header_value(std::string_view value) {
  // CR or LF would end the header line and begin another, and NUL would cut the C string given to
  // libcurl. The explicit length 3 keeps the NUL in the searched set.
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// What one transfer received, filled by the libcurl callbacks.
struct Received {
  std::optional<long> status;  // of the final (non-1xx) answer, once its status line arrived
  std::optional<std::string> location;
  std::optional<std::uint64_t> content_length;
  // Set from a status line to the blank line after it. libcurl also passes trailers to the header
  // callback, and this flag keeps them from changing location or content_length.
  bool in_header_block = false;
  std::string body;
  std::size_t max_success_body_bytes = 0;
  BodySink* sink = nullptr;
  bool sink_started = false;

  bool is_success() const { return status && *status >= 200 && *status <= 299; }
  // With a sink set, the body of a redirect or error answer is still collected in body, so the
  // sink receives only the content of a 2xx answer.
  bool streams_body() const { return sink != nullptr && is_success(); }
  std::size_t max_body_bytes() const { return is_success() ? max_success_body_bytes : kMaxUnsuccessfulBodyBytes; }
  // Needs a sink; callers test streams_body first. The flag lets on_body_data call this for every
  // piece while the sink is started once, before its first piece.
  void start_sink() {
    if (sink_started) return;
    sink_started = true;
    sink->start(content_length);
  }
};

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
  // Nineteen digits reach at most 9999999999999999999, which fits in 64 bits; twenty could
  // overflow. A value such as "12, 12" gives nullopt, an unknown length.
  if (value.empty() || value.size() > 19) return std::nullopt;
  std::uint64_t length = 0;
  for (char digit : value) {
    if (digit < '0' || digit > '9') return std::nullopt;
    length = length * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  return length;
}

// Called by libcurl with one header line at a time. Returning anything but the given size would
// stop the transfer, so lines of no interest are accepted too.
std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto& received = *static_cast<Received*>(user);
  const std::string_view line(data, size * count);
  if (const auto status = parse_status_line(line)) {
    // An interim answer such as 103 leaves the status unset. The resets below keep its headers
    // from being taken for those of the final answer.
    received.status = *status >= 200 ? status : std::nullopt;
    received.location.reset();
    received.content_length.reset();
    received.in_header_block = true;
  } else if (trim_header_space(line).empty()) {
    received.in_header_block = false;
  } else if (received.in_header_block) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return size * count;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = trim_header_space(line.substr(colon + 1));
    // When a header is repeated, the last one wins.
    if (equals_ignoring_ascii_case(name, "Location")) received.location = std::string(value);
    if (equals_ignoring_ascii_case(name, "Content-Length")) received.content_length = parse_content_length(value);
  }
  return size * count;
}

std::size_t on_body_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& received = *static_cast<Received*>(user);
  if (received.streams_body()) {
    received.start_sink();
    // Any count other than the one given makes libcurl stop the transfer.
    if (!received.sink->piece(std::string_view(data, size * count))) return 0;
  } else {
    // Tested before appending, so the stored body never exceeds the limit; a body of exactly the
    // limit passes. The stop reaches the caller as an answer whose body is incomplete.
    if (received.body.size() + size * count > received.max_body_bytes()) return 0;
    received.body.append(data, size * count);
  }
  return size * count;
}

// libcurl calls this during the transfer even while no data arrives, so a stalled request can be
// cancelled too. A nonzero result aborts it.
int ask_keep_going(void* sink, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<BodySink*>(sink)->keep_going() ? 0 : 1;
}

// Applies options to a fresh or reset handle, remembering the first that libcurl refuses.
class HandleSetup {
 public:
  explicit HandleSetup(CURL* handle) : handle_(handle) {}

  // curl_easy_setopt is variadic and reads the argument with the type that the option expects.
  // Value is passed on unconverted, so callers must give a long or curl_off_t exactly, hence their
  // casts and the L suffixes.
  template <typename Value>
  void operator()(CURLoption option, Value value) {
    const CURLcode code = curl_easy_setopt(handle_, option, value);
    // Later options are still applied after a refusal, but the first error code is kept, and
    // transfer does not perform the request then.
    if (result_ == CURLE_OK) result_ = code;
  }

  CURLcode result() const { return result_; }

 private:
  CURL* handle_;
  CURLcode result_ = CURLE_OK;
};

// Owns the header list. libcurl uses the list without copying it, so this object must outlive the
// transfer; a copy would free the same list twice.
class HeaderList {
 public:
  HeaderList() = default;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList() { curl_slist_free_all(list_); }

  bool add(const std::string& line) {
    // On failure curl_slist_append returns null and leaves the old list intact, so list_ keeps it
    // for the destructor.
    curl_slist* extended = curl_slist_append(list_, line.c_str());
    if (extended == nullptr) return false;
    list_ = extended;
    return true;
  }

  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

// The fields are chosen by the scheme of the requested URL, not by that of the proxy.
struct Proxies {
  std::string for_https;
  std::string for_http;
  std::string no_proxy;
};

// One hop of a request: the transfer to one URL, without following its redirect.
struct Hop {
  // The references and pointers lead into the request and the locals of send, so a Hop must not
  // outlive its turn of the loop.
  const Url& url;
  const std::string& method;
  const std::string* json_body;  // nullptr: no body
  const std::string* bearer_token;  // nullptr: no Authorization header on this hop
  BodySink* body_sink;
  std::size_t max_body_bytes;
  Clock::time_point deadline;
};

// location is filled only when the transfer completed, so a broken redirect answer is not
// followed.
struct Answer {
  HttpResponse response;
  std::optional<std::string> location;
};

}  // namespace

// libcurl and OpenSSL state shared by every request of the client.
struct HttpClient::Transfers {
  Transfers(HttpClient::Options options, Proxies proxies, TrustedRoots trusted_roots)
      : options(std::move(options)), proxies(std::move(proxies)), trusted_roots(std::move(trusted_roots)) {}
  // Handles go first, because a share cannot be cleaned up while handles are attached to it. The
  // mutexes are members and so still exist while libcurl locks them during this cleanup.
  ~Transfers() {
    for (CURL* handle : idle_handles) curl_easy_cleanup(handle);
    if (share != nullptr) curl_share_cleanup(share);
  }

  Result<void> share_caches();
  Result<Answer, TransportFailure> transfer(const Hop& hop);
  CURL* acquire_handle();
  void release_handle(CURL* handle);

  const HttpClient::Options options;
  const Proxies proxies;
  // The built-in roots and options.extra_root_pem, handed to every new TLS connection instead
  // of a PEM text that OpenSSL would read again each time (tens of milliseconds).
  const TrustedRoots trusted_roots;

  // DNS and TLS sessions are shared by all handles, guarded by one mutex per kind of data.
  CURLSH* share = nullptr;
  // libcurl keeps the address of this array, so the object must not move; create holds it behind a
  // unique_ptr.
  ShareLocks share_locks;

  // Idle easy handles, each keeping its own open connections. A request takes the most recently
  // returned one, so sequential requests from any thread run on the same warm connection; a
  // handle is used by one request at a time, as libcurl requires for connections.
  std::mutex idle_handles_mutex;
  std::vector<CURL*> idle_handles;
};

Result<std::unique_ptr<HttpClient>> HttpClient::create(Options options) {
  if (CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    return failed(curl_easy_strerror(code));
  }
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (info == nullptr || info->ssl_version == nullptr) {
    return failed("libcurl was built without TLS support");
  }
  // The number packs major, minor and patch into a byte each: 0x07, 0x55 (85) and 0x00. OpenSSL is
  // required because use_trusted_roots works on its TLS context, and CURLOPT_PROTOCOLS_STR exists
  // from 7.85 on.
  if (info->version_num < 0x075500 || !std::string_view(info->ssl_version).starts_with("OpenSSL/")) {
    return failed(std::string("libcurl 7.85 or later with OpenSSL is required, found libcurl ") + info->version +
                  " with " + info->ssl_version);
  }
  // Reads options, so it has to come before options is moved into Transfers.
  auto trusted_roots = TrustedRoots::load(options.extra_root_pem);
  if (!trusted_roots) return failed(std::move(trusted_roots.error()));
  // Serves as the fallback for both schemes, so it is copied below, not moved. With only ALL_PROXY
  // set, http and https requests both use it.
  const std::string all_proxy = first_environment_value({"ALL_PROXY", "all_proxy"});
  std::string https_proxy = first_environment_value({"HTTPS_PROXY", "https_proxy"});
  std::string http_proxy = first_environment_value({"HTTP_PROXY", "http_proxy"});
  Proxies proxies{
      .for_https = https_proxy.empty() ? all_proxy : std::move(https_proxy),
      .for_http = http_proxy.empty() ? all_proxy : std::move(http_proxy),
      .no_proxy = first_environment_value({"NO_PROXY", "no_proxy"}),
  };
  auto transfers = std::make_unique<Transfers>(std::move(options), std::move(proxies), std::move(*trusted_roots));
  if (auto shared = transfers->share_caches(); !shared) return failed(std::move(shared.error()));
  return std::unique_ptr<HttpClient>(new HttpClient(std::move(transfers)));
}

HttpClient::HttpClient(std::unique_ptr<Transfers> transfers) : transfers_(std::move(transfers)) {}

HttpClient::~HttpClient() = default;

Result<void> HttpClient::Transfers::share_caches() {
  // Stored in the member at once, so that the destructor frees it if a later step fails.
  share = curl_share_init();
  if (share == nullptr) return failed("could not create the shared DNS and TLS session caches");
  // The braces evaluate the five calls in order, all before the first code is tested. The lock
  // functions are thus in place before any data is shared.
  for (CURLSHcode code : {
           curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lock_share_data),
           curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlock_share_data),
           curl_share_setopt(share, CURLSHOPT_USERDATA, &share_locks),
           curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS),
           curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION),
       }) {
    if (code != CURLSHE_OK) {
      return failed(std::string("could not share the DNS and TLS session caches: ") + curl_share_strerror(code));
    }
  }
  return {};
}

Result<HttpResponse, TransportFailure> HttpClient::send(const HttpRequest& request) const {
  // Fixed once for the whole request: redirects use up the same time and do not start it anew.
  const auto deadline =
      Clock::now() + request.time_limit.value_or(std::chrono::milliseconds(transfers_->options.total_timeout_ms));
  if (request.url.scheme != "https" && request.url.scheme != "http") {
    return failed(TransportFailure{"the request URL is not an absolute http(s) URL"});
  }
  if (request.bearer_token && !is_valid_header_value(*request.bearer_token)) {
    return failed(TransportFailure{"the bearer token cannot be sent in a header"});
  }
  Url url = request.url;
  url.fragment.reset();
  const std::string origin = url.origin();
  std::string method = request.method;
  const std::string* json_body = request.json_body ? &*request.json_body : nullptr;
  // Once a hop leaves the first origin this stays false, so a chain from A to B and back to A does
  // not get the token again.
  bool same_origin_so_far = true;

  for (int redirects = 0;; ++redirects) {
    same_origin_so_far = same_origin_so_far && url.origin() == origin;
    const Hop hop{
        .url = url,
        .method = method,
        .json_body = json_body,
        .bearer_token = same_origin_so_far && request.bearer_token ? &*request.bearer_token : nullptr,
        .body_sink = request.body_sink,
        .max_body_bytes = request.max_body_bytes.value_or(transfers_->options.max_body_bytes),
        .deadline = deadline,
    };
    auto answer = transfers_->transfer(hop);
    if (!answer) return failed(std::move(answer.error()));
    const long status = answer->response.status;
    if (!is_followed_redirect(status) || !answer->location || !answer->response.body_complete) {
      return std::move(answer->response);
    }
    // The count starts at 0 for the first transfer, so ten redirects are followed and the eleventh
    // fails.
    if (redirects == kMaxRedirects) return failed(TransportFailure{"more than 10 redirects in a row"});
    // A relative location is resolved against the URL of the current hop, not the first one.
    auto next = parse_url(percent_encode_non_ascii(*answer->location), &url);
    if (!next) return failed(TransportFailure{"the redirect location is not a valid URL"});
    if (next->scheme != "https") return failed(TransportFailure{"a redirect to a non-https URL was refused"});
    next->fragment.reset();
    // A POST answered with 302 becomes a GET without a body, while a PUT keeps its method and
    // body; 307 and 308 change neither. This must precede the check of the body's origin, so that
    // a redirect which drops the body may still change origin.
    if ((status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST")) {
      method = "GET";
      json_body = nullptr;
    }
    // A body (a password, a refresh token) stays on the request's origin, as Authorization does.
    if (json_body != nullptr && next->origin() != origin) {
      return failed(TransportFailure{"a redirect that would send the request body to another origin was refused"});
    }
    url = std::move(*next);
  }
}

Result<Answer, TransportFailure> HttpClient::Transfers::transfer(const Hop& hop) {
  const long remaining_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(hop.deadline - Clock::now()).count();
  // libcurl takes a timeout of 0 as no limit, so a used-up deadline must end here. The conversion
  // rounds down, so less than one millisecond counts as none.
  if (remaining_ms <= 0) return failed(TransportFailure{"the time limit of the request was reached"});

  HeaderList headers;
  // A name with nothing after the colon removes the header libcurl would add itself: "Expect:"
  // avoids the wait for a 100 answer, and "Content-Type:" drops the form type of a POST.
  bool headers_built = headers.add("Accept: */*") && headers.add("Expect:") &&
                       headers.add(hop.json_body ? "Content-Type: application/json" : "Content-Type:");
  if (hop.bearer_token) headers_built = headers_built && headers.add("Authorization: Bearer " + *hop.bearer_token);
  if (!headers_built) return failed(TransportFailure{"out of memory for the request headers"});

  // Acquired after the headers, so that their failure has no handle to give back. From here on, no
  // return may come before release_handle.
  CURL* handle = acquire_handle();
  if (handle == nullptr) return failed(TransportFailure{"could not create a transfer handle"});

  const std::string url = hop.url.href();
  const std::string& proxy = hop.url.scheme == "https" ? proxies.for_https : proxies.for_http;
  Received received;
  received.sink = hop.body_sink;
  received.max_success_body_bytes = hop.max_body_bytes;
  // libcurl writes here during the transfer. It starts empty so that the end of this method can
  // tell whether there is any detail.
  char error[CURL_ERROR_SIZE] = {};

  HandleSetup set(handle);
  set(CURLOPT_SHARE, share);
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  // No file or directory of certificates, not even libcurl's default: the store comes from
  // use_trusted_roots.
  set(CURLOPT_CAINFO, nullptr);
  set(CURLOPT_CAPATH, nullptr);
  set(CURLOPT_PROXY_CAINFO, nullptr);
  set(CURLOPT_PROXY_CAPATH, nullptr);
  set(CURLOPT_SSL_CTX_FUNCTION, use_trusted_roots);
  set(CURLOPT_SSL_CTX_DATA, &trusted_roots);
  set(CURLOPT_PROXY, proxy.c_str());
  set(CURLOPT_NOPROXY, proxies.no_proxy.c_str());
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_PROXY_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_CONNECTTIMEOUT_MS, std::min(options.connect_timeout_ms, remaining_ms));
  set(CURLOPT_TIMEOUT_MS, remaining_ms);
  // Without keep_going the progress callback stays off, so ask_keep_going can call it unchecked.
  if (hop.body_sink != nullptr && hop.body_sink->keep_going) {
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, ask_keep_going);
    set(CURLOPT_XFERINFODATA, hop.body_sink);
  }
  set(CURLOPT_USERAGENT, kUserAgent.c_str());
  set(CURLOPT_HTTPHEADER, headers.get());
  // libcurl does not copy the data of CURLOPT_POSTFIELDS, so the body must live until the transfer
  // ends; here it belongs to the caller's request.
  if (hop.json_body) {
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.json_body->size()));
    set(CURLOPT_POSTFIELDS, hop.json_body->data());
    // Another method with a body, such as PUT, is sent as a POST with only its name replaced.
    if (hop.method != "POST") set(CURLOPT_CUSTOMREQUEST, hop.method.c_str());
  } else if (hop.method == "POST") {
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    set(CURLOPT_POSTFIELDS, "");
  } else if (hop.method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else if (hop.method != "GET") {
    set(CURLOPT_CUSTOMREQUEST, hop.method.c_str());
  }
  set(CURLOPT_HEADERFUNCTION, on_header_line);
  set(CURLOPT_HEADERDATA, &received);
  set(CURLOPT_WRITEFUNCTION, on_body_data);
  set(CURLOPT_WRITEDATA, &received);
  set(CURLOPT_ERRORBUFFER, error);

  // If an option was refused nothing is sent, and its code takes the failure path below.
  const CURLcode code = set.result() == CURLE_OK ? curl_easy_perform(handle) : set.result();
  // The results were gathered in locals, so the handle can go back before the outcome is judged,
  // whichever return follows.
  release_handle(handle);

  // on_body_data does not run when there is no body, so the sink is started here. After a failed
  // transfer it is not.
  if (code == CURLE_OK && received.streams_body()) received.start_sink();  // an empty body
  if (code == CURLE_OK && received.status) {
    return Answer{HttpResponse{*received.status, std::move(received.body), true}, std::move(received.location)};
  }
  // The status arrived but the transfer broke off, for instance at the size limit, on a timeout or
  // because the sink stopped it. The caller still gets the status, with the body marked
  // incomplete.
  if (code != CURLE_OK && received.status) {
    return Answer{HttpResponse{*received.status, std::move(received.body), false}, std::nullopt};
  }
  std::string detail = code == CURLE_OK ? "the answer had no status line" : curl_easy_strerror(code);
  if (error[0] != '\0') detail.append(": ").append(error);
  return failed(TransportFailure{std::move(detail)});
}

CURL* HttpClient::Transfers::acquire_handle() {
  {
    std::lock_guard lock(idle_handles_mutex);
    if (!idle_handles.empty()) {
      CURL* handle = idle_handles.back();
      idle_handles.pop_back();
      return handle;
    }
  }
  // Runs outside the lock, so creating a handle does not hold up other requests. It may return
  // null, which transfer checks.
  return curl_easy_init();
}

void HttpClient::Transfers::release_handle(CURL* handle) {
  // Drops the options (they point at this request's data) but keeps the open connections.
  curl_easy_reset(handle);
  {
    std::lock_guard lock(idle_handles_mutex);
    // With eight handles already idle, a ninth is closed below, outside the lock, since that also
    // closes its connections.
    if (idle_handles.size() < kMaxIdleHandles) {
      idle_handles.push_back(handle);
      return;
    }
  }
  curl_easy_cleanup(handle);
}

}  // namespace quarrow
