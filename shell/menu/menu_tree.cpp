/*
 * Turns the page's JSON into a tree of MenuItem values and lists the channels such a tree holds.
 * Parsing is a recursion: parse_list walks an array, parse_item reads one record and goes back to
 * parse_list for a submenu's children, or to parse_accelerator for an action's shortcut. An error
 * at any level is passed up as it is, so the caller gets a whole tree or none. Nothing is kept
 * between calls; the functions share only constant name tables.
 */
#include "shell/menu/menu_tree.hpp"

#include <array>
#include <cctype>

namespace dreva::shell {
namespace {

using Json = nlohmann::json;

// Names are in lower case because parse_accelerator lowers the written modifier before an exact
// look-up; a row with a capital would never match.
constexpr std::array kModifiers{
    Named<unsigned>{"cmdorctrl", kModCtrl}, Named<unsigned>{"commandorcontrol", kModCtrl},
    Named<unsigned>{"ctrl", kModCtrl},      Named<unsigned>{"control", kModCtrl},
    Named<unsigned>{"cmd", kModSuper},      Named<unsigned>{"command", kModSuper},
    Named<unsigned>{"super", kModSuper},    Named<unsigned>{"meta", kModSuper},
    Named<unsigned>{"alt", kModAlt},        Named<unsigned>{"option", kModAlt},
    Named<unsigned>{"shift", kModShift},
};

// Read in both directions: parse_item finds the kind by its name, matching case exactly, and
// predefined_name finds the name by its kind. A kind without a row here is refused when the page
// names it and has an empty name.
constexpr std::array kPredefined{
    Named<PredefinedKind>{"Undo", PredefinedKind::Undo},
    Named<PredefinedKind>{"Redo", PredefinedKind::Redo},
    Named<PredefinedKind>{"Cut", PredefinedKind::Cut},
    Named<PredefinedKind>{"Copy", PredefinedKind::Copy},
    Named<PredefinedKind>{"Paste", PredefinedKind::Paste},
    Named<PredefinedKind>{"SelectAll", PredefinedKind::SelectAll},
    Named<PredefinedKind>{"Minimize", PredefinedKind::Minimize},
    Named<PredefinedKind>{"Maximize", PredefinedKind::Maximize},
    Named<PredefinedKind>{"Fullscreen", PredefinedKind::Fullscreen},
    Named<PredefinedKind>{"Hide", PredefinedKind::Hide},
    Named<PredefinedKind>{"HideOthers", PredefinedKind::HideOthers},
    Named<PredefinedKind>{"ShowAll", PredefinedKind::ShowAll},
    Named<PredefinedKind>{"CloseWindow", PredefinedKind::CloseWindow},
    Named<PredefinedKind>{"Quit", PredefinedKind::Quit},
};

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 have where char is signed.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

Error bad_accelerator(std::string_view text, std::string_view why) {
  return Error{"invalid accelerator \"" + std::string(text) + "\": " + std::string(why)};
}

// An absent field and a null one count the same: an error if required, otherwise the empty text. A
// value of another type fails even when the field is optional. An empty string satisfies a
// required field.
Result<std::string> text_of(const Json& record, const char* name, bool required) {
  const auto found = record.find(name);
  if (found == record.end() || found->is_null()) {
    if (required) return Error{"menu item needs a text " + std::string(name)};
    return std::string();
  }
  if (!found->is_string()) return Error{"menu item field " + std::string(name) + " must be a text"};
  return found->get<std::string>();
}

// Declared ahead because parse_list and parse_item call each other.
Result<MenuItem> parse_item(const Json& record, int depth);

// The top list has depth 0 and each submenu adds one, so lists at depth 16 still parse and one at
// depth 17 fails.
Result<std::vector<MenuItem>> parse_list(const Json& items, int depth) {
  // Deep enough for any real menu, and a bound on what a hostile page can make us recurse.
  if (depth > 16) return Error{"menu is nested too deeply"};
  if (!items.is_array()) return Error{"menu items must be a list"};
  std::vector<MenuItem> parsed;
  for (const Json& record : items) {
    Result<MenuItem> item = parse_item(record, depth);
    if (!item) return Error{item.error()};
    parsed.push_back(std::move(*item));
  }
  return parsed;
}

// The record's fields decide its type, in this order: "item" makes a separator, predefined or
// about item, "items" a submenu, and anything else must be an action. A record with both "items"
// and "action" is therefore a submenu, and its action is ignored.
Result<MenuItem> parse_item(const Json& record, int depth) {
  if (!record.is_object()) return Error{"menu item must be a record"};
  if (const auto kind = record.find("item"); kind != record.end()) {
    if (kind->is_string()) {
      const std::string name = kind->get<std::string>();
      if (name == "Separator") return MenuItem{SeparatorItem{}};
      if (const std::optional<PredefinedKind> predefined = value_named(kPredefined, name)) {
        Result<std::string> text = text_of(record, "text", false);
        if (!text) return Error{text.error()};
        return MenuItem{PredefinedItem{*predefined, std::move(*text)}};
      }
      return Error{"unknown predefined menu item " + name};
    }
    // A value that is neither a string nor an object, null included, ends in the error below.
    const auto about = kind->is_object() ? kind->find("About") : kind->end();
    if (!kind->is_object() || about == kind->end() || !about->is_object())
      return Error{"menu item field item must be a kind or {About}"};
    AboutItem item;
    for (auto [field, target] :
         {std::pair{"name", &item.name}, std::pair{"version", &item.version}}) {
      Result<std::string> value = text_of(*about, field, false);
      if (!value) return Error{value.error()};
      *target = std::move(*value);
    }
    const auto icon = about->find("icon");
    // Only the presence of an icon is kept; its content is neither checked nor stored.
    item.icon = icon != about->end() && !icon->is_null();
    Result<std::string> text = text_of(record, "text", false);
    if (!text) return Error{text.error()};
    item.text = std::move(*text);
    return MenuItem{std::move(item)};
  }
  Result<std::string> text = text_of(record, "text", true);
  if (!text) return Error{text.error()};
  // The key's presence alone makes this a submenu, so a null "items" fails as not being a list,
  // while an empty list gives an empty submenu.
  if (const auto items = record.find("items"); items != record.end()) {
    Result<std::vector<MenuItem>> children = parse_list(*items, depth + 1);
    if (!children) return Error{children.error()};
    return MenuItem{SubmenuItem{std::move(*text), std::move(*children)}};
  }
  const auto action = record.find("action");
  // Fractional numbers such as 3.0 are refused by the type test. An unsigned value of 2^63 or more
  // turns negative in the signed conversion and is refused too, so channels run from 0 to 2^63 -
  // 1.
  if (action == record.end() || !action->is_number_integer() || action->get<std::int64_t>() < 0)
    return Error{"menu item \"" + *text + "\" needs an action channel"};
  ActionItem item{std::move(*text), std::nullopt, action->get<MenuChannel>()};
  if (const auto accelerator = record.find("accelerator");
      accelerator != record.end() && !accelerator->is_null()) {
    if (!accelerator->is_string()) return Error{"menu item accelerator must be a text"};
    // A shortcut that cannot be read fails the item, and with it the whole menu, rather than being
    // dropped.
    Result<Accelerator> parsed = parse_accelerator(accelerator->get<std::string>());
    if (!parsed) return Error{parsed.error()};
    item.accelerator = std::move(*parsed);
  }
  return MenuItem{std::move(item)};
}

// Appends in menu order, a submenu's channels at the submenu's place. A channel used by two items
// is listed twice.
void collect(const std::vector<MenuItem>& items, std::vector<MenuChannel>& channels) {
  for (const MenuItem& item : items) {
    if (const auto* action = std::get_if<ActionItem>(&item.value))
      channels.push_back(action->channel);
    if (const auto* submenu = std::get_if<SubmenuItem>(&item.value))
      collect(submenu->items, channels);
  }
}

}  // namespace

Result<Accelerator> parse_accelerator(std::string_view text) {
  std::vector<std::string_view> parts;
  std::string_view rest = text;
  // "Ctrl++" names the plus key.
  const bool plus_key = rest.ends_with("++");
  // Both signs go, the separator and the key, and the key returns below as a name: "Ctrl++"
  // becomes the parts "Ctrl" and "Plus", and "++" alone becomes just "Plus".
  if (plus_key) rest.remove_suffix(2);
  while (!rest.empty()) {
    const auto plus = rest.find('+');
    parts.push_back(rest.substr(0, plus));
    rest = plus == std::string_view::npos ? std::string_view() : rest.substr(plus + 1);
  }
  if (plus_key) parts.push_back("Plus");
  if (parts.empty() || parts.back().empty()) return bad_accelerator(text, "no key");
  Accelerator accelerator;
  // All parts but the last are modifiers. Their bits are combined with OR, so order and repeats do
  // not matter: "Shift+Ctrl+S" gives 2 | 1 = 3.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string name = lower(parts[i]);
    const std::optional<unsigned> bit = value_named(kModifiers, name);
    if (!bit) return bad_accelerator(text, "unknown modifier " + std::string(parts[i]));
    accelerator.modifiers |= *bit;
  }
  const std::string_view key = parts.back();
  // Size counts bytes, so a character that takes several bytes in UTF-8 goes on to the name
  // look-ups instead.
  if (key.size() == 1) {
    accelerator.key =
        std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))));
    return accelerator;
  }
  const std::string wanted = lower(key);
  for (const Named<std::string_view>& named : kAcceleratorKeys)
    if (lower(named.name) == wanted) {
      // The table's spelling is stored, not the written one, so "pageup" and "PAGEUP" compare
      // equal as "PageUp".
      accelerator.key = std::string(named.name);
      return accelerator;
    }
  if (wanted == "return") return Accelerator{accelerator.modifiers, "Enter"};
  if (wanted == "esc") return Accelerator{accelerator.modifiers, "Escape"};
  // The key has at least two characters here, so wanted[1] exists. The digit test keeps std::stoi
  // from throwing, and the length limit keeps the number small. "f12" gives "F12"; "f25" is out of
  // range and ends as an unknown key.
  if (wanted.size() <= 3 && wanted[0] == 'f' &&
      std::isdigit(static_cast<unsigned char>(wanted[1]))) {
    const int number = std::stoi(wanted.substr(1));
    if (number >= 1 && number <= 24)
      return Accelerator{accelerator.modifiers, "F" + std::to_string(number)};
  }
  return bad_accelerator(text, "unknown key " + std::string(key));
}

Result<std::vector<MenuItem>> parse_menu_items(const Json& items) { return parse_list(items, 0); }

std::vector<MenuChannel> menu_channels(const std::vector<MenuItem>& items) {
  std::vector<MenuChannel> channels;
  collect(items, channels);
  return channels;
}

std::string_view predefined_name(PredefinedKind kind) { return name_of(kPredefined, kind); }

}  // namespace dreva::shell
