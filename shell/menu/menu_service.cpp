/*
 * Keeps the page's menus in the resource table and puts one of them at a time on the host. A menu
 * is parsed and added by create, shown by set_as_app_menu, and leaves the table when it is
 * released or replaced. Activations come back from the host through a callback and go out to the
 * page through channels_.
 */
#include "shell/menu/menu_service.hpp"

namespace dreva::shell {
namespace {

Error unknown_menu(MenuId id) { return Error{"menu " + std::to_string(id) + " not found"}; }

}  // namespace

MenuService::MenuService(MenuHost& host, MenuChannels channels, ResourceTable& resources)
    : host_(host), channels_(std::move(channels)), resources_(resources) {}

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
  // The whole tree is parsed before anything is added, so a malformed item leaves no entry in the
  // table.
  Result<std::vector<MenuItem>> items = parse_menu_items((*options)["items"]);
  if (!items) return Error{items.error()};
  return resources_.add(std::make_shared<Menu>(std::move(*items)));
}

Result<Done> MenuService::set_as_app_menu(MenuId id) {
  Result<std::shared_ptr<Menu>> menu = resources_.get<Menu>(id);
  if (!menu) return unknown_menu(id);
  // The raw pointer is only compared with installed_ in the callback, never dereferenced there.
  const Menu* shown = menu->get();
  host_.show((*menu)->items, [this, shown](MenuChannel channel) {
    // Only channels of the menu still installed reach the page.
    if (installed_.get() == shown) channels_.fire(channel);
  });
  // Setting the installed menu again must not release its channels, as they stay in use. With menu
  // 3 installed, setting 5 releases and closes 3, while setting 3 only shows it anew.
  if (installed_ && installed_id_ != id) {
    release_channels(installed_->items);
    (void)resources_.close(installed_id_);  // the page may have closed it already
  }
  installed_ = std::move(*menu);
  installed_id_ = id;
  return done;
}

Result<Done> MenuService::release(MenuId id) {
  Result<std::shared_ptr<Menu>> menu = resources_.get<Menu>(id);
  if (!menu) return unknown_menu(id);
  if (installed_ && installed_id_ == id)
    return Error{"menu " + std::to_string(id) + " is installed"};
  release_channels((*menu)->items);
  return resources_.close(id);
}

// installed_id_ keeps its old value, which counts only while installed_ is set.
void MenuService::page_replaced() { installed_.reset(); }

Result<Done> MenuService::activate(std::span<const std::string> path) {
  if (!installed_) return Error{"no menu is installed"};
  return host_.activate(path);
}

void MenuService::release_channels(const std::vector<MenuItem>& items) {
  // The release hook is optional; calling an empty std::function would throw.
  if (!channels_.release) return;
  for (MenuChannel channel : menu_channels(items)) channels_.release(channel);
}

}  // namespace dreva::shell
