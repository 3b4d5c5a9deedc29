/*
 * Answers requests for single local files named by percent-encoded URL paths, and builds such URLs
 * in the other direction. answer_local_file decodes the path, puts it through the caller's
 * PathCheck, opens the real path that comes back, then lets the file's size and the Range header
 * settle status and slice. The answer describes the slice but holds none of its bytes: read_slice
 * opens real_path again to fetch them. Nothing is shared between calls; all that later steps need
 * travels in LocalFileResponse.
 */
#include "shell/files/local_file.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include "shell/files/file_errors.hpp"
#include "shell/schemes.hpp"

namespace dreva::shell::files {
namespace {

// The type is guessed from the file's start alone: one page of it, read in one call.
constexpr std::size_t kSniffBytes = 4096;

// Compared as plain ASCII ranges, not with isalnum, so the locale cannot let other bytes through
// unescaped.
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one segment; nothing when an escape is malformed.
std::optional<std::string> decode_segment(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Two characters must follow the "%". In "a%4" the sign is at 1 and the size is 3, so 1 + 2 >=
    // 3 refuses it, while "%41" passes with 2 < 3.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hex_value(text[i + 1]);
    const int lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "%2F" gives 2 * 16 + 15 = 47, the "/". Each escape is decoded once: "%252e" becomes the text
    // "%2e" and is not decoded again.
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

// Takes digits only: from_chars accepts no sign or space for an unsigned value, the end test
// refuses a tail as in "12x", and a number beyond 64 bits is an error, not a wrapped value.
std::optional<std::uint64_t> number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Leaves real_path empty, which is how read_slice knows that there is no content to read.
LocalFileResponse refusal(int status, std::string reason) {
  LocalFileResponse response;
  response.status = status;
  response.reason = std::move(reason);
  response.content_type = "text/plain";
  add_policy_headers(response);
  return response;
}

// A picture or a clip under a text name still shows; SVG is markup and counts as text here.
bool is_binary_media(std::string_view type) {
  return (type.starts_with("image/") && type != "image/svg+xml") || type.starts_with("audio/") ||
         type.starts_with("video/");
}

// Documents and notes are shown as what they are, whatever their first bytes look like.
constexpr std::string_view kTextExtensions[] = {".md",   ".markdown", ".mdown", ".mkd",
                                                ".mkdn", ".txt",      ".text"};

// Looks at the last path component only, so a dot in a folder name does not count. "Notes.MD"
// matches as ".md"; a name whose only dot comes first, such as ".txt", is a hidden file without
// extension and does not match.
bool is_text_file(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string extension(name.substr(dot));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::find(std::begin(kTextExtensions), std::end(kTextExtensions), extension) !=
         std::end(kTextExtensions);
}

struct GFreeDeleter {
  void operator()(gchar* p) const { g_free(p); }
};

using GCharOwner = std::unique_ptr<gchar, GFreeDeleter>;

// GLib hands back a newly allocated string, so it is owned here and copied out before it is freed.
// A missing type becomes an empty string.
std::string mime_of(const GCharOwner& content_type) {
  GCharOwner mime(content_type ? g_content_type_get_mime_type(content_type.get()) : nullptr);
  return mime ? mime.get() : "";
}

// The MIME type of the file's first bytes; the name decides only where the bytes say nothing
// more than "some text" or "some bytes" (CSS, JavaScript).
std::string sniff_type(const std::string& path, int fd) {
  std::uint8_t head[kSniffBytes];
  // Reading at an explicit offset leaves the descriptor's position alone. A failed read counts as
  // zero bytes, so the guess still goes on.
  const ssize_t n = ::pread(fd, head, sizeof head, 0);
  const gsize size = n > 0 ? static_cast<gsize>(n) : 0;
  gboolean uncertain = FALSE;
  std::string mime = mime_of(GCharOwner(g_content_type_guess(nullptr, head, size, &uncertain)));
  if (uncertain || mime.empty() || mime == "text/plain" || mime == "application/octet-stream") {
    std::string named =
        mime_of(GCharOwner(g_content_type_guess(path.c_str(), head, size, nullptr)));
    if (!named.empty()) mime = std::move(named);
  }
  return mime.empty() ? "application/octet-stream" : mime;
}

}  // namespace

void add_policy_headers(LocalFileResponse& response) {
  // A local HTML or SVG file, even framed by a remote page, runs nothing and gets an origin of
  // its own, so it can read no other local file; and no answer is taken for another type.
  response.headers.emplace_back("Content-Security-Policy", "sandbox");
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
}

std::string local_file_url(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = std::string(kLocalFileScheme) + "://" + std::string(kLocalFileHost);
  // local_file_path accepts only paths that begin with "/", so one is put in front where it is
  // missing.
  if (path.empty() || path.front() != '/') url.push_back('/');
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '/' || unreserved(c)) {
      url.push_back(ch);
    } else {
      // Escapes work byte by byte: the UTF-8 letter "é" (C3 A9) becomes "%C3%A9". A "%" in a file
      // name is escaped too, so decoding restores the name exactly.
      url.push_back('%');
      url.push_back(kHex[c >> 4]);
      url.push_back(kHex[c & 15]);
    }
  }
  return url;
}

