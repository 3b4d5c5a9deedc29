/*
 * Builds the value the host starts from out of built-in constants, the caller's embedded files and
 * a version text. The version is the one input that is parsed, so it is also the one way building
 * can fail. Configuration and package description are then filled in and joined with the shared
 * access table and the default icon. Much of the result is views and spans into constants here,
 * which is why those are static.
 */
#include "context/application_context.hpp"

#include <array>
#include <charconv>

#include "context/product.hpp"
#include "shell/content_policy.hpp"

namespace dreva::context {
namespace {

constexpr std::string_view kProductName = "Dreva Markdown";
constexpr std::string_view kIdentifier = "app.dreva.markdown";

// The label must stay the one the access table grants commands to, or the page loses all its
// commands.
constexpr std::array kWindows{shell::WindowSettings{
    .label = "main",
    .title = kProductName,
    .entry_page = "index.html",
    .width = 1280.0,
    .height = 800.0,
    .create_at_start = true,
    .drops_to_page = true,
    .centred = false,
    .resizable = true,
}};

constexpr std::array<std::string_view, 1> kLocalFileScope{"**"};

constexpr std::array<std::string_view, 6> kBundleIcons{
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
    "icons/icon.icns", "icons/icon.ico",    "icons/icon.png"};

shell::Result<unsigned> parse_number(std::string_view part, std::string_view whole) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  // The whole part must be a plain number: from_chars stops at the '-' of "3-beta", so the end
  // test refuses it, and a value too large for unsigned sets the error. "0" passes, "01" does not.
  if (part.empty() || error != std::errc() || end != part.data() + part.size() ||
      (part.size() > 1 && part.front() == '0'))
    return shell::Error{"invalid version \"" + std::string(whole) + "\""};
  return value;
}

}  // namespace

shell::Result<SemanticVersion> parse_version(std::string_view text) {
  const std::size_t first = text.find('.');
  // Without a first dot the search is skipped and npos carried on, so one test below covers both
  // missing dots.
  const std::size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos)
    return shell::Error{"invalid version \"" + std::string(text) + "\""};
  shell::Result<unsigned> major = parse_number(text.substr(0, first), text);
  shell::Result<unsigned> minor = parse_number(text.substr(first + 1, second - first - 1), text);
  shell::Result<unsigned> patch = parse_number(text.substr(second + 1), text);
  for (const auto* part : {&major, &minor, &patch})
    if (!*part) return shell::Error{part->error()};
  return SemanticVersion{*major, *minor, *patch};
}

ContextInputs built_in_inputs() { return ContextInputs{product::kVersionText}; }

shell::Result<ApplicationContext> build_generated_context(EmbeddedFileTable files,
                                                          const ContextInputs& inputs) {
  shell::Result<SemanticVersion> version = parse_version(inputs.version_text);
  if (!version) return shell::Error{version.error()};
  // The version here is a view of the caller's text, not a copy, so that text must outlive the
  // context.
  const ContextConfig config{
      .product_name = kProductName,
      .version = inputs.version_text,
      .identifier = kIdentifier,
      .windows = kWindows,
      // The page renders documents written by others while it holds the bridge: it gets a
      // content-security policy although the program's first form had none.
      .security = {.content_policy = shell::kContentPolicy,
                   .local_files = {.enabled = true, .scope = kLocalFileScope}},
      .build = {},
      .bundle = {.icons = kBundleIcons},
      .file_system = {.require_literal_leading_dot = false},
  };
  const PackageDescription package{
      .name = kProductName,
      .version = *version,
      .authors = "you",
      .description = product::kDescription,
      .internal_name = "app",
  };
  return ApplicationContext{config, package, &access_table(), std::move(files),
                            generated::kDefaultIcon};
}

// Adds no step of its own; a version that does not parse comes back as the result's error.
shell::Result<ApplicationContext> context_creation_thread_body(EmbeddedFileTable files,
                                                               const ContextInputs& inputs) {
  return build_generated_context(std::move(files), inputs);
}

}  // namespace dreva::context
