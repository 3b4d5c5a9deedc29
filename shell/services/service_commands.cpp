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

// The bridge's answer of a service's output: JSON stays JSON, bytes stay raw bytes.
Result<Answer> to_answer(Result<files::CommandOutput> output) {
  if (!output) return Error{output.error()};
  if (auto* value = std::get_if<nlohmann::json>(&*output)) return Answer{std::move(*value)};
  return Answer{ByteVector(std::move(std::get<Bytes>(*output)))};
}

// Copied files as a JSON list of {path, type}, an image as raw bytes, nothing as null.
files::CommandOutput clipboard_output(desktop::ClipboardImage image) {
  if (auto* bytes = std::get_if<Bytes>(&image)) return files::CommandOutput{std::move(*bytes)};
  if (auto* copied = std::get_if<std::vector<desktop::ClipboardFile>>(&image)) {
    nlohmann::json list = nlohmann::json::array();
    for (const desktop::ClipboardFile& file : *copied)
      list.push_back({{"path", file.path}, {"type", file.type}});
    return files::CommandOutput{std::move(list)};
  }
  return files::CommandOutput{nlohmann::json(nullptr)};
}

}  // namespace

bool ServiceCommands::handles(std::string_view key) const {
  return find(files::file_system_commands(), key) || find(files::path_commands(), key) ||
         find(desktop::desktop_commands(), key) || key == desktop::kClipboardReadImage;
}

void ServiceCommands::call(std::string_view key, nlohmann::json args,
                           std::span<const std::uint8_t> body,
                           const std::optional<desktop::DesktopServices>& desktop,
                           CommandReply reply) {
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
    if (!desktop) return reply(Error{"Command " + std::string(key) + " needs a window"});
    desktop::DesktopServices services = *desktop;
    command->run(services, args, [reply = std::move(reply)](Result<nlohmann::json> answer) {
      if (!answer) return reply(Error{answer.error()});
      reply(files::CommandOutput{std::move(*answer)});
    });
    return;
  }
  if (key == desktop::kClipboardReadImage) {
    if (!desktop || !desktop->clipboard)
      return reply(Error{"Command " + std::string(key) + " needs a window"});
    desktop->clipboard->read_image([reply = std::move(reply)](desktop::ClipboardImage image) {
      reply(clipboard_output(std::move(image)));
    });
    return;
  }
  reply(Error{"Command " + std::string(key) + " not found"});
}

void ServiceCommands::install(context::CommandRouter& router, DesktopLookup lookup) {
  auto handler = [this, lookup](const context::Call& call, Responder respond) {
    const std::optional<desktop::DesktopServices> desktop =
        lookup ? lookup(call.window) : std::nullopt;
    this->call(call.key, call.args, call.body, desktop,
               [respond = std::move(respond)](Result<files::CommandOutput> output) {
                 respond(to_answer(std::move(output)));
               });
  };
  for (const auto& command : files::file_system_commands()) router.add_async(command.key, handler);
  for (const auto& command : files::path_commands()) router.add_async(command.key, handler);
  for (const auto& command : desktop::desktop_commands()) router.add_async(command.key, handler);
  router.add_async(desktop::kClipboardReadImage, handler);
}

}  // namespace dreva::shell::services
