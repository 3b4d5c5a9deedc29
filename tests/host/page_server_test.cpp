// Which embedded file answers a request, and with which content type.
#include <gtest/gtest.h>

#include <map>

#include "shell/content_type.hpp"
#include "shell/page_server.hpp"

namespace dreva::shell {
namespace {

// An in-memory table, so the tests choose which files exist instead of depending on those built
// into the program.
class MapTable final : public FileTable {
 public:
  explicit MapTable(std::map<std::string, std::string, std::less<>> files) : files_(std::move(files)) {}
  // Matches the whole key, case included, and answers a copy of the bytes. A missing key gives
  // nullopt instead of an empty file, which is how the caller can tell that it has to try the next
  // candidate.
  std::optional<Bytes> lookup(std::string_view path) const override {
    auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return Bytes(it->second.begin(), it->second.end());
  }
  // Visits nothing even when the table holds files, so a test that needs to list them cannot use
  // this class as it is.
  void for_each(const std::function<void(std::string_view, std::span<const std::uint8_t>)>&)
      const override {}

 private:
  // The transparent comparator std::less<> lets find take a string_view without building a
  // std::string first.
  std::map<std::string, std::string, std::less<>> files_;
};

// Built on the first call and then shared by the parameterized cases. It is const, so no case can
// change what another one sees.
const MapTable& site() {
  // Keys are stored decoded and with a leading slash: the request "/a%20b.txt" has to find "/a
  // b.txt".
  static const MapTable table({
      {"/index.html", "<!doctype html><title>Dreva Markdown</title>"},
      {"/assets/index-abc.js", "export {};"},
      {"/assets/index-abc.css", "body{}"},
      {"/docs.html", "<!DOCTYPE html>docs"},
      {"/guide/index.html", "<html>guide"},
      {"/a b.txt", "spaced"},
      {"/中文.txt", "unicode"},
  });
  return table;
}

// request is the path as asked, key the table entry expected to answer it, and type the content
// type of that entry. The views point at string literals, which outlive the stored parameters.
struct ServeCase {
  std::string_view request;
  std::string_view key;
  std::string_view type;
};

// Names the case in test output.
void PrintTo(const ServeCase& c, std::ostream* os) { *os << c.request; }

class ServeAppPath : public testing::TestWithParam<ServeCase> {};

// "/docs" has no entry of its own and is answered by "/docs.html"; "/guide" has neither an entry
// nor a "/guide.html" and reaches "/guide/index.html"; "/settings/route" matches nothing and ends
// at "/index.html".
TEST_P(ServeAppPath, FollowsTheFallbacksToTheEntryPage) {
  std::optional<ServedFile> served = serve_app_path(site(), GetParam().request);
  // Stops the case here, because the lines below dereference the optional.
  ASSERT_TRUE(served.has_value()) << GetParam().request;
  EXPECT_EQ(served->key, GetParam().key) << GetParam().request;
  EXPECT_EQ(served->content_type, GetParam().type) << GetParam().request;
}

// The type belongs to the file that is served, not to the name that was asked for:
// "/assets/missing.js" is answered with the entry page and so expects text/html.
INSTANTIATE_TEST_SUITE_P(
    Paths, ServeAppPath,
    testing::Values(ServeCase{"", "/index.html", "text/html"},
                    ServeCase{"/", "/index.html", "text/html"},
                    ServeCase{"/index.html", "/index.html", "text/html"},
                    ServeCase{"/index", "/index.html", "text/html"},
                    ServeCase{"/docs", "/docs.html", "text/html"},
                    ServeCase{"/guide", "/guide/index.html", "text/html"},
                    ServeCase{"/guide/", "/guide/index.html", "text/html"},
                    ServeCase{"/assets/index-abc.js", "/assets/index-abc.js", "text/javascript"},
                    ServeCase{"/assets/index-abc.js/", "/assets/index-abc.js", "text/javascript"},
                    ServeCase{"/assets/index-abc.css", "/assets/index-abc.css", "text/css"},
                    ServeCase{"/%61ssets/index-abc.js", "/assets/index-abc.js", "text/javascript"},
                    ServeCase{"/assets%2Findex-abc.js", "/assets/index-abc.js", "text/javascript"},
                    ServeCase{"/a%20b.txt", "/a b.txt", "text/html"},
                    ServeCase{"/%E4%B8%AD%E6%96%87.txt", "/中文.txt", "text/html"},
                    // Anything else is the page, also keys that differ only in case.
                    ServeCase{"/settings/route", "/index.html", "text/html"},
                    ServeCase{"/INDEX.HTML", "/index.html", "text/html"},
                    ServeCase{"/assets/missing.js", "/index.html", "text/html"},
                    ServeCase{"/%zz", "/index.html", "text/html"}));

TEST(ServeAppPath, FailsOnlyWhenTheEntryPageIsMissing) {
  // There is no "/index.html" here, so the last fallback has nothing to give. A path with its own
  // entry is still answered, which shows that the entry page is not needed up front.
  const MapTable empty(std::map<std::string, std::string, std::less<>>{{"/assets/x.js", "x"}});
  EXPECT_FALSE(serve_app_path(empty, "/nothing").has_value());
  EXPECT_TRUE(serve_app_path(empty, "/assets/x.js").has_value());
}

// An escape needs two hex digits, in either case. "%4" is cut short and "%g1" has a wrong digit,
// so both stay as written instead of failing the request.
TEST(PercentDecode, ReplacesInvalidUtf8AndKeepsMalformedEscapes) {
  EXPECT_EQ(percent_decode("%41%2f%2F"), "A//");
  // The single byte FF is never valid UTF-8, so it becomes U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(percent_decode("%FF"), "\xEF\xBF\xBD");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  EXPECT_EQ(percent_decode("%g1"), "%g1");
}

TEST(ContentType, SignatureFirstThenExtension) {
  struct Case {
    std::string_view path;
    std::string_view bytes;
    std::string_view type;
  };
  using namespace std::string_view_literals;
  // Rows with a zero byte use the sv suffix, which keeps the literal's full length. A plain
  // literal would end at its first zero, and the icon's bytes would arrive as an empty view. Rows
  // with empty content leave only the extension to decide, and an unknown or absent extension
  // gives text/html.
  for (const Case& c : {
           Case{"/favicon-32x32.png", "\x89PNG\r\n\x1a\n...", "image/png"},
           Case{"/favicon.ico", "\0\0\1\0\4\0"sv, "image/vnd.microsoft.icon"},
           Case{"/assets/KaTeX_Main-Regular.woff", "wOFF\0\1"sv, "application/font-woff"},
           Case{"/assets/KaTeX_Main-Regular.ttf", "\0\1\0\0\0\x10"sv, "application/font-sfnt"},
           Case{"/assets/KaTeX_Main-Regular.woff2", "wOF2\0\1"sv, "font/woff2"},
           Case{"/assets/engine.wasm", "\0asm\1\0\0\0"sv, "application/wasm"},
           // A signature outweighs a misleading extension.
           Case{"/assets/not-a-script.js", "\x89PNG\r\n\x1a\n", "image/png"},
           Case{"/assets/page.js", "  <!DOCTYPE html>", "text/html"},
           // svg skips the signature test: its text must not be taken for a page.
           Case{"/icon.svg", "<html><svg/>", "image/svg+xml"},
           Case{"/icon.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml"},
           Case{"/assets/index-abc.js", "export {};", "text/javascript"},
           Case{"/assets/module.mjs", "export {};", "text/javascript"},
           Case{"/assets/index-abc.css", "body{}", "text/css"},
           Case{"/manifest.json", "{}", "application/json"},
           Case{"/assets/font.woff2", "", "font/woff2"},
           Case{"/notes.txt", "plain", "text/html"},
           Case{"/no-extension", "", "text/html"},
       })
    EXPECT_EQ(content_type_for(c.path, std::span(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                                 c.bytes.size())),
              c.type)
        << c.path;
}

}  // namespace
}  // namespace dreva::shell
