// The HTTP client against small servers on 127.0.0.1 run by the test in its own main loop:
// the scope on every hop, streamed bodies, cancelling, redirects and credentials, proxies.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <optional>

#include "context/access_table.hpp"
#include "context/url_scope_check.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/http_commands.hpp"
#include "shell/soup/soup_http_client.hpp"

namespace dreva::shell {
namespace {

using gtk::GObjectPtr;
using Json = nlohmann::json;

// Runs the main context until `done` holds; the guard only stops a hang.
void spin_until(const std::function<bool()>& done) {
  // Microseconds, so the limit is 20 s. The loop below does not block in an iteration, because a
  // blocking one with no events would never get back to checking the time. The assertion leaves
  // only this function, so callers must still be ready for a missing answer.
  const gint64 give_up = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < give_up) g_main_context_iteration(nullptr, FALSE);
  ASSERT_TRUE(done()) << "no answer";
}

// What one server saw of a request.
struct Seen {
  std::string method;
  std::string path;
  // An optional, so that a header that was not sent differs from one sent with an empty value.
  std::optional<std::string> authorization;
  std::optional<std::string> keep;
  std::string body;
};

// Copies the value, because the pointer belongs to the message's headers and is not to be kept
// beyond them. A missing header gives nullopt.
std::optional<std::string> header(SoupMessageHeaders* headers, const char* name) {
  const char* value = soup_message_headers_get_one(headers, name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// Runs in the same main context as the client, so it answers only while spin_until turns the loop,
// and no locking is needed. Each request is recorded first and then answered according to its
// path: a redirect, a stream held open, a request never answered, a 404, or a plain "ok".
class TestServer {
 public:
  TestServer() : server_(SOUP_SERVER(soup_server_new(nullptr, nullptr))) {
    // No path is given, so this one handler gets every request. It receives this object's address,
    // so the server object must stay where it is.
    soup_server_add_handler(server_.get(), nullptr, &TestServer::handle, this, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system choose a free one, so several servers can run side by side.
    soup_server_listen_local(server_.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error);
    EXPECT_EQ(error, nullptr);
    // The chosen port is known only from the addresses the server reports. The list and its
    // elements belong to the caller, hence the full free below.
    GSList* uris = soup_server_get_uris(server_.get());
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  // Stops listening before the members that the handler uses are destroyed.
  ~TestServer() { soup_server_disconnect(server_.get()); }

  // The host can be given as "localhost" to reach the same server under a different origin.
  std::string url(std::string_view path, std::string_view host = "127.0.0.1") const {
    return "http://" + std::string(host) + ":" + std::to_string(port_) + std::string(path);
  }
  const std::vector<Seen>& seen() const { return seen_; }
  bool stream_finished() const { return finished_; }
  // Sends the held stream's last piece and ends it.
  void release_stream() {
    // There is something to release only after a request for /stream has arrived. Setting the
    // pointer back to null below makes a second call for the same stream fail here.
    ASSERT_NE(held_, nullptr);
    SoupMessageBody* body = soup_server_message_get_response_body(held_);
    soup_message_body_append(body, SOUP_MEMORY_COPY, "two\n", 4);
    soup_message_body_complete(body);
    // Resumes the message so that the piece just added and the end of the body are written out.
    soup_server_message_unpause(held_);
    held_ = nullptr;
    finished_ = true;
  }

 private:
  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable* query,
                     gpointer data) {
    auto* self = static_cast<TestServer*>(data);
    SoupMessageHeaders* in = soup_server_message_get_request_headers(message);
    SoupMessageBody* request_body = soup_server_message_get_request_body(message);
    // Recorded before the path is looked at, so a request to /hold is seen although it gets no
    // answer. The body's data pointer may be null for an empty body and is replaced by an empty
    // text.
    self->seen_.push_back({soup_server_message_get_method(message), path,
                           header(in, "Authorization"), header(in, "X-Keep"),
                           std::string(request_body->data ? request_body->data : "",
                                       static_cast<std::size_t>(request_body->length))});
    const std::string_view where = path;
    SoupMessageHeaders* out = soup_server_message_get_response_headers(message);
    if (where == "/redirect") {
      const char* to = query ? static_cast<const char*>(g_hash_table_lookup(query, "to")) : nullptr;
      const char* status =
          query ? static_cast<const char*>(g_hash_table_lookup(query, "status")) : nullptr;
      // The query may set the status and the target. Without them the answer is a 302 that leads
      // back to /redirect itself, which makes an endless chain.
      soup_server_message_set_status(message, status ? std::atoi(status) : 302, nullptr);
      soup_message_headers_append(out, "Location", to ? to : "/redirect");
    } else if (where == "/stream") {
      soup_server_message_set_status(message, 200, nullptr);
      // Chunked, because the length is not known yet. The body is not marked complete here, so the
      // response stays open after "one\n" until release_stream adds the rest.
      soup_message_headers_set_encoding(out, SOUP_ENCODING_CHUNKED);
      soup_message_headers_append(out, "X-Test", "streamed");
      soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY,
                               "one\n", 4);
      self->held_ = message;
    } else if (where == "/hold") {
      // This message is not resumed anywhere, so a request to /hold stays pending until the client
      // gives it up.
      soup_server_message_pause(message);
      self->paused_.push_back(message);
    } else if (where == "/missing") {
      soup_server_message_set_status(message, 404, nullptr);
      soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, "nope", 4);
    } else {
      soup_server_message_set_status(message, 200, nullptr);
      soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, "ok", 2);
    }
  }

  GObjectPtr<SoupServer> server_;
  int port_ = 0;
  std::vector<Seen> seen_;
  // Borrowed from the server, and set only between a /stream request and its release.
  SoupServerMessage* held_ = nullptr;
  std::vector<SoupServerMessage*> paused_;
  bool finished_ = false;
};

// Header pairs as the page sends them: [[name, value], ...].
Json pairs(std::initializer_list<std::vector<std::string>> list) {
  // Starts as an explicit array, because a braced list of pairs that begin with a text would be
  // turned into a JSON object. The inner lists may have any length, so a malformed entry of three
  // texts can be built as well.
  Json array = Json::array();
  for (const auto& pair : list) array.push_back(pair);
  return array;
}

// A bare TCP listener on 127.0.0.1 that counts connections, answers each with `reply` as it
// is and closes it.
class RawListener {
 public:
  explicit RawListener(std::string reply)
      : service_(g_socket_service_new()), reply_(std::move(reply)) {
    GError* error = nullptr;
    GObjectPtr<GInetAddress> loopback(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
    GObjectPtr<GSocketAddress> address(g_inet_socket_address_new(loopback.get(), 0));
    GSocketAddress* bound = nullptr;
    // Binds to port 0 and hands back the address really used, from which the port is read; that
    // address is ours to release.
    g_socket_listener_add_address(G_SOCKET_LISTENER(service_.get()), address.get(),
                                  G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr, &bound,
                                  &error);
    EXPECT_EQ(error, nullptr);
    port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
    g_signal_connect(service_.get(), "incoming", G_CALLBACK(&RawListener::incoming), this);
  }
  ~RawListener() { g_socket_service_stop(service_.get()); }
  int connections() const { return connections_; }
  // The scheme is only text: the same port can be addressed as http or as https, whatever the
  // listener really speaks.
  std::string origin(std::string_view scheme) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
  }

