#pragma once
// The wire form of the host bridge, shared by the shell's handler and its tests; the page's
// side is ui/host/transport.ts.

#include <string>
#include <string_view>

namespace dreva::shell {

/// Path prefix of bridge calls on the app scheme: POST dreva://app/__ipc/<command>.
inline constexpr std::string_view kIpcPath = "/__ipc/";
/// Request header with the per-launch token of the app page.
inline constexpr std::string_view kTokenHeader = "Dreva-Token";
/// Request header with the percent-encoded JSON argument record of a raw-bytes call.
inline constexpr std::string_view kArgsHeader = "Dreva-Args";
/// Content type of a JSON body or answer.
inline constexpr std::string_view kJsonType = "application/json";
/// Content type of a raw-bytes body or answer.
inline constexpr std::string_view kBytesType = "application/octet-stream";
/// Name of the page object the bootstrap script defines.
inline constexpr std::string_view kPageObject = "__DREVA_IPC__";

/// A new random token (64 hexadecimal digits) for this launch.
std::string new_bridge_token();

/// The script injected into the app page's top frame at document start: it alone defines the
/// token, and the slot for the page's one dispatcher function.
std::string bridge_bootstrap_script(std::string_view token);

/// Compares two texts in time independent of where they differ.
bool same_secret(std::string_view a, std::string_view b);

}  // namespace dreva::shell
