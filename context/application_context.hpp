#pragma once
// The application context: the one immutable value the host is built from.

#include <optional>
#include <span>
#include <string_view>

#include "context/access_table.hpp"
#include "context/embedded_file_table.hpp"
#include "shell/result.hpp"
#include "shell/settings.hpp"

namespace dreva::context {

/// A version as major, minor and patch numbers.
struct SemanticVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  bool operator==(const SemanticVersion&) const = default;
};

/// Parses "MAJOR.MINOR.PATCH" (decimal numbers without leading zeros).
shell::Result<SemanticVersion> parse_version(std::string_view text);

/// Installer settings; only the icon list is set.
struct BundleSettings {
  std::span<const std::string_view> icons;
};

/// The configuration of the program and of its one window.
struct ContextConfig {
  std::string_view product_name;
  std::string_view version;
  /// Reverse-domain identifier naming the per-user folders.
  std::string_view identifier;
  std::span<const shell::WindowSettings> windows;
  shell::SecuritySettings security;
  shell::BuildSettings build;
  BundleSettings bundle;
  shell::FileSystemServiceSettings file_system;
};

/// The package's description (for the application service).
struct PackageDescription {
  std::string_view name;
  SemanticVersion version;
  std::string_view authors;
  std::string_view description;
  std::string_view internal_name;
};

/// Everything the host is built from; fixed at build time, immutable after start-up.
struct ApplicationContext {
  ContextConfig config;
  PackageDescription package;
  const AccessTable* access = nullptr;
  EmbeddedFileTable files;
  DefaultIconData icon;
};

/// The constants that are parsed while the context is built.
struct ContextInputs {
  std::string_view version_text;
};

/// The inputs of this build.
ContextInputs built_in_inputs();

/// Builds the context from the built-in constants and `files`; fails only when a built-in
/// constant does not parse.
shell::Result<ApplicationContext> build_generated_context(EmbeddedFileTable files,
                                                          const ContextInputs& inputs =
                                                              built_in_inputs());

/// The start-up thread's body: builds the context and hands it back.
shell::Result<ApplicationContext> context_creation_thread_body(EmbeddedFileTable files,
                                                               const ContextInputs& inputs);

}  // namespace dreva::context