 private:
  static gboolean incoming(GSocketService*, GSocketConnection* connection, GObject*,
                           gpointer data) {
    auto* self = static_cast<RawListener*>(data);
    // Counted before anything is written, so a connection that fails later still counts.
    ++self->connections_;
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    // The request is never read; the reply goes out at once. It is small, so writing it
    // synchronously does not hold up the main loop.
    g_output_stream_write_all(out, self->reply_.data(), self->reply_.size(), nullptr, nullptr,
                              nullptr);
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    // TRUE marks the connection as handled, so no further handler is called for it.
    return TRUE;
  }

  GObjectPtr<GSocketService> service_;
  std::string reply_;
  guint16 port_ = 0;
  int connections_ = 0;
};

// Takes the scope from the program's own access table instead of a copy, so the tests follow a
// change of the rules there.
const UrlPolicy kScope = [](std::string_view url) {
  return context::url_allowed(context::access_table().command_scopes[0].scope, url);
};

class HttpClientTest : public testing::Test {
 protected:
  // Turns a command that answers through a callback into a plain call by running the main loop
  // until the callback has come. An unknown command name starts nothing and ends as "no answer"
  // after the time limit of spin_until.
  Result<CommandAnswer> run(std::string_view command, const Json& args) {
    std::optional<Result<CommandAnswer>> answer;
    for (const HttpCommand& c : http_commands())
      if (c.key == command)
        c.run(*client_, args, kScope,
              [&](Result<CommandAnswer> a) { answer.emplace(std::move(a)); });
    spin_until([&] { return answer.has_value(); });
    return answer ? std::move(*answer) : Result<CommandAnswer>(Error{"no answer"});
  }
  // For commands that answer with JSON. A failure is reported but does not stop the test; the
  // caller gets a null value and carries on.
  Json json_of(std::string_view command, const Json& args) {
    Result<CommandAnswer> answer = run(command, args);
    EXPECT_TRUE(answer.ok()) << command << ": " << (answer.ok() ? "" : answer.error());
    return answer.ok() ? std::get<Json>(*answer) : Json();
  }
  // An empty text is the end of the body, so a failed read gives "<error>" to keep the two apart.
  std::string chunk(const Json& body) {
    Result<CommandAnswer> answer = run("http.fetch_read_body", {{"rid", body}});
    EXPECT_TRUE(answer.ok()) << (answer.ok() ? "" : answer.error());
    if (!answer.ok()) return "<error>";
    const Bytes& bytes = std::get<Bytes>(*answer);
    return std::string(bytes.begin(), bytes.end());
  }
  // Only builds the request and returns its id; nothing is sent before send is called with that
  // id.
  Json fetch(const std::string& url, Json headers = Json::array(), std::string method = "GET",
             std::string body = "") {
    Json bytes = Json::array();
    // Read as unsigned, so bytes from 0x80 become 128 to 255 and not negative numbers.
    for (unsigned char c : body) bytes.push_back(c);
    return json_of("http.fetch",
                   {{"method", method}, {"url", url}, {"headers", headers}, {"body", bytes}});
  }
  Result<CommandAnswer> send(const Json& request) {
    return run("http.fetch_send", {{"rid", request}});
  }
  // Starts a command whose answer the test waits for later.
  void start(std::string_view command, const Json& args,
             std::optional<Result<CommandAnswer>>& answer) {
    // Unlike run it does not turn the main loop. The callback writes into the caller's variable,
    // which therefore has to live until the answer is there.
    for (const HttpCommand& c : http_commands())
      if (c.key == command)
        c.run(*client_, args, kScope,
              [&](Result<CommandAnswer> a) { answer.emplace(std::move(a)); });
  }
  // The page lets go of `id` as resources_close does, or of every id as a new page does.
  void release(bool page_replaced, const Json& id) {
    if (page_replaced)
      resources_.clear();
    else
      ASSERT_TRUE(resources_.close(id.get<ResourceId>()).ok());
  }

