// The application context: the constant configuration the host is built from.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "context/application_context.hpp"
#include "shell/schemes.hpp"

namespace dreva::context {
namespace {

// Builds the context from the embedded files and pins down the constants in it: the window, the
// version, the icon and the content policy. Most tests start from this helper, which reports the
// build error and hands over the finished context by move. The version parser and a failing build
// are tested directly, without it.
ApplicationContext build() {
  shell::Result<ApplicationContext> built = build_generated_context(make_embedded_file_table());
  EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error());
  return std::move(built.value());
}

TEST(ApplicationContext, DescribesTheOneMainWindow) {
  const ApplicationContext app = build();
  EXPECT_EQ(app.config.product_name, "Dreva Markdown");
  EXPECT_EQ(app.config.version, "0.1.7");
  // The version is held twice, as text and as three numbers, and both must change together:
  // "0.1.7" parses to 0, 1 and 7.
  EXPECT_EQ(app.package.version, (SemanticVersion{0, 1, 7}));
  // Must stop the test when it fails, because front() on an empty list is undefined.
  ASSERT_EQ(app.config.windows.size(), 1u);
  const shell::WindowSettings& window = app.config.windows.front();
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Dreva Markdown");
  EXPECT_EQ(window.entry_page, "index.html");
  EXPECT_EQ(window.width, 1280.0);
  EXPECT_EQ(window.height, 800.0);
  EXPECT_TRUE(window.create_at_start && window.resizable && window.decorated &&
              window.drops_to_page && window.visible && window.focus);
  EXPECT_FALSE(window.centred || window.fullscreen || window.maximised || window.always_on_top);
  EXPECT_EQ(app.icon.size, 32);
  // Four bytes for each pixel: 32 * 32 * 4 = 4096.
  EXPECT_EQ(app.icon.rgba.size(), 4096u);
  EXPECT_FALSE(app.config.file_system.require_literal_leading_dot);
}

TEST(ApplicationContext, IsTheSameOnEveryBuild) {
  const ApplicationContext a = build();
  const ApplicationContext b = build();
  EXPECT_EQ(a.config.identifier, b.config.identifier);
  EXPECT_EQ(a.config.security.content_policy, b.config.security.content_policy);
  EXPECT_EQ(a.package.description, b.package.description);
  EXPECT_EQ(a.access, b.access);
  EXPECT_EQ(a.files.size(), b.files.size());
}

TEST(ApplicationContext, FailsWhenABuiltInConstantDoesNotParse) {
  shell::Result<ApplicationContext> built =
      build_generated_context(make_embedded_file_table(), ContextInputs{"0.1"});
  ASSERT_FALSE(built.ok());
  EXPECT_NE(built.error().find("0.1"), std::string::npos);
}

TEST(ParseVersion, AcceptsOnlyThreeDecimalNumbers) {
  for (std::string_view good : {"0.1.7", "10.20.30", "0.0.0"}) EXPECT_TRUE(parse_version(good).ok()) << good;
  for (std::string_view bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "-1.2.3", "1..3", "1.2.3 "})
    EXPECT_FALSE(parse_version(bad).ok()) << bad;
}

// The policy as directive -> sources.
std::map<std::string, std::set<std::string>> directives(std::string_view policy) {
  std::map<std::string, std::set<std::string>> out;
  std::stringstream all{std::string(policy)};
  for (std::string part; std::getline(all, part, ';');) {
    std::stringstream words(part);
    std::string name;
    words >> name;
    for (std::string source; words >> source;) out[name].insert(source);
    // Creates the entry even when a directive lists no sources, so it appears with an empty set.
    // For "script-src 'self'; object-src 'none'" the map gets two names with one source each.
    out[name];
  }
  return out;
}

TEST(ContentPolicy, ForbidsInlineScriptAndAdmitsWhatThePageNeeds) {
  const ApplicationContext app = build();
  // Not const, because operator[] inserts. A directive missing from the policy reads as an empty
  // set and fails the comparison instead of throwing.
  auto policy = directives(app.config.security.content_policy);
  EXPECT_EQ(policy["script-src"], (std::set<std::string>{"'self'"}));
  EXPECT_EQ(policy["object-src"], (std::set<std::string>{"'none'"}));
  EXPECT_EQ(policy["base-uri"],
            (std::set<std::string>{"'self'", std::string(shell::kLocalFileScheme) + ":"}));
  EXPECT_TRUE(policy["style-src"].contains("'unsafe-inline'"));
  for (const char* media : {"img-src", "media-src"}) {
    EXPECT_TRUE(policy[media].contains("*")) << media;
    EXPECT_TRUE(policy[media].contains(std::string(shell::kLocalFileScheme) + ":")) << media;
  }
  EXPECT_EQ(policy["frame-src"], (std::set<std::string>{"http:", "https:"}));
  // Covers every directive present, so one added later is held to the same rule; only style-src
  // may allow inline content.
  for (const auto& [name, sources] : policy) {
    EXPECT_FALSE(sources.contains("'unsafe-eval'")) << name;
    if (name != "style-src") {
      EXPECT_FALSE(sources.contains("'unsafe-inline'")) << name;
    }
  }
}

}  // namespace
}  // namespace dreva::context