Result<std::string> local_file_path(std::string_view encoded) {
  if (encoded.empty() || encoded.front() != '/') return Error{"not an absolute path"};
  std::string path;
  std::size_t start = 1;
  // With "<=" the empty segment after a trailing slash is still handled: for "/a/" start reaches
  // 3, equal to the size, and the result keeps its last "/". A lone "/" also comes out as "/".
  while (start <= encoded.size()) {
    std::size_t end = encoded.find('/', start);
    if (end == std::string_view::npos) end = encoded.size();
    // The path is split before decoding, and the tests below look at the decoded text, so "%2e%2e"
    // is caught like "..".
    std::optional<std::string> segment = decode_segment(encoded.substr(start, end - start));
    if (!segment) return Error{"malformed percent escape"};
    if (*segment == "..") return Error{"a \"..\" segment is refused"};
    // open takes a C string, which would end at the NUL and name a different file.
    if (segment->find('\0') != std::string::npos) return Error{"a NUL byte is refused"};
    // An encoded "/" would join two segments behind the ".." test's back.
    if (segment->find('/') != std::string::npos) return Error{"an encoded \"/\" is refused"};
    path += "/" + *segment;
    start = end + 1;
  }
  return path;
}

// A header that cannot be understood falls back to the whole file, which is not capped; 416 is
// kept for well-formed ranges that select no byte.
RangeDecision decide_range(std::optional<std::string_view> header, std::uint64_t size) {
  const RangeDecision whole{200, 0, size};
  if (!header) return whole;
  std::string_view spec = trim(*header);
  constexpr std::string_view kUnit = "bytes=";
  if (!spec.starts_with(kUnit)) return whole;
  spec = trim(spec.substr(kUnit.size()));
  if (spec.find(',') != std::string_view::npos) return whole;
  const std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view from = trim(spec.substr(0, dash));
  const std::string_view to = trim(spec.substr(dash + 1));
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  if (from.empty()) {
    // "-N": the last N bytes.
    const std::optional<std::uint64_t> suffix = number(to);
    if (!suffix) return whole;
    // Zero bytes cannot be a slice, and an empty file has no last byte: size - 1 below would wrap
    // round.
    if (*suffix == 0 || size == 0) return {416, 0, 0};
    // For a file of 1000 bytes, "-200" gives 800 to 999, and "-5000" is cut to 0 to 999.
    first = *suffix >= size ? 0 : size - *suffix;
    last = size - 1;
  } else {
    const std::optional<std::uint64_t> start = number(from);
    if (!start) return whole;
    std::optional<std::uint64_t> end;
    if (!to.empty()) {
      end = number(to);
      // A backward range such as "500-100" counts as malformed, not as unsatisfiable.
      if (!end || *end < *start) return whole;
    }
    // Also catches an empty file, so size - 1 in the next step cannot wrap round.
    if (*start >= size) return {416, 0, 0};
    first = *start;
    // An end beyond the file is pulled back: "900-5000" of 1000 bytes becomes 900 to 999.
    last = end && *end < size ? *end : size - 1;
  }
  // Both ends are inclusive, hence the + 1. "bytes=0-" on a file of 20971520 bytes is cut to
  // 8388608, so the answer ends at byte 8388607.
  const std::uint64_t length = std::min(last - first + 1, kMaxRangeBytes);
  return {206, first, length};
}

