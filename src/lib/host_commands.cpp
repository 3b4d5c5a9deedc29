/*
 * Joins the command groups into one list in a fixed order, giving each group only the sources it
 * acts on.
 */
#include "src/lib/host_commands.hpp"

#include "shell/services/service_commands.hpp"
#include "shell/window.hpp"
#include "src/lib/opener_commands.hpp"
#include "src/lib/runtime_commands.hpp"

namespace dreva::startup {

shell::bridge::Commands host_commands(HostCommandSources sources) {
  shell::bridge::Commands rows;
  const auto add = [&rows](shell::bridge::Commands more) {
    for (shell::bridge::Command& row : more) rows.push_back(std::move(row));
  };
  add(sources.own.commands());
  add(runtime_commands(sources.runtime));
  // The window is asked on each call, so a call without one gets no desktop services instead of a
  // null dereference.
  add(shell::services::service_commands(sources.file_system, sources.paths, [](shell::Window* window) {
    return window ? window->desktop_services() : std::nullopt;
  }));
  add(service_set_commands(sources.services, sources.table));
  add(window_menu_commands());
  add(opener_commands(std::move(sources.opener)));
  return rows;
}

}  // namespace dreva::startup
