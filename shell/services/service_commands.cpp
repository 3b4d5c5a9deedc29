/*
 * Builds the bridge's rows by walking three command tables and adding one more row by hand for
 * reading an image from the clipboard. Each row pairs a key with a handler, and the handler's
 * wrapper type settles how it runs and answers. File-system and path handlers return their output
 * through to_answer, while desktop and clipboard handlers keep a Responder and call it when the
 * service calls back. The handlers hold references to fs and paths but their own copies of lookup.
 */
#include "shell/services/service_commands.hpp"

#include <memory>

#include "shell/files/file_system_commands.hpp"

namespace dreva::shell::services {
namespace {

// The bridge's answer of a service's output: JSON stays JSON, bytes stay raw bytes.
Result<Answer> to_answer(Result<files::CommandOutput> output) {
  if (!output) return Error{output.error()};
  if (auto* value = std::get_if<nlohmann::json>(&*output)) return Answer{std::move(*value)};
  // Whatever is not JSON is taken as Bytes; std::get throws on another alternative, so a new kind
  // of output needs its own branch above.
  return Answer{ByteVector(std::move(std::get<Bytes>(*output)))};
}

// Copied files as a JSON list of {path, type}, an image as raw bytes, nothing as null; an
// offered image that never came is a failure the page names.
Result<Answer> clipboard_answer(desktop::ClipboardImage image) {
  if (auto* bytes = std::get_if<Bytes>(&image)) return Answer{ByteVector(std::move(*bytes))};
  if (auto* copied = std::get_if<std::vector<desktop::ClipboardFile>>(&image)) {
    // Starts as an explicit array, so an empty list reaches the page as [] and not as null.
    nlohmann::json list = nlohmann::json::array();
    for (const desktop::ClipboardFile& file : *copied)
      list.push_back({{"path", file.path}, {"type", file.type}});
    return Answer{std::move(list)};
  }
  if (std::holds_alternative<desktop::UndeliveredImage>(image))
    return Error{std::string(desktop::kUndeliveredImageMessage)};
  return Answer{nlohmann::json(nullptr)};
}

Error needs_window(std::string_view key) {
  return Error{"Command " + std::string(key) + " needs a window"};
}

}  // namespace

bridge::Commands service_commands(const files::FileSystem& fs, files::PathService& paths,
                                  DesktopLookup lookup) {
  bridge::Commands rows;
  for (const files::FileSystemCommand& command : files::file_system_commands())
    rows.push_back({std::string(command.key),
                    bridge::OnWorker{[&fs, run = command.run](const bridge::Call& call) {
                      // The worker owns copies: the request's buffers are gone once the call
                      // returns.
                      return Result<bridge::BlockingWork>(
                          [&fs, run, args = call.args,
                           body = Bytes(call.body.begin(), call.body.end())] {
                            return to_answer(run(fs, files::CommandInput{args, body}));
                          });
                    }}});
  for (const files::PathCommand& command : files::path_commands())
    rows.push_back({std::string(command.key),
                    bridge::OnMainLoop{[&paths, run = command.run](const bridge::Call& call) {
                      // Runs before the handler returns, so the call's arguments can be passed on
                      // without a copy.
                      return to_answer(run(paths, files::CommandInput{call.args}));
                    }}});
  for (const desktop::DesktopCommand& command : desktop::desktop_commands())
    rows.push_back(
        {std::string(command.key),
         bridge::AnswersLater{[lookup, run = command.run](const bridge::Call& call,
                                                          Responder respond) {
           // Calling an empty std::function throws, so a missing lookup counts as a call without a
           // window.
           std::optional<desktop::DesktopServices> desktop =
               lookup ? lookup(call.window) : std::nullopt;
           if (!desktop) return respond(needs_window(call.key));
           // Captures the responder alone, because the call may be gone when the answer comes.
           run(*desktop, call.args, [respond = std::move(respond)](Result<nlohmann::json> answer) {
             if (!answer) return respond(Error{answer.error()});
             respond(Answer{std::move(*answer)});
           });
         }}});
  // Kept apart from the table above because its result is a ClipboardImage, which may hold raw
  // bytes, and not JSON.
  rows.push_back(
      {std::string(desktop::kClipboardReadImage),
       bridge::AnswersLater{[lookup](const bridge::Call& call, Responder respond) {
         const std::optional<desktop::DesktopServices> desktop =
             lookup ? lookup(call.window) : std::nullopt;
         if (!desktop || !desktop->clipboard) return respond(needs_window(call.key));
         desktop->clipboard->read_image([respond = std::move(respond)](desktop::ClipboardImage image) {
           respond(clipboard_answer(std::move(image)));
         });
       }}});
  return rows;
}

}  // namespace dreva::shell::services
