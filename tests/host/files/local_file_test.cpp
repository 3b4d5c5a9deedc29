// The local-file scheme: its URL form, refused paths, byte ranges and the answers' headers.

#include "shell/files/local_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/host/files/scratch_folder.hpp"

namespace dreva::files_test {
namespace {

using shell::files::decide_range;
using shell::files::LocalFileResponse;

// Follows a local file from path to answer in three stages: the URL form and its decoding, the
// choice of bytes for a Range header, and the complete response with status, type and headers. The
// first two are plain functions tested with tables. For the third, the fixture's `get` encodes a
// path, cuts off scheme and host, and passes the rest through the same decoding and scope check
// that a request meets. A response describes the bytes to send, and `read_slice` fetches them
// afterwards.
TEST(LocalFileUrl, EncodesEverySegmentAndKeepsTheSlashes) {
  struct Case {
    std::string_view path, url;
  };
  // Encoding works on UTF-8 bytes, so one Chinese character becomes three escapes. Slashes stay as
  // separators, while "%", "#" and "?" must be escaped, or the URL would be cut or decoded
  // differently.
  const Case cases[] = {
      {"/home/u/a.png", "dreva-file://localhost/home/u/a.png"},
      {"/docs/my shot (2).png", "dreva-file://localhost/docs/my%20shot%20%282%29.png"},
      {"/d/100%#?.png", "dreva-file://localhost/d/100%25%23%3F.png"},
      {"/笔记/图.png", "dreva-file://localhost/%E7%AC%94%E8%AE%B0/%E5%9B%BE.png"},
      {"/a\\b/c+d=e&f", "dreva-file://localhost/a%5Cb/c%2Bd%3De%26f"},
      {"/folder/", "dreva-file://localhost/folder/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::files::local_file_url(c.path), c.url);
    // The decoder takes only the path part of the URL, so the 22 characters of scheme and host are
    // dropped first.
    const std::string_view url_path =
        c.url.substr(std::string_view("dreva-file://localhost").size());
    shell::Result<std::string> back = shell::files::local_file_path(url_path);
    ASSERT_TRUE(back.ok()) << c.path;
    EXPECT_EQ(*back, c.path);
  }
}

TEST(LocalFileUrl, RefusesParentStepsAndTricks) {
  // Parent steps must be looked for after decoding: `%2E%2E` becomes ".." and `b%2F..%2Fc` turns
  // one segment into three. `%00` would end the path early in a C call, `%zz` is not an escape,
  // and the relative and empty paths lack the leading slash.
  const std::string_view refused[] = {"/a/../etc/passwd",
                                      "/a/%2E%2E/b",
                                      "/a/%2e%2E/b",
                                      "/..",
                                      "/a/b%2F..%2Fc",
                                      "/a%00b",
                                      "relative",
                                      "",
                                      "/a/%zz"};
  for (std::string_view path : refused)
    EXPECT_FALSE(shell::files::local_file_path(path).ok()) << path;
  EXPECT_TRUE(shell::files::local_file_path("/a/..b/.../c.").ok())
      << "only a whole \"..\" is a step";
}

TEST(LocalFileRange, DecidesWhichBytesAnswer) {
  struct Case {
    std::optional<std::string_view> header;
    std::uint64_t size;
    int status;
    std::uint64_t first, length;
  };
  // Larger than the most one range answer may carry, so an open-ended range is cut to
  // `kMaxRangeBytes`.
  const std::uint64_t big = 100 * 1024 * 1024;
  // Positions are inclusive: 0-9 is 10 bytes. An end past the file is clipped, so 90-500 of 100
  // gives 90 to 99, and a suffix of 10 starts at 100 - 10 = 90. A range that is well formed but
  // holds no byte of the file gets 416. A header that is reversed, has several ranges or another
  // unit, or overflows 64 bits is ignored, and the whole file is sent with 200.
  const Case cases[] = {
      {std::nullopt, 100, 200, 0, 100},
      {"bytes=0-9", 100, 206, 0, 10},
      {"bytes=90-", 100, 206, 90, 10},
      {"bytes=90-500", 100, 206, 90, 10},
      {"bytes=-10", 100, 206, 90, 10},
      {"bytes=-500", 100, 206, 0, 100},
      {"bytes=99-99", 100, 206, 99, 1},
      {"bytes=100-", 100, 416, 0, 0},
      {"bytes=100-200", 100, 416, 0, 0},
      {"bytes=-0", 100, 416, 0, 0},
      {"bytes=0-", 0, 416, 0, 0},
      {"bytes=0-", big, 206, 0, shell::files::kMaxRangeBytes},
      {"bytes=9-3", 100, 200, 0, 100},
      {"bytes=0-1,5-6", 100, 200, 0, 100},
      {"items=0-1", 100, 200, 0, 100},
      {"bytes=abc", 100, 200, 0, 100},
      {"bytes=99999999999999999999999-", 100, 200, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header.value_or("(none)")) + " of " + std::to_string(c.size));
    const auto decided = decide_range(c.header, c.size);
    EXPECT_EQ(decided.status, c.status);
    EXPECT_EQ(decided.first, c.first);
    EXPECT_EQ(decided.length, c.length);
  }
}

// Names are compared exactly, including case. The placeholder for a missing header makes a failed
// comparison readable.
std::string header(const LocalFileResponse& r, std::string_view name) {
  for (const auto& [key, value] : r.headers)
    if (key == name) return value;
  return "(absent)";
}

class LocalFileAnswerTest : public ::testing::Test {
 protected:
  LocalFileAnswerTest() : check(program_check(scratch.path())) {
    std::filesystem::create_directories(scratch.at("docs/img"));
    std::filesystem::create_directories(scratch.at("data/webview"));
    // A PNG signature under a misleading name: the content decides the type.
    write_all(scratch.at("docs/img/picture.txt"),
              std::string("\x89PNG\r\n\x1a\n", 8) + "0123456789");
    write_all(scratch.at("data/webview/cookies"), "secret");
  }
  // Adding 9 skips "localhost" itself, leaving the path with its leading slash. The first match is
  // the host, since it comes before the path. With no `range` the request counts as one without a
  // Range header.
  LocalFileResponse get(const std::string& path, std::optional<std::string_view> range = {}) {
    const std::string url = shell::files::local_file_url(path);
    return shell::files::answer_local_file(check, url.substr(url.find("localhost") + 9), range);
  }
  // Declared before `check`, which is built from its path.
  ScratchFolder scratch;
  shell::files::PathCheck check;
};

TEST_F(LocalFileAnswerTest, ServesWholeFilesAndSlices) {
  LocalFileResponse whole = get(scratch.at("docs/img/picture.txt"));
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.content_type, "image/png");
  // 8 bytes of signature plus 10 digits.
  EXPECT_EQ(header(whole, "Content-Length"), "18");
  EXPECT_EQ(header(whole, "Accept-Ranges"), "bytes");