  // The bridge's table, as in the program: it outlives the client.
  ResourceTable resources_;
  // Declared after the table because its initialiser uses it, and members are initialised in the
  // order of their declaration.
  std::unique_ptr<HttpClient> client_ = soup::make_soup_http_client(resources_);
  TestServer server_;
};

TEST_F(HttpClientTest, BuildsOnlyRequestsInsideTheScopeWithCleanHeaders) {
  struct BuildCase {
    std::string url;
    Json headers;
    std::string method;
    std::string says;  // empty: built
  };
  // User information and lookalike hosts are judged as in the scope's own tests. A line break in a
  // header value could start a second header, a colon or blank in a name could do much the same,
  // and a blank in the method would change the request line, so each is refused when the request
  // is built. A header entry has to be exactly a name and a value.
  for (const BuildCase& c : {
           BuildCase{server_.url("/"), Json::array(), "GET", ""},
           BuildCase{"http://localhost:1/v1/chat/completions", Json::array(), "POST", ""},
           BuildCase{"https://api.example.com/v1", Json::array(), "POST", ""},
           BuildCase{"http://example.com/", Json::array(), "GET", "not allowed"},
           BuildCase{"http://127.0.0.1.evil.com/", Json::array(), "GET", "not allowed"},
           BuildCase{"http://127.0.0.1@evil.com/", Json::array(), "GET", "not allowed"},
           BuildCase{"ftp://127.0.0.1/", Json::array(), "GET", "not allowed"},
           BuildCase{"not a url", Json::array(), "GET", "not allowed"},
           BuildCase{server_.url("/"), pairs({{"Authorization", "Bearer sk-1\r\nX-Evil: 1"}}),
                     "GET", "invalid value of HTTP header Authorization"},
           BuildCase{server_.url("/"), pairs({{"X-A: b", "c"}}), "GET", "invalid HTTP header name"},
           BuildCase{server_.url("/"), pairs({{"X-A", "c", "d"}}), "GET", "headers"},
           BuildCase{server_.url("/"), Json::array(), "GET /x", "invalid HTTP method"},
       }) {
    Result<CommandAnswer> built =
        run("http.fetch",
            {{"method", c.method}, {"url", c.url}, {"headers", c.headers}, {"body", nullptr}});
    // An empty text says that the request must be built; otherwise the error has to contain the
    // text.
    if (c.says.empty()) {
      EXPECT_TRUE(built.ok()) << c.url << ": " << (built.ok() ? "" : built.error());
    } else {
      ASSERT_FALSE(built.ok()) << c.url;
      EXPECT_NE(built.error().find(c.says), std::string::npos) << built.error();
      EXPECT_EQ(built.error().find("sk-1"), std::string::npos) << "header values are never shown";
    }
  }
  EXPECT_TRUE(server_.seen().empty()) << "building sends nothing";
}

TEST_F(HttpClientTest, HandsOverEachChunkBeforeTheResponseEnds) {
  const Json request = fetch(server_.url("/stream"), pairs({{"Accept", "text/event-stream"}}));
  Result<CommandAnswer> sent = send(request);
  ASSERT_TRUE(sent.ok()) << sent.error();
  // A reference into the answer, which therefore stays in scope for the whole test.
  const Json& head = std::get<Json>(*sent);
  EXPECT_EQ(head["status"], 200);
  EXPECT_EQ(head["statusText"], "OK");
  EXPECT_EQ(head["url"], server_.url("/stream"));
  // Two plain texts in braces make a JSON array, so this looks for the exact pair of name and
  // value.
  EXPECT_NE(std::find(head["headers"].begin(), head["headers"].end(), Json{"X-Test", "streamed"}),
            head["headers"].end())
      << head["headers"];

  // The order matters: the first piece is read while the server still holds the response open. A
  // client that collected the whole body first would never answer here, and the read would run
  // into the time limit.
  EXPECT_EQ(chunk(head["rid"]), "one\n");
  EXPECT_FALSE(server_.stream_finished()) << "the first piece came while the response was open";
  server_.release_stream();
  EXPECT_EQ(chunk(head["rid"]), "two\n");
  EXPECT_EQ(chunk(head["rid"]), "") << "the end";
  EXPECT_FALSE(run("http.fetch_read_body", {{"rid", head["rid"]}}).ok()) << "a body ends once";
  EXPECT_FALSE(send(request).ok()) << "a request is sent once";
  EXPECT_EQ(resources_.size(), 0u) << "neither the sent request nor the ended body keeps its id";
}

TEST_F(HttpClientTest, AnswersErrorStatusesWithTheirBody) {
  Result<CommandAnswer> sent = send(fetch(server_.url("/missing")));
  // A 404 is a successful answer of the command; a failure is kept for requests that got no
  // response.
  ASSERT_TRUE(sent.ok()) << sent.error();
  const Json& head = std::get<Json>(*sent);
  EXPECT_EQ(head["status"], 404);
  EXPECT_EQ(head["statusText"], "Not Found");
  EXPECT_EQ(chunk(head["rid"]), "nope");
}

TEST_F(HttpClientTest, CancellingTheBodyFailsThePendingReadAndEveryLaterOne) {
  Result<CommandAnswer> sent = send(fetch(server_.url("/stream")));
  ASSERT_TRUE(sent.ok()) << sent.error();
  const Json body = std::get<Json>(*sent)["rid"];
  EXPECT_EQ(chunk(body), "one\n");

  std::optional<Result<CommandAnswer>> pending;
  // Taken by its position, so this depends on the order of the command table. The server has
  // nothing more to send, so the read stays pending until the cancel.
  http_commands()[2].run(*client_, {{"rid", body}}, kScope,
                         [&](Result<CommandAnswer> a) { pending.emplace(std::move(a)); });
  EXPECT_TRUE(json_of("http.fetch_cancel_body", {{"rid", body}}).is_null());
  spin_until([&] { return pending.has_value(); });
  ASSERT_FALSE(pending->ok());
  // The pending callback is still called, with an error; a caller that waits for it is not left
  // hanging.
  EXPECT_NE(pending->error().find("cancelled"), std::string::npos) << pending->error();
  EXPECT_FALSE(run("http.fetch_read_body", {{"rid", body}}).ok());
  server_.release_stream();
}

TEST_F(HttpClientTest, CancellingTheRequestStopsItsSendBeforeOrDuringIt) {
  // Cancelled before it is sent: the id can still be used, but sending fails at once and the
  // server sees nothing.
  const Json early = fetch(server_.url("/"));
  json_of("http.fetch_cancel", {{"rid", early}});
  Result<CommandAnswer> refused = send(early);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "request cancelled");
  EXPECT_TRUE(server_.seen().empty());

