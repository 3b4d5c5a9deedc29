#include "shell/soup/soup_http_client.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <optional>

#include "shell/gtk/gobject_ptr.hpp"

namespace dreva::shell::soup {
namespace {

using gtk::GBytesPtr;
using gtk::GCharPtr;
using gtk::GErrorPtr;
using gtk::GObjectPtr;

// A body read answers the page with at most this much, so a streamed answer arrives as it comes.
constexpr gsize kChunkSize = 16 * 1024;

struct GUriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using GUriPtr = std::unique_ptr<GUri, GUriUnref>;

GUriPtr parse_uri(const std::string& url) {
  return GUriPtr(g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr));
}

bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return g_ascii_tolower(x) == g_ascii_tolower(y);
         });
}

bool is_loopback_host(const char* host) {
  if (!host) return false;
  if (same_text_ignoring_case(host, "localhost")) return true;
  GObjectPtr<GInetAddress> address(g_inet_address_new_from_string(host));
  return address && g_inet_address_get_is_loopback(address.get());
}

// Scheme, host and port: what decides whether a redirect leaves the origin.
std::string origin_of(GUri* uri) {
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  int port = g_uri_get_port(uri);
  if (port < 0) port = g_ascii_strcasecmp(scheme, "https") == 0 ? 443 : 80;
  std::string origin =
      std::string(scheme) + "://" + (host ? host : "") + ":" + std::to_string(port);
  for (char& c : origin) c = g_ascii_tolower(c);
  return origin;
}

bool has_line_break(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos || text.find('\0') != text.npos;
}

