#include "shell/services/service_commands.hpp"

#include <memory>

#include "shell/files/file_system_commands.hpp"

namespace dreva::shell::services {
namespace {

template <typename Table>
auto find(const Table& table, std::string_view key) -> decltype(&table[0]) {
  for (const auto& command : table)
    if (command.key == key) return &command;
  return nullptr;
}

}  // namespace

bool ServiceCommands::handles(std::string_view key) const {
  return find(files::file_system_commands(), key) || find(files::path_commands(), key) ||
         find(desktop::desktop_commands(), key);
}

void ServiceCommands::call(std::string_view key, nlohmann::json args,
                           std::span<const std::uint8_t> body, CommandReply reply) {
  if (const auto* command = find(files::file_system_commands(), key)) {
    // The worker owns copies: the request's buffers are gone once this call returns.
    auto owned_args = std::make_shared<const nlohmann::json>(std::move(args));
    auto owned_body = std::make_shared<const Bytes>(body.begin(), body.end());
    const files::FileSystem& fs = fs_;
    run_blocking_(
        [command, &fs, owned_args, owned_body] {
          return command->run(fs, files::CommandInput{*owned_args, *owned_body});
        },
        std::move(reply));
    return;
  }
  if (const auto* command = find(files::path_commands(), key)) {
    reply(command->run(paths_, files::CommandInput{args}));
    return;
  }
  if (const auto* command = find(desktop::desktop_commands(), key)) {
    command->run(desktop_, args, [reply = std::move(reply)](Result<nlohmann::json> answer) {
      if (!answer) return reply(Error{answer.error()});
      reply(files::CommandOutput{std::move(*answer)});
    });
    return;
  }
  reply(Error{"Command " + std::string(key) + " not found"});
}

}  // namespace dreva::shell::services
