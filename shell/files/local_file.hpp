#pragma once
// The local-file scheme: how the page addresses a local file, and how such a request is
// answered. Its origin is not the app's, it sends no CORS header and it refuses ".." segments,
// so a page framed inside a document cannot read local files through it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/file_table.hpp"
#include "shell/files/path_check.hpp"
#include "shell/result.hpp"

namespace dreva::shell::files {

/// Host part of every local-file URL.
inline constexpr std::string_view kLocalFileHost = "localhost";

/// The longest slice one range answer carries; a longer range is answered in part (with its
/// true Content-Range), which media players follow with further requests.
inline constexpr std::uint64_t kMaxRangeBytes = 8 * 1024 * 1024;

/// "dreva-file://localhost" followed by the absolute `path` with every segment percent-encoded
/// (all but ASCII letters, digits and "-._~") and the "/" between segments kept.
std::string local_file_url(std::string_view path);

/// The absolute file path that the (still percent-encoded) URL path names. Refused: a ".."
/// segment (also encoded), a NUL, a path that is not absolute.
Result<std::string> local_file_path(std::string_view encoded_url_path);

/// Which bytes of a file of `size` bytes answer a request with this Range header.
struct RangeDecision {
  /// 200 (the whole file), 206 (a slice) or 416 (nothing satisfiable).
  int status = 200;
  std::uint64_t first = 0;
  /// Number of bytes sent.
  std::uint64_t length = 0;
};

/// Only a single "bytes=" range is honoured; a header that is malformed, of another unit or
/// with several ranges is ignored (the whole file), as HTTP allows.
RangeDecision decide_range(std::optional<std::string_view> range_header, std::uint64_t size);

/// A complete answer of the local-file scheme.
struct LocalFileResponse {
  int status = 200;
  std::string reason;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  /// The real path and the slice to send (status 200 and 206); empty for errors.
  std::string real_path;
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};

/// Adds the headers every answer of the local-file scheme carries: `Content-Security-Policy:
/// sandbox` and `X-Content-Type-Options: nosniff`.
void add_policy_headers(LocalFileResponse& response);

/// Answers a GET of the local-file scheme: 403 for a refused path (".." or outside the
/// file-system scope), 404 for a missing file or a folder, 416 for an unsatisfiable range,
/// else 200 or 206 with the content type sniffed from the file's first bytes (Markdown and
/// text files, by their name, as text/plain). Every answer carries the policy headers.
LocalFileResponse answer_local_file(const PathCheck& check, std::string_view encoded_url_path,
                                    std::optional<std::string_view> range_header);

/// Reads the slice of a 200 or 206 answer (for small answers and for tests; the scheme streams
/// whole files).
Result<Bytes> read_slice(const LocalFileResponse& response);

}  // namespace dreva::shell::files
