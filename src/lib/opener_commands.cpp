/*
 * Makes the single row that opens a target outside the program, putting the argument through its
 * checks in a fixed order before the opener is called.
 */
#include "src/lib/opener_commands.hpp"

#include <string>

#include "context/external_open.hpp"
#include "shell/invalid_args.hpp"

namespace dreva::startup {

shell::bridge::Commands opener_commands(shell::ExternalOpener opener) {
  shell::bridge::Commands rows;
  rows.push_back(
      {"opener.open_url",
       shell::bridge::OnMainLoop{[opener = std::move(opener)](
                                     const shell::bridge::Call& call) -> shell::Result<shell::Answer> {
         const auto path = call.args.find("path");
         // A missing path, one that is not a string, and arguments that are no JSON object all end
         // here, since find() on a non-object gives end().
         if (path == call.args.end() || !path->is_string())
           return shell::invalid_args("opener.open_url", "path");
         const std::string target = path->get<std::string>();
         // Refused before the scheme test: its message would repeat the target.
         if (std::string_view refusal = context::external_open_refusal(target); !refusal.empty())
           return shell::Error{std::string(refusal)};
         if (!context::external_open_allowed(target))
           return shell::Error{"not allowed to open `" + target + "`"};
         // The checks above see the text as the page sent it; the opener gets what
         // external_open_target makes of it.
         if (shell::Result<shell::Done> opened = opener(context::external_open_target(target)); !opened)
           return shell::Error{opened.error()};
         return shell::Answer{nlohmann::json(nullptr)};
       }}});
  return rows;
}

}  // namespace dreva::startup
