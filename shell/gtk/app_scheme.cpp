/*
 * Serves the app's files from a table in memory and passes bridge calls on to their endpoint.
 * WebKit calls answer_request with the registered source; whatever is not a bridge call goes by
 * its URL path to answer_file, at once or when app_file_gate lets it. Both routes finish the
 * request exactly once per call of answer_file, with a file or a not-found error.
 */
#include "shell/gtk/app_scheme.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "shell/content_policy.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/page_server.hpp"
#include "shell/schemes.hpp"

namespace dreva::shell::gtk {
namespace {

// The URL path, still percent-encoded, without query or fragment.
std::string encoded_path_of(const char* uri) {
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED_PATH, nullptr);
  if (!parsed) return "/";
  std::string path = g_uri_get_path(parsed);
  g_uri_unref(parsed);
  return path;
}

void answer_file(WebKitURISchemeRequest* request, const AppSchemeSource* source,
                 const std::string& path) {
  std::optional<ServedFile> file = serve_app_path(*source->files, path);
  if (!file) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // Read before the move below leaves the vector empty.
  const gsize size = file->bytes.size();
  // The GBytes takes over the decompressed buffer and releases it when WebKit is done.
  auto owned = std::make_unique<Bytes>(std::move(file->bytes));
  Bytes* buffer = owned.release();
  // The free function gets the Bytes object, not its data pointer, so deleting that object
  // releases the memory too.
  GBytesPtr bytes(g_bytes_new_with_free_func(
      buffer->data(), size, [](gpointer p) { std::unique_ptr<Bytes>(static_cast<Bytes*>(p)); },
      buffer));
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  const std::string type(file->content_type);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // An empty policy means that no policy header is sent.
  if (!source->content_policy.empty())
    soup_message_headers_append(headers, std::string(kContentPolicyHeader).c_str(),
                                std::string(source->content_policy).c_str());
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void answer_request(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto* source = static_cast<const AppSchemeSource*>(user_data);
  // Tested first, so a bridge call meets neither the gate nor the file table.
  if (source->bridge && is_bridge_request(request)) {
    answer_bridge_request(request, *source->bridge);
    return;
  }
  std::string path = encoded_path_of(webkit_uri_scheme_request_get_uri(request));
  if (!source->app_file_gate) return answer_file(request, source, path);
  // The gate may answer after this handler has returned, so the request needs a reference of its
  // own; copies of the callback share it.
  auto held = std::make_shared<GObjectPtr<WebKitURISchemeRequest>>(
      WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
  source->app_file_gate(path, [held, source, path] { answer_file(held->get(), source, path); });
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const AppSchemeSource& source) {
  const std::string scheme(kAppScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // The cast only fits the untyped user data: answer_request reads it back as const. Without a
  // destroy function, WebKit never frees the source.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer_request,
                                         const_cast<AppSchemeSource*>(&source), nullptr);
}

}  // namespace dreva::shell::gtk
