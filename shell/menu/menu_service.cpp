#include "shell/menu/menu_service.hpp"

namespace dreva::shell {
namespace {

Error unknown_menu(MenuId id) { return Error{"menu " + std::to_string(id) + " not found"}; }

}  // namespace

MenuService::MenuService(MenuHost& host, MenuChannels channels)
    : host_(host), channels_(std::move(channels)) {}

MenuService::~MenuService() {
  if (installed_) host_.show({}, {});
}

Result<MenuId> MenuService::create(const nlohmann::json& args) {
  const auto kind = args.is_object() ? args.find("kind") : args.end();
  if (!args.is_object() || kind == args.end() || *kind != "Menu")
    return Error{"menu: argument kind must be \"Menu\""};
  const auto options = args.find("options");
  if (options == args.end() || !options->is_object() || !options->contains("items"))
    return Error{"menu: argument options must hold items"};
  Result<std::vector<MenuItem>> items = parse_menu_items((*options)["items"]);
  if (!items) return Error{items.error()};
  const MenuId id = next_id_++;
  menus_.emplace(id, std::move(*items));
  return id;
}

Result<Done> MenuService::set_as_app_menu(MenuId id) {
  const auto menu = menus_.find(id);
  if (menu == menus_.end()) return unknown_menu(id);
  host_.show(menu->second, [this, id](MenuChannel channel) {
    // Only channels of the menu still installed reach the page.
    if (installed_ == id) channels_.fire(channel);
  });
  if (installed_ && *installed_ != id) {
    const auto old = menus_.find(*installed_);
    if (old != menus_.end()) {
      release_channels(old->second);
      menus_.erase(old);
    }
  }
  installed_ = id;
  return done;
}

Result<Done> MenuService::release(MenuId id) {
  const auto menu = menus_.find(id);
  if (menu == menus_.end()) return unknown_menu(id);
  if (installed_ == id) return Error{"menu " + std::to_string(id) + " is installed"};
  release_channels(menu->second);
  menus_.erase(menu);
  return done;
}

Result<Done> MenuService::activate(std::span<const std::string> path) {
  if (!installed_) return Error{"no menu is installed"};
  const std::vector<MenuItem>* items = &menus_.at(*installed_);
  for (std::size_t step = 0; step < path.size(); ++step) {
    const MenuItem* found = nullptr;
    for (const MenuItem& item : *items) {
      const auto* submenu = std::get_if<SubmenuItem>(&item.value);
      const auto* action = std::get_if<ActionItem>(&item.value);
      if ((submenu && submenu->text == path[step]) || (action && action->text == path[step])) {
        found = &item;
        break;
      }
    }
    if (!found) return Error{"no menu item " + path[step]};
    if (const auto* submenu = std::get_if<SubmenuItem>(&found->value)) {
      items = &submenu->items;
      continue;
    }
    if (step + 1 != path.size()) return Error{path[step] + " is not a submenu"};
    channels_.fire(std::get<ActionItem>(found->value).channel);
    return done;
  }
  return Error{"the path names a submenu, not an item"};
}

void MenuService::release_channels(const std::vector<MenuItem>& items) {
  if (!channels_.release) return;
  for (MenuChannel channel : menu_channels(items)) channels_.release(channel);
}

}  // namespace dreva::shell
