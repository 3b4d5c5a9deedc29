/*
 * Turns a tree of menu items into GTK widgets above the window's content and carries each choice
 * back to the page or the window. Showing a menu first clears the old one, then builds items and
 * submenus recursively; every entry that can act gets a slot holding its closure, and the
 * "activate" signal runs that slot. Page actions go out through the stored callback, edit items
 * become synthetic Ctrl keystrokes, and the other predefined items act on the window. Key presses
 * are offered to the focused content before the menu's accelerators. The window and bar pointers
 * turn null when GTK destroys the widgets, so code that runs later checks them first.
 */
#include "shell/gtk/gtk_menu_bar.hpp"

#include <array>
#include <string_view>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/key_event.hpp"

namespace dreva::shell::gtk {
namespace {

// A one-byte key is lowered first, so "S" and "s" both give the keyval of s; Shift is carried by
// the modifier mask, not by the letter's case. A name GDK does not know comes back as
// GDK_KEY_VoidSymbol, which build_item checks for.
guint keyval_of(const std::string& key) {
  if (key.size() == 1)
    return gdk_unicode_to_keyval(g_unichar_tolower(static_cast<unsigned char>(key[0])));
  if (const std::optional<std::string_view> keysym = value_named(kAcceleratorKeys, key))
    return gdk_keyval_from_name(std::string(*keysym).c_str());
  return gdk_keyval_from_name(key.c_str());  // F1 to F24
}

// Ctrl and Shift together give 4 | 1 = 5. The bits are gathered in an unsigned because C++ does
// not let an int result go back into the enum without a cast.
GdkModifierType modifiers_of(unsigned modifiers) {
  unsigned mask = 0;
  if (modifiers & kModCtrl) mask |= GDK_CONTROL_MASK;
  if (modifiers & kModShift) mask |= GDK_SHIFT_MASK;
  if (modifiers & kModAlt) mask |= GDK_MOD1_MASK;
  if (modifiers & kModSuper) mask |= GDK_SUPER_MASK;
  return static_cast<GdkModifierType>(mask);
}

// The keystrokes of the Edit items: the page's own keymap (and so the editor's history)
// handles them, as if the user had pressed the keys.
struct EditKey {
  PredefinedKind kind;
  guint keyval;
  const char* label;
};

constexpr std::array kEditKeys{
    EditKey{PredefinedKind::Undo, GDK_KEY_z, "Undo"},
    EditKey{PredefinedKind::Redo, GDK_KEY_y, "Redo"},
    EditKey{PredefinedKind::Cut, GDK_KEY_x, "Cut"},
    EditKey{PredefinedKind::Copy, GDK_KEY_c, "Copy"},
    EditKey{PredefinedKind::Paste, GDK_KEY_v, "Paste"},
    EditKey{PredefinedKind::SelectAll, GDK_KEY_a, "Select All"},
};

// Null means the kind is not an edit item; callers use that to choose between a keystroke and a
// window action. The pointer refers to the static table, so it stays valid.
const EditKey* edit_key(PredefinedKind kind) {
  for (const EditKey& key : kEditKeys)
    if (key.kind == kind) return &key;
  return nullptr;
}

// Delivers a press and a release of Ctrl+key to the window, which hands them to the focused
// content like real keys.
void send_keystroke(GtkWindow* window, guint keyval) {
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE})
    deliver_key_event(window, type, keyval, GDK_CONTROL_MASK);
}

// The window's own order is accelerators first, then the focused widget; here the content
// (the page) comes first, and the menu only gets what it left.
gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
  GtkWindow* window = GTK_WINDOW(widget);
  if (gtk_window_propagate_key_event(window, event)) return TRUE;
  if (gtk_window_activate_key(window, event)) return TRUE;
  // Key bindings of the window itself come last, as this handler replaces the default one that
  // would have run them.
  gtk_bindings_activate_event(G_OBJECT(window), event);
  // TRUE even when nothing took the key: otherwise GTK's default handler would run next and offer
  // the same key to the accelerators and the content a second time.
  return TRUE;
}