  LocalFileResponse slice = get(scratch.at("docs/img/picture.txt"), "bytes=10-13");
  EXPECT_EQ(slice.status, 206);
  EXPECT_EQ(header(slice, "Content-Range"), "bytes 10-13/18");
  EXPECT_EQ(header(slice, "Content-Length"), "4");
  shell::Result<shell::Bytes> bytes = shell::files::read_slice(slice);
  ASSERT_TRUE(bytes.ok());
  // The digits start at offset 8, so offsets 10 to 13 hold "2" to "5".
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "2345");
  for (const auto& response : {whole, slice})
    for (const auto& [key, value] : response.headers)
      EXPECT_FALSE(key.starts_with("Access-Control")) << "no CORS header: " << key;
}

// A recognised binary signature beats the name, as with the JPEG called `photo.png`; plain CSS has
// no signature, so its extension decides. Markdown and text names keep markup as plain text,
// whatever the letter case of the extension, so a note starting with HTML is not rendered as a
// page. `picture.txt` in the fixture shows the limit of that: its PNG signature still wins.
TEST_F(LocalFileAnswerTest, TypeComesFromTheContentAndTheNameOnlyWhereItSaysNothing) {
  struct Case {
    std::string name, content, type;
  };
  // Strings with a NUL that matters are given an explicit length, such as the 11 bytes of the JPEG
  // start; a bare literal would end at the NUL.
  const Case cases[] = {
      {"photo.png", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), "image/jpeg"},
      {"chart.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"></svg>",
       "image/svg+xml"},
      {"anim", "GIF89a\x01\0\x01\0", "image/gif"},
      {"clip.webm", std::string("\x1A\x45\xDF\xA3", 4) + "\x9F\x42\x86\x81\x01webm", "video/webm"},
      {"style.css", "body { color: red }", "text/css"},
      {"page.html", "<!doctype html><title>x</title>", "text/html"},
      // Documents and notes stay text, whatever they begin with.
      {"notes.md", "<!doctype html><script>alert(1)</script>", "text/plain"},
      {"README.MARKDOWN", "<html><body>x</body></html>", "text/plain"},
      {"todo.txt", "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>", "text/plain"},
  };
  for (const Case& c : cases) {
    write_all(scratch.at("docs/" + c.name), c.content);
    EXPECT_EQ(get(scratch.at("docs/" + c.name)).content_type, c.type) << c.name;
  }
}

