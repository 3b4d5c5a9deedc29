#pragma once
// The page's commands of the menu service, as data.

#include <span>
#include <string_view>

#include "shell/menu/menu_service.hpp"

namespace dreva::shell {

/// One command: its key and what it does with the call's JSON arguments.
struct MenuCommand {
  std::string_view key;
  Result<nlohmann::json> (*run)(MenuService& service, const nlohmann::json& args);
};

/// "menu.new" {kind "Menu", options {items}} -> menu id; "menu.set_as_app_menu" {rid} -> null.
std::span<const MenuCommand> menu_commands();

}  // namespace dreva::shell
