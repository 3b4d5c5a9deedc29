#pragma once
// What the page may do with its window.

#include <optional>
#include <string_view>

namespace dreva::shell::desktop {

enum class Theme { Light, Dark };

/// The window service's actions on the calling window. Main thread only.
class WindowControl {
 public:
  virtual ~WindowControl() = default;
  virtual void set_title(std::string_view title) = 0;
  /// Nothing: follow the desktop, also when it changes later. The page's
  /// prefers-color-scheme follows the window's theme.
  virtual void set_theme(std::optional<Theme> theme) = 0;
  /// Destroys the window without asking the page again.
  virtual void destroy() = 0;
};

}  // namespace dreva::shell::desktop
