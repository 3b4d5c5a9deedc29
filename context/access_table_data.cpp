/*
 * Holds the access table as compile-time constants and hands out one shared instance. Each grant
 * ties a command key to a window label, an origin and an optional scope id; the ids lead to URL
 * lists, and two path lists bound the file-system service. The access check walks the grants, so a
 * command whose key is absent is refused whether or not it has a handler. The table keeps only
 * views and spans into the arrays here, whose static storage keeps them valid for the whole run.
 */
#include "context/access_table.hpp"

#include <array>

namespace dreva::context {
namespace {
// Used by the access check as a glob on the caller's window label. It has no wildcard, so a window
// labelled "settings" would match no entry and have every command refused. The window settings in
// the application context carry the same label; the two have to change together.
constexpr std::string_view kMain = "main";
// The grant of a command without a URL scope: the call is allowed, but no id is added to the
// grant's scope list. A caller whose origin is Remote does not match it and is refused.
constexpr AllowedCommand kLocalMain{kMain, OriginKind::Local, std::nullopt};
// http_scope(3) gives the window "main", the Local origin and id 3. It has to be constexpr because
// the constexpr command list calls it. The id is not checked against the scope list, so a new id
// needs an entry there as well.
constexpr AllowedCommand http_scope(std::uint64_t id) { return {kMain, OriginKind::Local, id}; }

// The program's own catalogue: one permission per own command.
constexpr std::array<std::string_view, 1> kAllow_get_startup_files{"get_startup_files"};
// Each permission needs a named array, since Permission keeps only a span and does not own the
// names it points to.
constexpr std::array<std::string_view, 1> kAllow_open_devtools{"open_devtools"};
constexpr std::array<std::string_view, 1> kAllow_print_window{"print_window"};
// Naming the command here does not grant it; the page can call it because the command list has an
// entry under the same key.
constexpr std::array<std::string_view, 1> kAllow_run_command{"run_command"};
// The access check does not read this catalogue: it looks at the command list and the file-system
// service's name. Removing a permission here therefore does not stop a call, and a new own command
// needs an entry in the command list to be callable.
constexpr std::array kOwnPermissions{
    Permission{"allow-get-startup-files", kAllow_get_startup_files},
    Permission{"allow-open-devtools", kAllow_open_devtools},
    Permission{"allow-print-window", kAllow_print_window},
    Permission{"allow-run-command", kAllow_run_command},
};

// Every key is granted once to the window "main" on the app origin. The credential entries
// serve the settings store's AI key (read, write, delete of its one entry).
constexpr std::array kCommands{
    CommandEntry{"get_startup_files", kLocalMain},
    CommandEntry{"open_devtools", kLocalMain},
    CommandEntry{"print_window", kLocalMain},
    CommandEntry{"run_command", kLocalMain},
    CommandEntry{"app.name", kLocalMain},
    CommandEntry{"app.version", kLocalMain},
    CommandEntry{"app.shell_version", kLocalMain},
    CommandEntry{"app.identifier", kLocalMain},
    CommandEntry{"app.bundle_type", kLocalMain},
    CommandEntry{"app.default_window_icon", kLocalMain},
    CommandEntry{"app.supports_multiple_windows", kLocalMain},
    CommandEntry{"app.register_listener", kLocalMain},
    CommandEntry{"app.remove_listener", kLocalMain},
    CommandEntry{"clipboard.read_image", kLocalMain},
    CommandEntry{"dialog.message", kLocalMain},
    CommandEntry{"draft.get", kLocalMain},
    CommandEntry{"draft.put", kLocalMain},
    CommandEntry{"host.file_size_limit", kLocalMain},
    CommandEntry{"dialog.open", kLocalMain},
    CommandEntry{"dialog.save", kLocalMain},
    CommandEntry{"event.emit", kLocalMain},
    CommandEntry{"event.emit_to", kLocalMain},
    CommandEntry{"event.listen", kLocalMain},
    CommandEntry{"event.unlisten", kLocalMain},
    CommandEntry{"fs.exists", kLocalMain},
    CommandEntry{"fs.mkdir", kLocalMain},
    CommandEntry{"fs.read_dir", kLocalMain},
    CommandEntry{"fs.read_file", kLocalMain},
    CommandEntry{"fs.read_text_file", kLocalMain},
    CommandEntry{"fs.read_text_file_lines", kLocalMain},
    CommandEntry{"fs.read_text_file_lines_next", kLocalMain},
    CommandEntry{"fs.stat", kLocalMain},
    CommandEntry{"fs.fingerprint", kLocalMain},
    CommandEntry{"fs.write_file", kLocalMain},
    CommandEntry{"fs.write_text_file", kLocalMain},
    CommandEntry{"fs.remove", kLocalMain},
    CommandEntry{"fs.open", kLocalMain},
    CommandEntry{"fs.write", kLocalMain},
    CommandEntry{"http.fetch", http_scope(1)},
    CommandEntry{"http.fetch_cancel", http_scope(2)},
    CommandEntry{"http.fetch_send", http_scope(3)},
    CommandEntry{"http.fetch_read_body", http_scope(4)},
    CommandEntry{"http.fetch_cancel_body", http_scope(5)},
    CommandEntry{"image.new", kLocalMain},
    CommandEntry{"image.from_bytes", kLocalMain},
    CommandEntry{"image.from_path", kLocalMain},
    CommandEntry{"image.rgba", kLocalMain},
    CommandEntry{"image.size", kLocalMain},
    CommandEntry{"menu.new", kLocalMain},
    CommandEntry{"menu.create_default", kLocalMain},
    CommandEntry{"menu.get", kLocalMain},
    CommandEntry{"menu.items", kLocalMain},
    CommandEntry{"menu.append", kLocalMain},
    CommandEntry{"menu.prepend", kLocalMain},
    CommandEntry{"menu.insert", kLocalMain},
    CommandEntry{"menu.remove", kLocalMain},
    CommandEntry{"menu.remove_at", kLocalMain},
    CommandEntry{"menu.popup", kLocalMain},
    CommandEntry{"menu.set_as_app_menu", kLocalMain},
    CommandEntry{"menu.set_as_window_menu", kLocalMain},
    CommandEntry{"menu.set_as_help_menu", kLocalMain},
    CommandEntry{"menu.set_as_windows_menu", kLocalMain},
    CommandEntry{"menu.text", kLocalMain},
    CommandEntry{"menu.set_text", kLocalMain},
    CommandEntry{"menu.is_enabled", kLocalMain},
    CommandEntry{"menu.set_enabled", kLocalMain},
    CommandEntry{"menu.is_checked", kLocalMain},
    CommandEntry{"menu.set_checked", kLocalMain},
    CommandEntry{"menu.set_accelerator", kLocalMain},
    CommandEntry{"menu.set_icon", kLocalMain},
    CommandEntry{"path.resolve_directory", kLocalMain},
    CommandEntry{"path.resolve", kLocalMain},
    CommandEntry{"path.normalize", kLocalMain},
    CommandEntry{"path.join", kLocalMain},
    CommandEntry{"path.dirname", kLocalMain},
    CommandEntry{"path.extname", kLocalMain},
    CommandEntry{"path.basename", kLocalMain},
    CommandEntry{"path.is_absolute", kLocalMain},
    CommandEntry{"resources.close", kLocalMain},
    CommandEntry{"opener.open_url", kLocalMain},
    CommandEntry{"store.load", kLocalMain},
    CommandEntry{"store.get_store", kLocalMain},
    CommandEntry{"store.get", kLocalMain},
    CommandEntry{"store.set", kLocalMain},
    CommandEntry{"store.has", kLocalMain},
    CommandEntry{"store.delete", kLocalMain},
    CommandEntry{"store.clear", kLocalMain},
    CommandEntry{"store.reset", kLocalMain},
    CommandEntry{"store.keys", kLocalMain},
    CommandEntry{"store.values", kLocalMain},
    CommandEntry{"store.entries", kLocalMain},
    CommandEntry{"store.length", kLocalMain},
    CommandEntry{"store.reload", kLocalMain},
    CommandEntry{"store.save", kLocalMain},
    CommandEntry{"store.set_aside", kLocalMain},
    CommandEntry{"startup.notices", kLocalMain},
    CommandEntry{"tray.new", kLocalMain},
    CommandEntry{"tray.get_by_id", kLocalMain},
    CommandEntry{"tray.remove_by_id", kLocalMain},
    CommandEntry{"tray.set_icon", kLocalMain},
    CommandEntry{"tray.set_icon_as_template", kLocalMain},
    CommandEntry{"tray.set_icon_with_as_template", kLocalMain},
    CommandEntry{"tray.set_menu", kLocalMain},
    CommandEntry{"tray.set_show_menu_on_left_click", kLocalMain},
    CommandEntry{"tray.set_temp_dir_path", kLocalMain},
    CommandEntry{"tray.set_title", kLocalMain},
    CommandEntry{"tray.set_tooltip", kLocalMain},
    CommandEntry{"tray.set_visible", kLocalMain},
    CommandEntry{"webview.get_all_webviews", kLocalMain},
    CommandEntry{"webview.webview_position", kLocalMain},
    CommandEntry{"webview.webview_size", kLocalMain},
    CommandEntry{"webview.toggle_devtools", kLocalMain},
    CommandEntry{"window.get_all_windows", kLocalMain},
    CommandEntry{"window.take_held_keys", kLocalMain},
    CommandEntry{"window.title", kLocalMain},
    CommandEntry{"window.theme", kLocalMain},
    CommandEntry{"window.scale_factor", kLocalMain},
    CommandEntry{"window.inner_position", kLocalMain},
    CommandEntry{"window.outer_position", kLocalMain},
    CommandEntry{"window.inner_size", kLocalMain},
    CommandEntry{"window.outer_size", kLocalMain},
    CommandEntry{"window.current_monitor", kLocalMain},
    CommandEntry{"window.primary_monitor", kLocalMain},
    CommandEntry{"window.available_monitors", kLocalMain},
    CommandEntry{"window.monitor_from_point", kLocalMain},
    CommandEntry{"window.cursor_position", kLocalMain},
    CommandEntry{"window.is_fullscreen", kLocalMain},
    CommandEntry{"window.is_minimized", kLocalMain},
    CommandEntry{"window.is_maximized", kLocalMain},
    CommandEntry{"window.is_focused", kLocalMain},
    CommandEntry{"window.is_decorated", kLocalMain},
    CommandEntry{"window.is_resizable", kLocalMain},
    CommandEntry{"window.is_maximizable", kLocalMain},
    CommandEntry{"window.is_minimizable", kLocalMain},
    CommandEntry{"window.is_closable", kLocalMain},
    CommandEntry{"window.is_visible", kLocalMain},
    CommandEntry{"window.is_enabled", kLocalMain},
    CommandEntry{"window.is_always_on_top", kLocalMain},
    CommandEntry{"window.activity_name", kLocalMain},
    CommandEntry{"window.scene_identifier", kLocalMain},
    CommandEntry{"window.toggle_maximize", kLocalMain},
    CommandEntry{"window.show", kLocalMain},
    CommandEntry{"window.hide", kLocalMain},
    CommandEntry{"window.close", kLocalMain},
    CommandEntry{"window.destroy", kLocalMain},
    CommandEntry{"window.set_focus", kLocalMain},
    CommandEntry{"window.set_title", kLocalMain},
    CommandEntry{"window.set_theme", kLocalMain},
    CommandEntry{"credential.read", kLocalMain},
    CommandEntry{"credential.write", kLocalMain},
    CommandEntry{"credential.delete", kLocalMain},
};

// HTTPS anywhere; plain HTTP only to the loopback host, by name or IPv4 address, on any port.
constexpr std::array kHttpAllow{
    UrlPattern{"https", ""},
    UrlPattern{"http", "localhost"},
    UrlPattern{"http", "127.0.0.1"},
};

// The URL lists behind the ids given to the HTTP commands. For "http.fetch" the access check puts
// id 1 in the grant, and id 1 here leads to the allow list above with an empty deny list. All five
// ids share that one list, so a change to it reaches every HTTP command; narrowing a single
// command takes a list of its own. The ids must equal those in the command list, and nothing at
// compile time ties the two.
constexpr std::array kCommandScopes{
    CommandScopeEntry{1, UrlScope{kHttpAllow, {}}}, CommandScopeEntry{2, UrlScope{kHttpAllow, {}}},
    CommandScopeEntry{3, UrlScope{kHttpAllow, {}}}, CommandScopeEntry{4, UrlScope{kHttpAllow, {}}},
    CommandScopeEntry{5, UrlScope{kHttpAllow, {}}},
};

// Every path is allowed except the web view's own data, which holds the page's storage.
constexpr std::array kPathAllow{
    PathPattern{FolderBase::Config, ""},    PathPattern{FolderBase::Data, ""},
    PathPattern{FolderBase::LocalData, ""}, PathPattern{FolderBase::Cache, ""},
    PathPattern{FolderBase::Log, ""},       PathPattern{FolderBase::Config, ""},
    PathPattern{FolderBase::Config, "**"},  PathPattern{FolderBase::Data, ""},
    PathPattern{FolderBase::Data, "**"},    PathPattern{FolderBase::LocalData, ""},
    PathPattern{FolderBase::LocalData, "**"}, PathPattern{FolderBase::Cache, ""},
    PathPattern{FolderBase::Cache, "**"},   PathPattern{FolderBase::Log, ""},
    PathPattern{FolderBase::Log, "**"},     PathPattern{FolderBase::Root, "**"},
    PathPattern{FolderBase::Root, "**/*"},
};

// Each folder takes two patterns, because an empty glob names the folder itself and "**" what lies
// below it; either one alone would leave the other part uncovered. The entries are needed since
// the Root patterns of the allow list match whole absolute paths and so reach into these folders
// too.
constexpr std::array kPathDeny{
    PathPattern{FolderBase::WebViewData, ""},
    PathPattern{FolderBase::WebViewData, "**"},
    PathPattern{FolderBase::WebViewCache, ""},
    PathPattern{FolderBase::WebViewCache, "**"},
};

// The service name is written without its dot, because the access check looks for the dot right
// after it: for "fs.read_file" it tests index 2. With "fs." it would test index 3, find 'r' and
// leave the file-system scope flag unset. The name also has to equal the prefix used in the
// command keys.
constexpr AccessTable kAccessTable{kOwnPermissions, kCommands, kCommandScopes, "fs",
                                   PathScope{kPathAllow, kPathDeny}};

}  // namespace

// Returns the same object on each call, so its address can be kept, as the application context
// does. Being constexpr, the table needs no run-time initialisation and can be read even while
// other static objects are being set up.
const AccessTable& access_table() { return kAccessTable; }

}  // namespace dreva::context