bool is_redirect(guint status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void erase_headers(HttpHeaders& headers, std::string_view name) {
  std::erase_if(headers,
                [&](const auto& header) { return same_text_ignoring_case(header.first, name); });
}

bool cancelled(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// A request from build to the end of its send, as the resource table holds it. Released
// before its send is over (closed by the page, or the page replaced), it stops the send.
struct PendingRequest final : Resource {
  PendingRequest(HttpRequest request, UrlPolicy policy)
      : request(std::move(request)), policy(std::move(policy)) {}
  ~PendingRequest() override {
    if (!over) g_cancellable_cancel(cancellable.get());
  }
  HttpRequest request;
  UrlPolicy policy;
  GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  bool sending = false;
  // Set once the send has answered: the cancellable may still be tied to the response.
  bool over = false;
};

// A body from its response to its end, as the resource table holds it; released, it stops
// a pending read.
struct OpenBody final : Resource {
  explicit OpenBody(GObjectPtr<GInputStream> stream) : stream(std::move(stream)) {}
  ~OpenBody() override { g_cancellable_cancel(cancellable.get()); }
  GObjectPtr<GInputStream> stream;
  GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  bool reading = false;
};

// What the client keeps; callbacks of GIO hold it weakly, so a late answer after the client is
// gone only reports the end.
struct State {
  GObjectPtr<SoupSession> session;
  // Loopback requests go here: no proxy may see them.
  GObjectPtr<SoupSession> direct_session;
  unsigned max_redirects = 20;
  // Requests and bodies live there under the page's ids; it outlives the client.
  ResourceTable* resources = nullptr;
};

// One hop of a send: the message on the wire and the request as it stands after redirects.
struct Hop {
  std::weak_ptr<State> state;
  HttpRequestId id;
  HttpRequest request;
  UrlPolicy policy;
  GObjectPtr<GCancellable> cancellable;
  unsigned redirects = 0;
  GObjectPtr<SoupMessage> message;
  std::function<void(Result<HttpResponse>)> done;
};

struct Read {
  std::weak_ptr<State> state;
  HttpBodyId id;
  GObjectPtr<GInputStream> stream;
  std::function<void(Result<Bytes>)> done;
};

// The request's id ends with its send, whatever the outcome.
void finish_send(Hop& hop, Result<HttpResponse> answer) {
  if (auto state = hop.state.lock())
    if (Result<std::shared_ptr<PendingRequest>> pending =
            state->resources->get<PendingRequest>(hop.id)) {
      (*pending)->over = true;
      (void)state->resources->close(hop.id);
    }
  hop.done(std::move(answer));
}

void start_hop(std::unique_ptr<Hop> hop);

void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Hop> hop(static_cast<Hop*>(data));
  GError* raw = nullptr;
  GObjectPtr<GInputStream> stream(soup_session_send_finish(SOUP_SESSION(source), result, &raw));
  GErrorPtr error(raw);
  auto state = hop->state.lock();
  if (!state) return hop->done(Error{"the HTTP client has shut down"});
  if (error) {
    if (cancelled(error.get())) return finish_send(*hop, Error{"request cancelled"});
    return finish_send(
        *hop, Error{"error sending request for url (" + hop->request.url + "): " + error->message});
  }
  // Released after the answer had arrived but before it was handed over: cancelled all the same.
  if (!state->resources->get<PendingRequest>(hop->id))
    return finish_send(*hop, Error{"request cancelled"});

  SoupMessage* message = hop->message.get();
  const guint status = soup_message_get_status(message);
  const char* location =
      soup_message_headers_get_one(soup_message_get_response_headers(message), "Location");
  if (is_redirect(status) && location) {
    // Followed here rather than by libsoup, so every hop passes the scope and the
    // credentials can be dropped before they leave their origin.
    if (++hop->redirects > state->max_redirects)
      return finish_send(*hop, Error{"too many redirects"});
    GUri* from = soup_message_get_uri(message);
    GUriPtr to(g_uri_parse_relative(from, location, G_URI_FLAGS_ENCODED, nullptr));
    if (!to) return finish_send(*hop, Error{"redirect to an invalid location"});
    GCharPtr next(g_uri_to_string(to.get()));
    if (!hop->policy(next.get()))
      return finish_send(*hop, Error{url_not_allowed_message(next.get())});
    if (origin_of(from) != origin_of(to.get()) ||
        g_ascii_strcasecmp(g_uri_get_scheme(to.get()), "https") != 0)
      erase_headers(hop->request.headers, "Authorization");
    const bool to_get = (status == 303 && hop->request.method != "HEAD") ||
                        ((status == 301 || status == 302) && hop->request.method == "POST");
    if (to_get) {
      hop->request.method = "GET";
      hop->request.body.clear();
      for (std::string_view name : {"Content-Type", "Content-Length", "Content-Encoding"})
        erase_headers(hop->request.headers, name);
    }
    hop->request.url = next.get();
    // The unread redirect body is dropped with its stream.
    stream.reset();
    return start_hop(std::move(hop));
  }

  HttpResponse response;
  response.status = status;
  response.status_text =
      soup_message_get_reason_phrase(message) ? soup_message_get_reason_phrase(message) : "";
  GCharPtr final_url(g_uri_to_string(soup_message_get_uri(message)));
  response.url = final_url.get();
  soup_message_headers_foreach(
      soup_message_get_response_headers(message),
      [](const char* name, const char* value, gpointer headers) {
        static_cast<HttpHeaders*>(headers)->emplace_back(name, value);
      },
      &response.headers);
  response.body = state->resources->add(std::make_shared<OpenBody>(std::move(stream)));
  finish_send(*hop, std::move(response));
}

void start_hop(std::unique_ptr<Hop> hop) {
  auto state = hop->state.lock();
  if (!state) return hop->done(Error{"the HTTP client has shut down"});
  const HttpRequest& request = hop->request;
  GObjectPtr<SoupMessage> message(soup_message_new(request.method.c_str(), request.url.c_str()));
  if (!message) return finish_send(*hop, Error{"invalid URL: " + request.url});
  soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
  SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
  for (const auto& [name, value] : request.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  if (!request.body.empty()) {
    GBytesPtr body(g_bytes_new(request.body.data(), request.body.size()));
    soup_message_set_request_body_from_bytes(message.get(), nullptr, body.get());
  }
  const bool loopback = is_loopback_host(g_uri_get_host(soup_message_get_uri(message.get())));
  SoupSession* session = loopback ? state->direct_session.get() : state->session.get();
  hop->message = std::move(message);
  SoupMessage* sent = hop->message.get();
  GCancellable* cancellable = hop->cancellable.get();
  soup_session_send_async(session, sent, G_PRIORITY_DEFAULT, cancellable, on_sent, hop.release());
}

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Read> read(static_cast<Read*>(data));
  GError* raw = nullptr;
  GBytesPtr bytes(g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &raw));
  GErrorPtr error(raw);
  auto state = read->state.lock();
  if (!state) return read->done(Error{"the HTTP client has shut down"});
  Result<std::shared_ptr<OpenBody>> body = state->resources->get<OpenBody>(read->id);
  if (body) (*body)->reading = false;
  if (error) {
    if (body) (void)state->resources->close(read->id);
    if (cancelled(error.get())) return read->done(Error{"response body cancelled"});
    return read->done(Error{std::string("error reading response body: ") + error->message});
  }
  // Released after the piece had arrived but before it was handed over.
  if (!body) return read->done(Error{"response body cancelled"});
  gsize size = 0;
  const auto* start = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes.get(), &size));
  if (size == 0) (void)state->resources->close(read->id);
  read->done(Bytes(start, start + size));
}