void on_activate(GtkMenuItem*, gpointer data) {
  auto* slot = static_cast<GtkMenuBarHost::Slot*>(data);
  slot->run();
}

GtkWidget* label_item(const std::string& text) {
  return gtk_menu_item_new_with_label(text.c_str());
}

}  // namespace

GtkMenuBarHost::GtkMenuBarHost(GtkWindow* window, MenuBarActions actions)
    : window_(window), actions_(std::move(actions)) {
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(window_));
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  menu_bar_ = gtk_menu_bar_new();
  gtk_box_pack_start(GTK_BOX(box), menu_bar_, FALSE, FALSE, 0);
  if (content) {
    // Removing the content drops the window's reference, which may be the last one; this extra
    // reference keeps the widget alive until the box holds it.
    GObjectPtr<GtkWidget> kept(GTK_WIDGET(g_object_ref(content)));
    gtk_container_remove(GTK_CONTAINER(window_), content);
    gtk_box_pack_start(GTK_BOX(box), content, TRUE, TRUE, 0);
  }
  // A GtkWindow takes a single child, so the box can go in only after the content has been taken
  // out.
  gtk_container_add(GTK_CONTAINER(window_), box);
  gtk_widget_show(box);
  key_handler_ = g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), nullptr);
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  g_object_add_weak_pointer(G_OBJECT(menu_bar_), reinterpret_cast<gpointer*>(&menu_bar_));
}

// Clearing comes first because it still needs both pointers. The weak pointers must then be
// removed, or GTK would later write null into the freed host.
GtkMenuBarHost::~GtkMenuBarHost() {
  clear();
  if (menu_bar_)
    g_object_remove_weak_pointer(G_OBJECT(menu_bar_), reinterpret_cast<gpointer*>(&menu_bar_));
  if (window_) {
    g_signal_handler_disconnect(window_, key_handler_);
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  }
}

void GtkMenuBarHost::clear() {
  // The items go before their accelerator group and their slots: their labels still refer to
  // the group while they are disposed, and no signal may reach a freed slot. A destroyed bar
  // took its items with it.
  if (menu_bar_) {
    // The list is a fresh copy, so destroying items while walking it does not disturb the walk;
    // only the list cells are freed afterwards.
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu_bar_));
    for (GList* child = children; child; child = child->next)
      gtk_widget_destroy(GTK_WIDGET(child->data));
    g_list_free(children);
  }
  if (accel_group_) {
    if (window_) gtk_window_remove_accel_group(window_, accel_group_);
    // This drops the reference from gtk_accel_group_new; the window's own reference went with the
    // removal above, or with the window.
    g_object_unref(accel_group_);
    accel_group_ = nullptr;
  }
  slots_.clear();
}

void GtkMenuBarHost::show(const std::vector<MenuItem>& items,
                          std::function<void(MenuChannel)> activated) {
  clear();
  activated_ = std::move(activated);
  if (!window_ || !menu_bar_) return;
  // The group must exist before any item is built, since build_item and build_submenu both attach
  // to it.
  accel_group_ = gtk_accel_group_new();
  gtk_window_add_accel_group(window_, accel_group_);
  for (const MenuItem& item : items)
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_bar_), build_item(item));
  gtk_widget_set_visible(menu_bar_, !items.empty());
  gtk_widget_show_all(menu_bar_);
}

// Calls build_item for each entry, which calls back here for nested submenus; all levels share the
// one accelerator group.
GtkWidget* GtkMenuBarHost::build_submenu(const std::vector<MenuItem>& items) {
  GtkWidget* menu = gtk_menu_new();
  gtk_menu_set_accel_group(GTK_MENU(menu), accel_group_);
  for (const MenuItem& item : items) gtk_menu_shell_append(GTK_MENU_SHELL(menu), build_item(item));
  return menu;
}