  const Json held = fetch(server_.url("/hold"));
  std::optional<Result<CommandAnswer>> pending;
  http_commands()[1].run(*client_, {{"rid", held}}, kScope,
                         [&](Result<CommandAnswer> a) { pending.emplace(std::move(a)); });
  // Waits until the server has the request, so the cancel really meets a send under way. The list
  // was empty before, as just checked, so any entry is this request.
  spin_until([&] { return !server_.seen().empty(); });
  json_of("http.fetch_cancel", {{"rid", held}});
  spin_until([&] { return pending.has_value(); });
  ASSERT_FALSE(pending->ok());
  EXPECT_EQ(pending->error(), "request cancelled");
}

TEST_F(HttpClientTest, ReleasingTheRequestsIdStopsItsSendBeforeOrDuringIt) {
  // Closing the single id and clearing the whole table must have the same effect, so each way goes
  // through all the steps.
  for (const bool page_replaced : {false, true}) {
    SCOPED_TRACE(page_replaced ? "page replaced" : "closed");
    const Json early = fetch(server_.url("/"));
    release(page_replaced, early);
    Result<CommandAnswer> refused = send(early);
    ASSERT_FALSE(refused.ok());
    // A different text than after a cancel: the id itself is gone, so there is no request left to
    // be called cancelled.
    EXPECT_EQ(refused.error(), "resource id " + early.dump() + " not found");

    // The list keeps growing over both rounds, so the arrival of the held request is recognised by
    // an increase and not by a non-empty list.
    const std::size_t seen = server_.seen().size();
    const Json held = fetch(server_.url("/hold"));
    std::optional<Result<CommandAnswer>> pending;
    start("http.fetch_send", {{"rid", held}}, pending);
    spin_until([&] { return server_.seen().size() > seen; });
    release(page_replaced, held);
    spin_until([&] { return pending.has_value(); });
    ASSERT_FALSE(pending->ok());
    EXPECT_EQ(pending->error(), "request cancelled");
    EXPECT_EQ(resources_.size(), 0u);
  }
  // The early requests went to "/", so only /hold in the list proves that none of them was sent.
  for (const Seen& request : server_.seen()) EXPECT_EQ(request.path, "/hold");
}