class SoupHttpClient final : public HttpClient {
 public:
  SoupHttpClient(ResourceTable& resources, const SoupHttpClientOptions& options)
      : state_(std::make_shared<State>()) {
    state_->session.reset(soup_session_new());
    if (options.proxy_resolver)
      soup_session_set_proxy_resolver(state_->session.get(), options.proxy_resolver);
    state_->direct_session.reset(soup_session_new());
    soup_session_set_proxy_resolver(state_->direct_session.get(), nullptr);
    state_->max_redirects = options.max_redirects;
    state_->resources = &resources;
  }

  Result<HttpRequestId> build(HttpRequest request, UrlPolicy policy) override {
    if (!policy || !policy(request.url)) return Error{url_not_allowed_message(request.url)};
    if (request.method.empty() || has_line_break(request.method) ||
        request.method.find(' ') != std::string::npos)
      return Error{"invalid HTTP method"};
    for (const auto& [name, value] : request.headers) {
      // The value may be a credential: only the name is ever shown.
      if (name.empty() || has_line_break(name) || name.find(':') != std::string::npos)
        return Error{"invalid HTTP header name"};
      if (has_line_break(value)) return Error{"invalid value of HTTP header " + name};
    }
    GUriPtr uri = parse_uri(request.url);
    if (!uri) return Error{"invalid URL: " + request.url};
    return state_->resources->add(
        std::make_shared<PendingRequest>(std::move(request), std::move(policy)));
  }

  void send(HttpRequestId id, std::function<void(Result<HttpResponse>)> done) override {
    Result<std::shared_ptr<PendingRequest>> found = state_->resources->get<PendingRequest>(id);
    if (!found) return done(Error{found.error()});
    PendingRequest& pending = **found;
    if (pending.sending)
      return done(Error{"HTTP request " + std::to_string(id) + " is already sent"});
    if (g_cancellable_is_cancelled(pending.cancellable.get())) {
      (void)state_->resources->close(id);
      return done(Error{"request cancelled"});
    }
    pending.sending = true;
    auto hop = std::make_unique<Hop>(
        Hop{state_, id, pending.request, pending.policy,
            GObjectPtr<GCancellable>(G_CANCELLABLE(g_object_ref(pending.cancellable.get()))), 0,
            nullptr, std::move(done)});
    start_hop(std::move(hop));
  }

  void read_body(HttpBodyId id, std::function<void(Result<Bytes>)> done) override {
    Result<std::shared_ptr<OpenBody>> found = state_->resources->get<OpenBody>(id);
    if (!found) return done(Error{found.error()});
    OpenBody& body = **found;
    if (body.reading)
      return done(Error{"a read of response body " + std::to_string(id) + " is pending"});
    body.reading = true;
    auto read = std::make_unique<Read>(
        Read{state_, id, GObjectPtr<GInputStream>(G_INPUT_STREAM(g_object_ref(body.stream.get()))),
             std::move(done)});
    GInputStream* stream = read->stream.get();
    g_input_stream_read_bytes_async(stream, kChunkSize, G_PRIORITY_DEFAULT, body.cancellable.get(),
                                    on_read, read.release());
  }

  Result<Done> cancel(HttpRequestId id) override {
    Result<std::shared_ptr<PendingRequest>> found = state_->resources->get<PendingRequest>(id);
    if (!found) return over_or_refused(id, found.error());
    g_cancellable_cancel((*found)->cancellable.get());
    return done;
  }

  Result<Done> cancel_body(HttpBodyId id) override {
    Result<std::shared_ptr<OpenBody>> found = state_->resources->get<OpenBody>(id);
    if (!found) return over_or_refused(id, found.error());
    // Released, it is cancelled; a pending read still holds the stream, fails with the
    // cancellation and ends there.
    return state_->resources->close(id);
  }

 private:
  // A request or body whose id has no resource any more is over already (sent, read to its
  // end); an id of another kind of resource is the page's mistake.
  Result<Done> over_or_refused(ResourceId id, const std::string& error) const {
    if (state_->resources->contains(id)) return Error{error};
    return done;
  }

  std::shared_ptr<State> state_;
};

}  // namespace

std::unique_ptr<HttpClient> make_soup_http_client(ResourceTable& resources,
                                                  SoupHttpClientOptions options) {
  return std::make_unique<SoupHttpClient>(resources, options);
}

}  // namespace dreva::shell::soup
