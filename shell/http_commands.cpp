/*
 * Turns the page's JSON calls into HttpClient calls and the client's results into answers. A
 * request moves in steps tied by ids: http.fetch builds it, http.fetch_send takes that id and
 * answers the response head with a second id for the body, and http.fetch_read_body takes the
 * second id, once per piece, until a piece is empty. Either stage is cancelled by its own id.
 * Nothing is kept here between calls, and malformed arguments are answered as errors before the
 * client is called.
 */
#include "shell/http_commands.hpp"
#include "shell/utf8_text.hpp"

#include <glib.h>

#include <array>

namespace dreva::shell {

std::string url_not_allowed_message(std::string_view url) {
  return "url not allowed on the configured scope: " + std::string(url);
}

namespace {

using Json = nlohmann::json;

Error invalid(std::string_view name, std::string_view kind) {
  return Error{"http: argument " + std::string(name) + " must be " + std::string(kind)};
}

Result<std::uint32_t> id_arg(const Json& args) {
  // Reading as int64 also turns away unsigned values too large for it: 18446744073709551615
  // becomes -1 and fails the lower bound. 4294967295 passes and 4294967296 does not, so the
  // narrowing at the end loses nothing.
  const auto found = args.is_object() ? args.find("rid") : args.end();
  if (!args.is_object() || found == args.end() || !found->is_number_integer() ||
      found->get<std::int64_t>() < 0 || found->get<std::int64_t>() > UINT32_MAX)
    return invalid("rid", "an id");
  return found->get<std::uint32_t>();
}

// Never echoes a header value or body: they may hold credentials.
Result<HttpRequest> request_arg(const Json& args) {
  if (!args.is_object()) return invalid("method", "a text");
  HttpRequest request;
  const auto method = args.find("method");
  if (method == args.end() || !method->is_string()) return invalid("method", "a text");
  request.method = method->get<std::string>();
  const auto url = args.find("url");
  if (url == args.end() || !url->is_string()) return invalid("url", "a text");
  request.url = url->get<std::string>();
  if (const auto headers = args.find("headers"); headers != args.end() && !headers->is_null()) {
    if (!headers->is_array()) return invalid("headers", "a list of [name, value] pairs");
    for (const Json& pair : *headers) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
        return invalid("headers", "a list of [name, value] pairs");
      request.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  }
  // Absent and null both mean an empty body. [72, 105] gives two bytes; a single 256, -1 or 1.5
  // refuses the whole request, so no value is cut down to fit a byte.
  if (const auto body = args.find("body"); body != args.end() && !body->is_null()) {
    if (!body->is_array()) return invalid("body", "a list of bytes");
    request.body.reserve(body->size());
    for (const Json& byte : *body) {
      if (!byte.is_number_integer() || byte.get<std::int64_t>() < 0 ||
          byte.get<std::int64_t>() > 255)
        return invalid("body", "a list of bytes");
      request.body.push_back(byte.get<std::uint8_t>());
    }
  }
  return request;
}

// Servers may send any bytes in a header; JSON texts must be UTF-8.
Json headers_json(const HttpHeaders& headers) {
  // A list of pairs rather than an object, so a repeated name keeps each of its values in order;
  // without headers the answer is [], not null.
  Json list = Json::array();
  for (const auto& [name, value] : headers) list.push_back({valid_utf8(name), valid_utf8(value)});
  return list;
}

void fetch(HttpClient& client, const Json& args, const UrlPolicy& policy, AnswerCallback answer) {
  Result<HttpRequest> request = request_arg(args);
  if (!request) return answer(Error{request.error()});
  // The policy is handed over here together with the request; the later steps work from an id and
  // ignore theirs.
  Result<HttpRequestId> id = client.build(std::move(*request), policy);
  if (!id) return answer(Error{id.error()});
  answer(CommandAnswer(Json(*id)));
}

void send(HttpClient& client, const Json& args, const UrlPolicy&, AnswerCallback answer) {
  Result<std::uint32_t> id = id_arg(args);
  if (!id) return answer(Error{id.error()});
  // The callback owns the answer, since the response may come after this function has returned.
  client.send(*id, [answer = std::move(answer)](Result<HttpResponse> response) {
    if (!response) return answer(Error{response.error()});
    answer(CommandAnswer(Json{{"status", response->status},
                              {"statusText", valid_utf8(response->status_text)},
                              {"url", response->url},
                              {"headers", headers_json(response->headers)},
                              {"rid", response->body}}));
  });
}

void read_body(HttpClient& client, const Json& args, const UrlPolicy&, AnswerCallback answer) {
  Result<std::uint32_t> id = id_arg(args);
  if (!id) return answer(Error{id.error()});
  client.read_body(*id, [answer = std::move(answer)](Result<Bytes> chunk) {
    if (!chunk) return answer(Error{chunk.error()});
    // The piece goes out as bytes, not as a JSON list; the empty one that marks the end takes the
    // same way.
    answer(CommandAnswer(std::move(*chunk)));
  });
}

void cancel(HttpClient& client, const Json& args, const UrlPolicy&, AnswerCallback answer) {
  Result<std::uint32_t> id = id_arg(args);
  if (!id) return answer(Error{id.error()});
  if (Result<Done> stopped = client.cancel(*id); !stopped)
    return answer(Error{stopped.error()});
  answer(CommandAnswer(Json(nullptr)));
}

void cancel_body(HttpClient& client, const Json& args, const UrlPolicy&, AnswerCallback answer) {
  Result<std::uint32_t> id = id_arg(args);
  if (!id) return answer(Error{id.error()});
  if (Result<Done> stopped = client.cancel_body(*id); !stopped)
    return answer(Error{stopped.error()});
  answer(CommandAnswer(Json(nullptr)));
}

constexpr std::array kCommands{
    HttpCommand{"http.fetch", fetch},
    HttpCommand{"http.fetch_send", send},
    HttpCommand{"http.fetch_read_body", read_body},
    HttpCommand{"http.fetch_cancel", cancel},
    HttpCommand{"http.fetch_cancel_body", cancel_body},
};

}  // namespace

// The span points into an array of static storage, so it stays valid for the whole run.
std::span<const HttpCommand> http_commands() { return kCommands; }

}  // namespace dreva::shell