TEST_F(HttpClientTest, ReleasingTheBodysIdFailsThePendingReadAndEveryLaterOne) {
  for (const bool page_replaced : {false, true}) {
    SCOPED_TRACE(page_replaced ? "page replaced" : "closed");
    Result<CommandAnswer> sent = send(fetch(server_.url("/stream")));
    ASSERT_TRUE(sent.ok()) << sent.error();
    const Json body = std::get<Json>(*sent)["rid"];
    EXPECT_EQ(chunk(body), "one\n");

    std::optional<Result<CommandAnswer>> pending;
    start("http.fetch_read_body", {{"rid", body}}, pending);
    // Released straight after the start, with no turn of the main loop in between; the read
    // already begun must still get its error.
    release(page_replaced, body);
    spin_until([&] { return pending.has_value(); });
    ASSERT_FALSE(pending->ok());
    EXPECT_EQ(pending->error(), "response body cancelled");
    Result<CommandAnswer> later = run("http.fetch_read_body", {{"rid", body}});
    ASSERT_FALSE(later.ok());
    EXPECT_EQ(later.error(), "resource id " + body.dump() + " not found");
    // Cancelling is harmless when the body is gone: it answers null, while reading from the same
    // id is an error.
    EXPECT_TRUE(json_of("http.fetch_cancel_body", {{"rid", body}}).is_null()) << "already over";
    // Ends the server's side of this response, so that the next round starts with a new held
    // stream.
    server_.release_stream();
  }
}

