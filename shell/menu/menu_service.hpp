#pragma once
// The menu service: menus the page creates, and the one set as the application's menu.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "shell/menu/menu_host.hpp"

namespace dreva::shell {

/// The id under which the page refers to a created menu.
using MenuId = std::uint32_t;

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
  MenuService(MenuHost& host, MenuChannels channels);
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
  /// Test hook: activates the installed action item reached through the texts of `path`,
  /// as a click on it would.
  Result<Done> activate(std::span<const std::string> path);

 private:
  void release_channels(const std::vector<MenuItem>& items);

  MenuHost& host_;
  MenuChannels channels_;
  std::map<MenuId, std::vector<MenuItem>> menus_;
  std::optional<MenuId> installed_;
  MenuId next_id_ = 1;
};

}  // namespace dreva::shell
