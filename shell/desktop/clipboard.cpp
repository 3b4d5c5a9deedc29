#include "shell/desktop/clipboard.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <memory>

namespace dreva::shell::desktop {
namespace {

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using Owned = std::unique_ptr<gchar, GFree>;

// A file URI names a file of this machine when it has no host part, or names this machine.
bool is_local_host(const gchar* host) {
  return !host || g_ascii_strcasecmp(host, "localhost") == 0 ||
         g_ascii_strcasecmp(host, g_get_host_name()) == 0;
}

// By the name alone, as the web view types a dropped file: the file is read later, through the
// file commands and their scope.
std::string type_of_name(const std::string& path) {
  Owned content_type(g_content_type_guess(path.c_str(), nullptr, 0, nullptr));
  Owned mime(content_type ? g_content_type_get_mime_type(content_type.get()) : nullptr);
  return mime ? mime.get() : "application/octet-stream";
}

}  // namespace

std::vector<ClipboardFile> local_files_of(const std::vector<std::string>& uris) {
  std::vector<ClipboardFile> files;
  for (const std::string& uri : uris) {
    gchar* raw_host = nullptr;
    Owned path(g_filename_from_uri(uri.c_str(), &raw_host, nullptr));
    Owned host(raw_host);
    if (!path || !is_local_host(host.get())) continue;
    std::string local(path.get());
    files.push_back({local, type_of_name(local)});
  }
  return files;
}

bool is_png(const Bytes& bytes) {
  constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return bytes.size() > kSignature.size() &&
         std::equal(kSignature.begin(), kSignature.end(), bytes.begin());
}

bool is_whole_png(const Bytes& bytes) {
  // The empty IEND chunk with its CRC, which every PNG ends with.
  constexpr std::array<std::uint8_t, 12> kEnd{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
  return is_png(bytes) && bytes.size() >= 8 + kEnd.size() &&
         std::equal(kEnd.begin(), kEnd.end(), bytes.end() - kEnd.size());
}

}  // namespace dreva::shell::desktop
