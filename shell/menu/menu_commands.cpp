/*
 * Turns the page's two menu calls into MenuService calls: menu.new passes its arguments on whole
 * and answers the new menu's id, which menu.set_as_app_menu takes as rid.
 */
#include "shell/menu/menu_commands.hpp"

#include <array>

namespace dreva::shell {
namespace {

using Json = nlohmann::json;

Result<Json> create(MenuService& service, const Json& args) {
  Result<MenuId> id = service.create(args);
  if (!id) return Error{id.error()};
  return Json(*id);
}

Result<Json> set_as_app_menu(MenuService& service, const Json& args) {
  const auto rid = args.is_object() ? args.find("rid") : args.end();
  // The tests run left to right, so rid is read only once it is known to exist and be an integer;
  // 0 passes and is left to the service.
  if (!args.is_object() || rid == args.end() || !rid->is_number_integer() ||
      rid->get<std::int64_t>() < 0 || rid->get<std::int64_t>() > UINT32_MAX)
    return Error{"menu: argument rid must be a menu id"};
  Result<Done> installed = service.set_as_app_menu(rid->get<MenuId>());
  if (!installed) return Error{installed.error()};
  return Json(nullptr);
}

constexpr std::array kCommands{
    MenuCommand{"menu.new", create},
    MenuCommand{"menu.set_as_app_menu", set_as_app_menu},
};

}  // namespace

std::span<const MenuCommand> menu_commands() { return kCommands; }

}  // namespace dreva::shell
