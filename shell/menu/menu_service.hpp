#pragma once
// The menu service: menus the page creates, and the one set as the application's menu.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "shell/menu/menu_host.hpp"
#include "shell/resource_table.hpp"

namespace dreva::shell {

/// The id under which the page refers to a created menu: its id in the bridge's resource table.
using MenuId = ResourceId;

/// What the service tells the bridge about callback channels.
struct MenuChannels {
  /// An action item was activated: call the page's action once.
  std::function<void(MenuChannel)> fire;
  /// The menu holding the channel is gone: the page's action can be released.
  std::function<void(MenuChannel)> release;
};

/// Created menus and the installed one.
class MenuService {
 public:
  /// Created menus are kept in `resources` (the bridge's table, which outlives the service).
  MenuService(MenuHost& host, MenuChannels channels, ResourceTable& resources);
  /// Empties the host's menu, whose items would otherwise call back into a gone service.
  ~MenuService();
  MenuService(const MenuService&) = delete;
  MenuService& operator=(const MenuService&) = delete;

  /// Creates a menu from {kind "Menu", options {items}}.
  Result<MenuId> create(const nlohmann::json& args);
  /// Shows menu `id` as the application's menu; the menu it replaces is released with its
  /// channels.
  Result<Done> set_as_app_menu(MenuId id);
  /// Releases a menu that is not installed, with its channels.
  Result<Done> release(MenuId id);
  /// The page that installed the menu is gone with its channels: the menu's items fire nothing
  /// from now on, and replacing it releases nothing, since the next page's channels may carry
  /// the same numbers.
  void page_replaced();
  /// Test hook: activates the installed menu's item reached through the labels of `path`, as
  /// a click on it would.
  Result<Done> activate(std::span<const std::string> path);

 private:
  void release_channels(const std::vector<MenuItem>& items);

  /// A created menu as the resource table holds it.
  struct Menu final : Resource {
    explicit Menu(std::vector<MenuItem> items) : items(std::move(items)) {}
    std::vector<MenuItem> items;
  };

  MenuHost& host_;
  MenuChannels channels_;
  ResourceTable& resources_;
  /// The installed menu, held here too: the page cannot take it away while it is shown.
  std::shared_ptr<Menu> installed_;
  MenuId installed_id_ = 0;
};

}  // namespace dreva::shell
