/*
 * Answers WebKit's requests for the local file scheme with a whole file, a byte range of one, or
 * an error text. Each request becomes a Job carried by a GTask: answer_request fills it on the
 * main loop, work decides the answer on a worker thread, and finish turns that answer into a
 * WebKit response back on the main loop. The steps use the Job strictly one after the other, so it
 * needs no lock.
 */
#include "shell/gtk/local_file_scheme.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string>

#include "shell/files/local_file.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/schemes.hpp"

namespace dreva::shell::gtk {
namespace {

// One request in flight: what the worker needs and what it hands back.
struct Job {
  const LocalFileSource* source = nullptr;
  std::string encoded_path;
  std::optional<std::string> range;
  files::LocalFileResponse response;
  // A slice read on the worker (206); a whole file is streamed from disk instead.
  std::optional<Bytes> slice;
};

// Adds the policy headers itself, because it replaces an answer, headers included, when reading
// fails later.
files::LocalFileResponse not_found(std::string reason) {
  files::LocalFileResponse response;
  response.status = 404;
  response.reason = std::move(reason);
  files::add_policy_headers(response);
  return response;
}

std::string encoded_path_of(const char* uri) {
  // Keeps percent escapes in the path: "a%2Fb" stays as it is instead of turning into "a/b" before
  // the worker's check sees it.
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED_PATH, nullptr);
  if (!parsed) return "";
  std::string path = g_uri_get_path(parsed);
  g_uri_unref(parsed);
  return path;
}

void work(GTask* task, gpointer, gpointer task_data, GCancellable*) {
  auto* job = static_cast<Job*>(task_data);
  std::optional<std::string_view> range;
  if (job->range) range = *job->range;
  job->response = files::answer_local_file(job->source->check, job->encoded_path, range);
  if (job->response.status == 206) {
    Result<Bytes> bytes = files::read_slice(job->response);
    if (bytes)
      job->slice = std::move(*bytes);
    else
      job->response = not_found(bytes.error());
  }
  // TRUE even for a failed request: failures travel as a status in job->response, so finish never
  // reads the task's result.
  g_task_return_boolean(task, TRUE);
}

void finish(GObject*, GAsyncResult* result, gpointer user_data) {
  // Takes over the reference that answer_request added, releasing it on return.
  auto request = adopt(static_cast<WebKitURISchemeRequest*>(user_data));
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
  files::LocalFileResponse& answer = job->response;

  GObjectPtr<GInputStream> stream;
  if (answer.status == 200) {
    auto file = adopt(g_file_new_for_path(answer.real_path.c_str()));
    GError* raw_error = nullptr;
    stream = GObjectPtr<GInputStream>(G_INPUT_STREAM(g_file_read(file.get(), nullptr, &raw_error)));
    // The file can vanish or become unreadable after the worker's check; the 404 then replaces the
    // whole answer and its reason becomes the body below.
    if (!stream) {
      GErrorPtr error(raw_error);
      answer = not_found(error->message);
    }
  }
  if (answer.status == 206 && job->slice) {
    // The GBytes takes over the slice and releases it when WebKit is done.
    Bytes* owned = std::make_unique<Bytes>(std::move(*job->slice)).release();
    GBytesPtr bytes(g_bytes_new_with_free_func(
        owned->data(), owned->size(),
        [](gpointer p) { std::unique_ptr<Bytes>(static_cast<Bytes*>(p)); }, owned));
    stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  }
  if (!stream) {
    GBytesPtr empty(g_bytes_new(answer.reason.data(), answer.reason.size()));
    stream = adopt(g_memory_input_stream_new_from_bytes(empty.get()));
  }
  // Must match the stream chosen above: a 206 for 100 bytes announces answer.length, while a 404
  // with a nine-byte reason announces 9.
  const gint64 length = answer.status == 200 || answer.status == 206
                            ? static_cast<gint64>(answer.length)
                            : static_cast<gint64>(answer.reason.size());
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                        answer.reason.c_str());
  webkit_uri_scheme_response_set_content_type(
      response.get(), answer.content_type.empty() ? "text/plain" : answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  soup_message_headers_append(
      headers, "Content-Type",
      answer.content_type.empty() ? "text/plain" : answer.content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request.get(), response.get());
}

void answer_request(WebKitURISchemeRequest* request, gpointer user_data) {
  auto job = std::make_unique<Job>();
  job->source = static_cast<const LocalFileSource*>(user_data);
  job->encoded_path = encoded_path_of(webkit_uri_scheme_request_get_uri(request));
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request))
    if (const char* range = soup_message_headers_get_one(headers, "Range")) job->range = range;
  // The request stays referenced until the main loop finishes it.
  GTask* task = g_task_new(nullptr, nullptr, finish, g_object_ref(request));
  // The task owns the Job from here and deletes it when it is finalised, which is after finish has
  // run.
  g_task_set_task_data(task, job.release(),
                       [](gpointer p) { std::unique_ptr<Job>(static_cast<Job*>(p)); });
  g_task_run_in_thread(task, work);
  g_object_unref(task);
}

}  // namespace

// Only the address of source is kept, with no destroy function, so source must outlive the
// context's requests, including those still on a worker.
void register_local_file_scheme(WebKitWebContext* context, const LocalFileSource& source) {
  const std::string scheme(kLocalFileScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer_request,
                                         const_cast<LocalFileSource*>(&source), nullptr);
}

}  // namespace dreva::shell::gtk
