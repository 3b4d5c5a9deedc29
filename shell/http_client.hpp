#pragma once
// The page's HTTP client: requests built, sent and read in steps, with a streamed body.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/file_table.hpp"
#include "shell/resource_table.hpp"
#include "shell/result.hpp"

namespace dreva::shell {

/// Header name and value pairs, in order; a name may repeat.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

/// What the page asks to send.
struct HttpRequest {
  std::string method;
  std::string url;
  HttpHeaders headers;
  Bytes body;
};

/// Resource id of a built request, until it has been sent; closing it cancels the request.
using HttpRequestId = ResourceId;
/// Resource id of a response body, until it has been read to its end or cancelled; closing it
/// cancels the body.
using HttpBodyId = ResourceId;

/// The head of the final response (after the redirects the client followed).
struct HttpResponse {
  unsigned status = 0;
  std::string status_text;
  /// The URL that answered.
  std::string url;
  HttpHeaders headers;
  HttpBodyId body = 0;
};

/// Decides whether a URL may be requested; asked for the first URL and for every redirect.
using UrlPolicy = std::function<bool(std::string_view url)>;

/// Requests of the page. Every call and every answer happens on the main thread.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  /// Checks the request (URL within `policy`, header texts) and keeps it until it is sent.
  virtual Result<HttpRequestId> build(HttpRequest request, UrlPolicy policy) = 0;
  /// Sends the request, following redirects itself, and answers the final response's head.
  virtual void send(HttpRequestId id, std::function<void(Result<HttpResponse>)> done) = 0;
  /// Answers the next piece of the body as soon as it arrives; an empty piece is the end.
  virtual void read_body(HttpBodyId id, std::function<void(Result<Bytes>)> done) = 0;
  /// Stops the request: a pending or later send fails. An id without a resource is already
  /// over; one of another kind of resource is refused.
  virtual Result<Done> cancel(HttpRequestId id) = 0;
  /// Stops the body: a pending read fails, and so does every later one. An id without a
  /// resource is already over; one of another kind of resource is refused.
  virtual Result<Done> cancel_body(HttpBodyId id) = 0;
};

/// The error text of a URL outside the policy.
std::string url_not_allowed_message(std::string_view url);

}  // namespace dreva::shell
