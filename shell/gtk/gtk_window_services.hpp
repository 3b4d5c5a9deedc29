#pragma once
// The services of one window, assembled: dialogs, window control, clipboard, listeners and
// the sources of its events.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/desktop/desktop_commands.hpp"
#include "shell/gtk/gtk_clipboard.hpp"
#include "shell/gtk/gtk_window_control.hpp"
#include "shell/gtk/gtk_window_events.hpp"

namespace dreva::shell::gtk {

/// Everything the dialog, window, event and app commands of one window act on. Lives as long
/// as the window's web view; main thread only.
class GtkWindowServices {
 public:
  /// `dialogs`: the native dialogs when null; the test build passes its scripted answers.
  /// `events`: the bridge's registry of the page's listeners.
  GtkWindowServices(GtkWindow* window, WebKitWebView* view, EventRegistry& events,
                    const desktop::AppInfo& app,
                    std::unique_ptr<desktop::Dialogs> dialogs = nullptr,
                    const PageDraft* draft = nullptr);

  /// What the commands act on.
  desktop::DesktopServices services() { return {*dialogs_, control_, app_, &clipboard_}; }
  /// The window's events, for the test build's synthetic file drop.
  desktop::WindowEvents& events() { return events_; }

 private:
  std::unique_ptr<desktop::Dialogs> dialogs_;
  GtkWindowControl control_;
  GtkClipboardReader clipboard_;
  desktop::WindowEvents events_;
  const desktop::AppInfo& app_;
  GtkWindowEventSource source_;
};

}  // namespace dreva::shell::gtk