TEST_F(HttpClientTest, FollowsRedirectsWithinTheScopeAndKeepsCredentialsAtHome) {
  // It listens on another port, and a different port makes it a different origin.
  TestServer other;
  struct RedirectCase {
    std::string name;
    std::string status;
    std::string to;
    std::string method;  // what the last hop used
    std::string body;    // what the last hop carried
  };
  // After a 302 or 303 the POST goes on as a GET without a body, while 307 and 308 repeat the
  // method and the body "{}".
  for (const RedirectCase& c : {
           RedirectCase{"another origin", "302", other.url("/echo", "localhost"), "GET", ""},
           RedirectCase{"same origin, keeps the method", "307", server_.url("/echo"), "POST", "{}"},
           RedirectCase{"see other", "303", other.url("/echo"), "GET", ""},
           RedirectCase{"permanent, keeps the method", "308", other.url("/echo"), "POST", "{}"},
       }) {
    SCOPED_TRACE(c.name);
    // Both servers collect requests over all the cases, so the counts taken here show which
    // entries belong to this one.
    const std::size_t before_here = server_.seen().size();
    const std::size_t before_there = other.seen().size();
    // The target stands inside a query value, so its special characters are escaped. The text is
    // allocated by GLib and freed once the address is put together.
    gchar* escaped = g_uri_escape_string(c.to.c_str(), nullptr, TRUE);
    const std::string from = server_.url("/redirect?status=" + c.status + "&to=" + escaped);
    g_free(escaped);
    Result<CommandAnswer> sent = send(fetch(
        from, pairs({{"Authorization", "Bearer sk-secret"}, {"X-Keep", "kept"}}), "POST", "{}"));
    ASSERT_TRUE(sent.ok()) << sent.error();
    EXPECT_EQ(std::get<Json>(*sent)["url"], c.to);

    EXPECT_EQ(server_.seen()[before_here].authorization, "Bearer sk-secret")
        << "the first hop has it";
    // If this server has seen a second request, the redirect stayed here and its last entry is the
    // final hop; otherwise that hop is the first new entry on the other server.
    const Seen& last = server_.seen().size() > before_here + 1 ? server_.seen().back()
                                                               : other.seen().at(before_there);
    EXPECT_EQ(last.path, "/echo");
    EXPECT_EQ(last.method, c.method);
    EXPECT_EQ(last.body, c.body);
    EXPECT_EQ(last.keep, "kept");
    // This holds for the same-origin case too: its last hop goes over plain HTTP, so the
    // credentials are dropped there as well. Other headers, such as X-Keep, travel on.
    EXPECT_EQ(last.authorization, std::nullopt) << "never to another origin or over plain http";
  }
}

