/*
 * Registers the command that opens a URL outside the program. The page's target must pass the
 * refusal test and then the allow test before the opener sees it; each failure goes back to the
 * page as an error.
 */
#include "shell/opener_service.hpp"

#include <gio/gio.h>

#include <memory>
#include <string>

#include "context/external_open.hpp"
#include "shell/invalid_args.hpp"

namespace dreva::shell {

Result<Done> open_with_default_handler(std::string_view url) {
  GError* raw = nullptr;
  // The view is copied because GLib needs a terminated string. On failure GLib hands over a GError
  // that the caller must free, which the unique_ptr does.
  if (g_app_info_launch_default_for_uri(std::string(url).c_str(), nullptr, &raw)) return done;
  std::unique_ptr<GError, decltype(&g_error_free)> error(raw, &g_error_free);
  return Error{error ? error->message : "no handler"};
}

void OpenerService::install(ServiceContext& context) {
  // The command holds its own copy of the opener, so it does not refer back to this service.
  context.commands.add("opener.open_url",
                       [opener = opener_](const nlohmann::json& args,
                                          const context::Grant&) -> Result<nlohmann::json> {
                         const auto path = args.find("path");
                         if (path == args.end() || !path->is_string())
                           return invalid_args("opener.open_url", "path");
                         const std::string target = path->get<std::string>();
                         // Refused before the scheme test: its message would repeat the target.
                         if (std::string_view refusal = context::external_open_refusal(target);
                             !refusal.empty())
                           return Error{std::string(refusal)};
                         if (!context::external_open_allowed(target))
                           return Error{"not allowed to open `" + target + "`"};
                         // The opener receives what external_open_target makes of the target.
                         if (Result<Done> opened = opener(context::external_open_target(target)); !opened)
                           return Error{opened.error()};
                         return nlohmann::json(nullptr);
                       });
}

}  // namespace dreva::shell
