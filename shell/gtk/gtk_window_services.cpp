/*
 * Assembles one window's desktop services, wiring the close guard to the dialogs and to the
 * window's destruction.
 */
#include "shell/gtk/gtk_window_services.hpp"

#include "shell/gtk/gtk_dialogs.hpp"

namespace dreva::shell::gtk {

// Members initialise in the header's declaration order: events_ borrows dialogs_ and control_, and
// source_ comes last because it refers to events_ and must disconnect before that goes.
GtkWindowServices::GtkWindowServices(GtkWindow* window, WebKitWebView* view,
                                     EventRegistry& events, const desktop::AppInfo& app,
                                     std::unique_ptr<desktop::Dialogs> dialogs,
                                     const PageDraft* draft)
    : dialogs_(dialogs ? std::move(dialogs) : std::make_unique<GtkDialogs>(window)),
      control_(window),
      clipboard_(GTK_WIDGET(window)),
      events_(events, desktop::CloseGuard{.draft = draft,
                                          .dialogs = dialogs_.get(),
                                          .destroy = [this] { control_.destroy(); }}),
      app_(app),
      source_(window, view, events_) {}

}  // namespace dreva::shell::gtk
