#pragma once
// The native menu as the page describes it: submenus, actions, predefined items, separators
// and the about item.

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/named_table.hpp"
#include "shell/result.hpp"

namespace dreva::shell {

/// Modifier keys of an accelerator, as bits.
enum Modifier : unsigned { kModCtrl = 1, kModShift = 2, kModAlt = 4, kModSuper = 8 };

/// A key with its modifiers: one upper-cased character or a key name ("F5", "Space").
struct Accelerator {
  unsigned modifiers = 0;
  std::string key;
  bool operator==(const Accelerator&) const = default;
};

/// Key names as written in accelerators, with the spelling the accelerator keeps, and the
/// name of the same key on the X display (its keysym).
inline constexpr std::array kAcceleratorKeys{
    Named<std::string_view>{"Space", "space"},
    Named<std::string_view>{"Tab", "Tab"},
    Named<std::string_view>{"Enter", "Return"},
    Named<std::string_view>{"Escape", "Escape"},
    Named<std::string_view>{"Backspace", "BackSpace"},
    Named<std::string_view>{"Delete", "Delete"},
    Named<std::string_view>{"Insert", "Insert"},
    Named<std::string_view>{"Home", "Home"},
    Named<std::string_view>{"End", "End"},
    Named<std::string_view>{"PageUp", "Page_Up"},
    Named<std::string_view>{"PageDown", "Page_Down"},
    Named<std::string_view>{"Up", "Up"},
    Named<std::string_view>{"Down", "Down"},
    Named<std::string_view>{"Left", "Left"},
    Named<std::string_view>{"Right", "Right"},
    Named<std::string_view>{"Plus", "plus"},
};

/// Reads "CmdOrCtrl+Shift+S"; "CmdOrCtrl" is Ctrl here, "Cmd" and "Meta" the Super key.
Result<Accelerator> parse_accelerator(std::string_view text);

/// The items whose effect the platform supplies.
enum class PredefinedKind {
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Minimize,
  Maximize,
  Fullscreen,
  Hide,
  HideOthers,
  ShowAll,
  CloseWindow,
  Quit,
};

/// The callback channel through which the page hears that an action item was activated.
using MenuChannel = std::uint64_t;

struct MenuItem;

struct SubmenuItem {
  std::string text;
  std::vector<MenuItem> items;
};

struct ActionItem {
  std::string text;
  std::optional<Accelerator> accelerator;
  MenuChannel channel = 0;
};

struct PredefinedItem {
  PredefinedKind kind;
  /// Empty: the platform's own label.
  std::string text;
};

struct SeparatorItem {};

/// Shows the about box; `icon` says whether the page named an icon for it.
struct AboutItem {
  std::string text;
  std::string name;
  std::string version;
  bool icon = false;
};

/// One entry of a menu.
struct MenuItem {
  std::variant<SubmenuItem, ActionItem, PredefinedItem, SeparatorItem, AboutItem> value;
};

/// Reads the page's list of item records; the first malformed record fails the whole menu.
Result<std::vector<MenuItem>> parse_menu_items(const nlohmann::json& items);

/// The channels of every action item of `items`, depth first.
std::vector<MenuChannel> menu_channels(const std::vector<MenuItem>& items);

/// The predefined kind's name ("Undo", "CloseWindow").
std::string_view predefined_name(PredefinedKind kind);

}  // namespace dreva::shell