TEST_F(LocalFileAnswerTest, EveryAnswerIsSandboxedAndNeverSniffedAgain) {
  write_all(scratch.at("docs/page.html"), "<!doctype html><script>parent.postMessage(1)</script>");
  // One answer for each of 200, 206, 416, 404 and 403, since the headers are needed on errors as
  // well as on content. The sandbox keeps a served page's script from running, and `nosniff` keeps
  // the browser from choosing another type.
  const LocalFileResponse answers[] = {
      get(scratch.at("docs/page.html")),
      get(scratch.at("docs/page.html"), "bytes=0-3"),
      get(scratch.at("docs/page.html"), "bytes=999-"),
      get(scratch.at("docs/missing.html")),
      get(scratch.at("data/webview/cookies")),
  };
  for (const LocalFileResponse& answer : answers) {
    EXPECT_EQ(header(answer, "Content-Security-Policy"), "sandbox") << answer.status;
    EXPECT_EQ(header(answer, "X-Content-Type-Options"), "nosniff") << answer.status;
  }
}

TEST_F(LocalFileAnswerTest, AnswersErrorsWithTheirStatus) {
  // The file has 18 bytes, so 17 is the last valid offset and 18 the first one past the end.
  LocalFileResponse beyond = get(scratch.at("docs/img/picture.txt"), "bytes=18-");
  EXPECT_EQ(beyond.status, 416);
  EXPECT_EQ(header(beyond, "Content-Range"), "bytes */18");
  EXPECT_EQ(get(scratch.at("docs/img/missing.png")).status, 404);
  EXPECT_EQ(get(scratch.at("docs/img")).status, 404) << "a folder is no file";
  EXPECT_EQ(get(scratch.at("data/webview/cookies")).status, 403);
  std::filesystem::create_directory_symlink(scratch.at("data/webview"), scratch.at("docs/link"));
  EXPECT_EQ(get(scratch.at("docs/link/cookies")).status, 403);
  // Called without `get`, which would encode the percent signs again as `%25` and so hide the
  // parent step.
  EXPECT_EQ(shell::files::answer_local_file(check, "/docs/%2E%2E/data/webview/cookies", {}).status,
            403);
  // A refused answer carries no resolved path, so it does not reveal where the file lies.
  EXPECT_TRUE(get(scratch.at("data/webview/cookies")).real_path.empty());
}

}  // namespace
}  // namespace dreva::files_test