GtkWidget* GtkMenuBarHost::build_item(const MenuItem& item) {
  auto connect = [this](GtkWidget* widget, std::function<void()> run) {
    // Each slot is allocated on its own, so the address given to the signal stays valid when the
    // vector grows.
    slots_.push_back(std::make_unique<Slot>(Slot{this, std::move(run)}));
    g_signal_connect(widget, "activate", G_CALLBACK(on_activate), slots_.back().get());
  };
  if (const auto* submenu = std::get_if<SubmenuItem>(&item.value)) {
    GtkWidget* widget = label_item(submenu->text);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), build_submenu(submenu->items));
    return widget;
  }
  if (const auto* action = std::get_if<ActionItem>(&item.value)) {
    GtkWidget* widget = label_item(action->text);
    if (action->accelerator) {
      const guint keyval = keyval_of(action->accelerator->key);
      const GdkModifierType modifiers = modifiers_of(action->accelerator->modifiers);
      // An unknown key leaves the item without a shortcut, but it can still be chosen from the
      // menu.
      if (keyval != 0 && keyval != GDK_KEY_VoidSymbol) {
        gtk_widget_add_accelerator(widget, "activate", accel_group_, keyval, modifiers,
                                   GTK_ACCEL_VISIBLE);
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(widget))), keyval,
                                  modifiers);
      }
    }
    // The channel is copied, as the item belongs to the caller's list and may be gone when the
    // user chooses the entry.
    connect(widget, [this, channel = action->channel] {
      if (activated_) activated_(channel);
    });
    return widget;
  }
  if (const auto* predefined = std::get_if<PredefinedItem>(&item.value)) {
    const EditKey* key = edit_key(predefined->kind);
    std::string text = predefined->text;
    // The page's text wins, then the edit label, then the general name: a Copy item with empty
    // text reads "Copy".
    if (text.empty()) text = key ? key->label : std::string(predefined_name(predefined->kind));
    GtkWidget* widget = label_item(text);
    // Shown only: the keystroke itself reaches the page, which must not also see the menu act.
    if (key)
      gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(widget))), key->keyval,
                                GDK_CONTROL_MASK);
    // Ctrl+Q is this desktop's key for Quit; the page has no use for it, so it reaches the menu.
    if (predefined->kind == PredefinedKind::Quit)
      gtk_widget_add_accelerator(widget, "activate", accel_group_, GDK_KEY_q, GDK_CONTROL_MASK,
                                 GTK_ACCEL_VISIBLE);
    connect(widget, [this, kind = predefined->kind] { run_predefined(kind); });
    return widget;
  }
  if (const auto* about = std::get_if<AboutItem>(&item.value)) {
    // With an empty text and the name "Notes" the label becomes "About Notes".
    GtkWidget* widget = label_item(about->text.empty() ? "About " + about->name : about->text);
    connect(widget, [this, about = *about] { show_about(about); });
    return widget;
  }
  // Any remaining kind of item becomes a separator, which gets no slot.
  return gtk_separator_menu_item_new();
}

// For {"File", "Save"} the first round finds File and moves to its submenu, and the second finds
// Save there. An empty path, an unknown label or a path that goes on past a plain item gives null.
// Among equal labels the first wins. The result is still owned by the menu and is valid only until
// the next clear.
GtkMenuItem* GtkMenuBarHost::find(std::span<const std::string> path) const {
  GtkMenuShell* shell = menu_bar_ ? GTK_MENU_SHELL(menu_bar_) : nullptr;
  GtkMenuItem* found = nullptr;
  for (const std::string& label : path) {
    if (!shell) return nullptr;
    found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* child = children; child && !found; child = child->next) {
      if (!GTK_IS_MENU_ITEM(child->data) || GTK_IS_SEPARATOR_MENU_ITEM(child->data)) continue;
      const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(child->data));
      if (text && label == text) found = GTK_MENU_ITEM(child->data);
    }
    g_list_free(children);
    if (!found) return nullptr;
    GtkWidget* submenu = gtk_menu_item_get_submenu(found);
    shell = submenu ? GTK_MENU_SHELL(submenu) : nullptr;
  }
  return found;
}