TEST_F(HttpClientTest, RefusesARedirectOutOfTheScopeAndEndlessRedirects) {
  Result<CommandAnswer> out =
      send(fetch(server_.url("/redirect?to=http%3A%2F%2Fexample.com%2Fsteal")));
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), "url not allowed on the configured scope: http://example.com/steal");

  // Without a target /redirect leads to itself, and each hop is inside the scope, so only the
  // limit on the number of hops can end it.
  Result<CommandAnswer> loop = send(fetch(server_.url("/redirect")));
  ASSERT_FALSE(loop.ok());
  EXPECT_EQ(loop.error(), "too many redirects");
}

TEST_F(HttpClientTest, SpeaksTlsForHttps) {
  // A peer that answers plain HTTP: a plain client would take it, a TLS client must refuse.
  RawListener plain("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  // The control: over http the same listener gives a usable answer, so the failure below is due to
  // the scheme alone.
  Result<CommandAnswer> as_http = send(fetch(plain.origin("http") + "/"));
  ASSERT_TRUE(as_http.ok()) << as_http.error();
  Result<CommandAnswer> as_https = send(fetch(plain.origin("https") + "/"));
  ASSERT_FALSE(as_https.ok());
  EXPECT_NE(as_https.error().find("TLS"), std::string::npos) << as_https.error();
  // Both attempts reached the listener, so the second failed while speaking to the peer and was
  // not refused beforehand.
  EXPECT_EQ(plain.connections(), 2);
}

TEST_F(HttpClientTest, HandsOverHeadersThatAreNotUtf8AsValidText) {
  // E9 is é in Latin-1, but in UTF-8 it opens a three-byte sequence that never comes, so it turns
  // into one U+FFFD in the status text and in the header value.
  RawListener latin1("HTTP/1.1 200 Caf\xe9\r\nX-Name: caf\xe9\r\nContent-Length: 0\r\n\r\n");
  Result<CommandAnswer> sent = send(fetch(latin1.origin("http") + "/"));
  ASSERT_TRUE(sent.ok()) << sent.error();
  const Json& head = std::get<Json>(*sent);
  EXPECT_EQ(head["statusText"], "Caf\uFFFD");
  EXPECT_NE(std::find(head["headers"].begin(), head["headers"].end(), Json{"X-Name", "caf\uFFFD"}),
            head["headers"].end())
      << head["headers"];
  // The JSON library throws when it writes out text that is not valid UTF-8, which is what would
  // happen here if the raw byte had been kept.
  EXPECT_NO_THROW(head.dump());
}

TEST(HttpClientProxy, LoopbackRequestsNeverGoThroughTheProxy) {
  // A "proxy" that only counts who connects to it.
  RawListener proxy("");
  // The list of hosts to leave out is null, so this resolver would send loopback requests through
  // the proxy too. If they go directly, the client itself has seen to it.
  GObjectPtr<GProxyResolver> resolver(
      g_simple_proxy_resolver_new(proxy.origin("http").c_str(), nullptr));
  ResourceTable resources;
  auto client = soup::make_soup_http_client(resources, {.proxy_resolver = resolver.get()});
  TestServer server;

  // Works on the client's own interface instead of the commands, because this client is made with
  // its own proxy resolver.
  auto send = [&](const std::string& url) {
    Result<HttpRequestId> id = client->build({"GET", url, {}, {}}, kScope);
    EXPECT_TRUE(id.ok());
    std::optional<Result<HttpResponse>> answer;
    client->send(*id, [&](Result<HttpResponse> r) { answer.emplace(std::move(r)); });
    spin_until([&] { return answer.has_value(); });
    return std::move(*answer);
  };
  Result<HttpResponse> local = send(server.url("/"));
  ASSERT_TRUE(local.ok()) << local.error();
  EXPECT_EQ(local->status, 200u);
  // The exception has to cover the name localhost as well as the numeric address.
  Result<HttpResponse> local_by_name = send(server.url("/", "localhost"));
  ASSERT_TRUE(local_by_name.ok()) << local_by_name.error();
  EXPECT_EQ(proxy.connections(), 0);

  // The proxy is really in use for everything else.
  EXPECT_FALSE(send("https://api.example.com/").ok());
  EXPECT_GE(proxy.connections(), 1);
}

}  // namespace
}  // namespace dreva::shell