LocalFileResponse answer_local_file(const PathCheck& check, std::string_view encoded_url_path,
                                    std::optional<std::string_view> range_header) {
  Result<std::string> path = local_file_path(encoded_url_path);
  if (!path) return refusal(403, path.error());
  Result<std::string> real = check(*path);
  if (!real) return refusal(403, real.error());
  // Never opened blocking: a FIFO named like a picture would hold the thread.
  const int fd = ::open(real->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return refusal(errno == EACCES ? 403 : 404, std::strerror(errno));
  // Closes the descriptor on each return below; the answer passes on the path, not the descriptor.
  struct FdClose {
    int fd;
    ~FdClose() { ::close(fd); }
  } closer{fd};
  struct stat info{};
  // Asked of the open descriptor, not the path, so type and size belong to the very file that is
  // sniffed below.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return refusal(404, "not a file");
  const auto size = static_cast<std::uint64_t>(info.st_size);

  const RangeDecision range = decide_range(range_header, size);
  LocalFileResponse response;
  response.status = range.status;
  add_policy_headers(response);
  response.headers.emplace_back("Accept-Ranges", "bytes");
  if (range.status == 416) {
    response.reason = "Range Not Satisfiable";
    response.content_type = "text/plain";
    response.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    return response;
  }
  response.reason = range.status == 206 ? "Partial Content" : "OK";
  response.content_type = sniff_type(*real, fd);
  // The extension comes from the requested path, not the resolved one: a link called notes.md is
  // shown as text whatever its target is called.
  if (is_text_file(*path) && !is_binary_media(response.content_type))
    response.content_type = "text/plain";
  response.real_path = *real;
  response.first = range.first;
  response.length = range.length;
  response.headers.emplace_back("Content-Length", std::to_string(range.length));
  // The header wants the last byte inclusive: first 900 and length 100 of 1000 give "bytes
  // 900-999/1000". A 206 slice has at least one byte, so the subtraction cannot wrap round.
  if (range.status == 206)
    response.headers.emplace_back("Content-Range",
                                  "bytes " + std::to_string(range.first) + "-" +
                                      std::to_string(range.first + range.length - 1) + "/" +
                                      std::to_string(size));
  return response;
}

Result<Bytes> read_slice(const LocalFileResponse& response) {
  if (response.real_path.empty()) return Error{"no content"};
  Result<int> opened = open_regular_file(response.real_path, response.real_path);
  if (!opened) return Error{opened.error()};
  const int fd = *opened;
  Bytes bytes(static_cast<std::size_t>(response.length));
  std::size_t done_bytes = 0;
  // One pread may return less than asked for, so the loop goes on from where the last one stopped.
  while (done_bytes < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + done_bytes, bytes.size() - done_bytes,
                              static_cast<off_t>(response.first + done_bytes));
    if (n < 0 && errno == EINTR) continue;
    // If the file has shrunk since it was answered, reading ends early and the resize below drops
    // the unfilled tail, so the result can be shorter than length.
    if (n <= 0) break;
    done_bytes += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(done_bytes);
  return bytes;
}

}  // namespace dreva::shell::files