// Runs the item's slot through the same signal as a user's choice. Success means only that the
// item was activated: an edit item's keystroke is still waiting in the main loop at that point.
Result<Done> GtkMenuBarHost::activate(std::span<const std::string> path) {
  GtkMenuItem* item = find(path);
  if (!item) return Error{"no such menu item"};
  if (gtk_menu_item_get_submenu(item)) return Error{"the path names a submenu, not an item"};
  gtk_menu_item_activate(item);
  return done;
}

void GtkMenuBarHost::run_predefined(PredefinedKind kind) {
  if (!window_) return;
  if (const EditKey* key = edit_key(kind)) {
    // After the menu has closed and released its grab, so the keys reach the content; the
    // window may have gone by then.
    struct Pending {
      GWeakRef window;
      guint keyval;
    };
    // On the heap because a GWeakRef must keep its address between init and clear.
    auto pending = std::make_unique<Pending>();
    g_weak_ref_init(&pending->window, window_);
    pending->keyval = key->keyval;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* pending = static_cast<Pending*>(data);
          // The weak reference yields a strong one, or null if the window has gone, so the window
          // cannot be freed while the keys are delivered.
          if (GObjectPtr<GObject> window{static_cast<GObject*>(g_weak_ref_get(&pending->window))})
            send_keystroke(GTK_WINDOW(window.get()), pending->keyval);
          return G_SOURCE_REMOVE;
        },
        pending.release(),
        [](gpointer data) {
          std::unique_ptr<Pending> owned(static_cast<Pending*>(data));
          g_weak_ref_clear(&owned->window);
        });
    return;
  }
  switch (kind) {
    case PredefinedKind::Minimize:
    // A single window without a tray icon must stay reachable, so hiding iconifies.
    case PredefinedKind::Hide:
      gtk_window_iconify(window_);
      break;
    case PredefinedKind::Maximize:
      // The item toggles: choosing it on a maximized window restores the former size.
      if (gtk_window_is_maximized(window_))
        gtk_window_unmaximize(window_);
      else
        gtk_window_maximize(window_);
      break;
    // Through the close request, so the page can ask about unsaved text.
    case PredefinedKind::CloseWindow:
    case PredefinedKind::Quit:
      gtk_window_close(window_);
      break;
    default:  // Fullscreen, HideOthers and ShowAll have no effect here.
      break;
  }
}

void GtkMenuBarHost::show_about(const AboutItem& about) {
  if (!window_) return;
  GtkWidget* dialog = gtk_about_dialog_new();
  GtkAboutDialog* box = GTK_ABOUT_DIALOG(dialog);
  gtk_about_dialog_set_program_name(box, about.name.c_str());
  gtk_about_dialog_set_version(box, about.version.c_str());
  const RgbaIcon& icon = actions_.about_icon;
  // The logo is used only if the buffer is exactly a square of four-byte pixels: size 48 needs 48
  // * 48 * 4 = 9216 bytes, in rows of 192. A shorter buffer would make the pixbuf read past its
  // end.
  if (about.icon && icon.size > 0 &&
      icon.pixels.size() == static_cast<std::size_t>(icon.size) * icon.size * 4) {
    // g_bytes_new copies the pixels, so the logo does not depend on the host's own buffer while
    // the dialog is open.
    GBytesPtr pixels(g_bytes_new(icon.pixels.data(), icon.pixels.size()));
    GObjectPtr<GdkPixbuf> logo(gdk_pixbuf_new_from_bytes(pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                         icon.size, icon.size, icon.size * 4));
    gtk_about_dialog_set_logo(box, logo.get());
  }
  gtk_window_set_transient_for(GTK_WINDOW(dialog), window_);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // The dialog is shown without a nested loop, so this method returns at once and the response
  // signal destroys the dialog later.
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

}  // namespace dreva::shell::gtk
