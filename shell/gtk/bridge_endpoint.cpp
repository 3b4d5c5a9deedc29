/*
 * Turns a POST under the IPC path into a BridgeRequest and sends the dispatcher's result back as
 * the response. answer_bridge_request takes the command from the URL, finds the window and checks
 * the caller, and only then reads the body and parses the arguments. The result may arrive on
 * another thread, so it is carried to the main one, where finish_answer chooses status and content
 * type. The request is held by reference until then.
 */
#include "shell/gtk/bridge_endpoint.hpp"

#include <libsoup/soup.h>

#include <cstdio>
#include <memory>
#include <string_view>

#include "shell/bridge_protocol.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/gtk_window.hpp"
#include "shell/main_loop.hpp"
#include "shell/page_server.hpp"
#include "shell/schemes.hpp"

namespace dreva::shell::gtk {
namespace {

// Escapes are kept, because the caller decodes only the part behind the IPC path.
std::string path_of(const char* uri) {
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED_PATH, nullptr);
  if (!parsed) return "";
  std::string path = g_uri_get_path(parsed);
  g_uri_unref(parsed);
  return path;
}

// A missing header and an empty one both come back as an empty string, so callers cannot tell them
// apart.
std::string header(WebKitURISchemeRequest* request, std::string_view name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (!headers) return "";
  const char* value = soup_message_headers_get_one(headers, std::string(name).c_str());
  return value ? value : "";
}

ByteVector read_body(WebKitURISchemeRequest* request) {
  ByteVector body;
  GInputStream* raw = webkit_uri_scheme_request_get_http_body(request);
  if (!raw) return body;
  // The body stream is handed over with its reference, so it has to be released here.
  auto stream = adopt(raw);
  std::uint8_t buffer[65536];
  for (;;) {
    const gssize n = g_input_stream_read(stream.get(), buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) break;
    body.insert(body.end(), buffer, buffer + n);
  }
  return body;
}

void finish(WebKitURISchemeRequest* request, int status, std::string_view type, ByteVector bytes) {
  // Must come before the move, which empties bytes. The GBytes then owns the moved vector and
  // deletes it when the last reference goes.
  const gsize size = bytes.size();
  auto owned = std::make_unique<ByteVector>(std::move(bytes));
  ByteVector* buffer = owned.release();
  GBytesPtr data(g_bytes_new_with_free_func(
      buffer->data(), size, [](gpointer p) { std::unique_ptr<ByteVector>(static_cast<ByteVector*>(p)); },
      buffer));
  auto stream = adopt(g_memory_input_stream_new_from_bytes(data.get()));
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  const std::string content_type(type);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  // Keeps the result of a call out of caches.
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  // Takes over the headers, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

ByteVector text_bytes(std::string_view text) { return ByteVector(text.begin(), text.end()); }

// The one place where a bridge answer becomes the page's JSON, bytes or plain-string failure.
void finish_answer(WebKitURISchemeRequest* request, const Result<Answer>& answer) {
  // A failure is status 400 with the bare message as text; the three kinds of success share 200
  // and differ in content type. JsonText is sent as it stands, without being parsed again.
  if (!answer) {
    finish(request, 400, "text/plain; charset=utf-8", text_bytes(answer.error()));
    return;
  }
  if (const auto* bytes = std::get_if<ByteVector>(&answer.value())) {
    finish(request, 200, kBytesType, *bytes);
    return;
  }
  if (const auto* text = std::get_if<JsonText>(&answer.value())) {
    finish(request, 200, kJsonType, text_bytes(text->text));
    return;
  }
  // By default dump throws on text that is not valid UTF-8, which a file name may contain; the
  // replace handler writes the replacement character instead.
  finish(request, 200, kJsonType, text_bytes(std::get<nlohmann::json>(answer.value()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
}

void refuse(WebKitURISchemeRequest* request, std::string_view command, std::string_view why) {
  // A string_view need not end in a NUL, so its length is passed along.
  std::fprintf(stderr, "bridge: refused %.*s: %.*s\n", static_cast<int>(command.size()),
               command.data(), static_cast<int>(why.size()), why.data());
  finish_answer(request, Error{"Command " + std::string(command) + " refused: " + std::string(why)});
}

bool on_app_origin(std::string_view uri) {
  // The closing "/" matters: without it, a longer host name that merely begins with the app's
  // would match too.
  const std::string prefix = std::string(kAppOrigin) + "/";
  return uri.starts_with(prefix);
}

}  // namespace

bool is_bridge_request(WebKitURISchemeRequest* request) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  return method && std::string_view(method) == "POST" &&
         path_of(webkit_uri_scheme_request_get_uri(request)).starts_with(kIpcPath);
}

void answer_bridge_request(WebKitURISchemeRequest* request, const BridgeEndpoint& endpoint) {
  // Relies on is_bridge_request having matched the prefix: substr throws when the path is shorter
  // than kIpcPath.
  const std::string command =
      percent_decode(path_of(webkit_uri_scheme_request_get_uri(request)).substr(kIpcPath.size()));
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  GtkShellWindow* window = view && endpoint.window_of ? endpoint.window_of(view) : nullptr;
  if (!window) return refuse(request, command, "the web view belongs to no window");
  // WebKit does not say which frame sent a request: the token proves the app page's own top
  // frame (only its bootstrap script knows it), the view's address proves it still shows the
  // app page, and a browser-sent Origin other than the app's betrays a framed page.
  if (!same_secret(header(request, kTokenHeader), endpoint.token))
    return refuse(request, command, "the call does not carry the page's token");
  const char* view_uri = webkit_web_view_get_uri(view);
  if (!view_uri || !on_app_origin(view_uri))
    return refuse(request, command, "the web view does not show the app page");
  // A request without an Origin header passes here and rests on the two checks above.
  if (const std::string origin = header(request, "Origin"); !origin.empty() && origin != kAppOrigin)
    return refuse(request, command, "the call comes from another origin");

  BridgeRequest call;
  call.command = command;
  call.window_label = std::string(window->label());
  // Set to the constant, not copied from the request: the checks above have established it by now.
  call.origin = std::string(kAppOrigin);
  call.window = window;
  ByteVector body = read_body(request);
  const std::string type = header(request, "Content-Type");
  // When the body is raw bytes, the JSON arguments travel percent-encoded in a header; otherwise
  // the body is the JSON itself. Nothing at all counts as an empty object in both cases.
  if (type.starts_with(kBytesType)) {
    call.body = std::move(body);
    const std::string args = percent_decode(header(request, kArgsHeader));
    call.args = args.empty() ? nlohmann::json::object() : nlohmann::json::parse(args, nullptr, false);
  } else {
    call.args = body.empty() ? nlohmann::json::object() : nlohmann::json::parse(body, nullptr, false);
  }
  // The parse calls above have exceptions turned off and mark bad JSON as discarded, so this one
  // test covers both branches.
  if (call.args.is_discarded()) return finish_answer(request, Error{"invalid JSON arguments"});

  // The answer can come after this function has returned, so the request is kept alive by its own
  // reference.
  auto held = std::shared_ptr<WebKitURISchemeRequest>(
      WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), [](WebKitURISchemeRequest* r) { g_object_unref(r); });
  endpoint.dispatcher->dispatch(std::move(call), [held](Result<Answer> answer) {
    // Shared, so that copying send does not copy the answer, which may hold a whole file.
    auto answered = std::make_shared<Result<Answer>>(std::move(answer));
    auto send = [held, answered] { finish_answer(held.get(), *answered); };
    // WebKit's objects belong to the main thread; a result that is already there is sent without
    // another turn of the loop.
    if (on_main_thread())
      send();
    else
      post_to_main(std::move(send));
  });
}

}  // namespace dreva::shell::gtk
