#pragma once
// What a paste of images finds on the system clipboard.

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/file_table.hpp"

namespace dreva::shell::desktop {

/// The page's command that reads the clipboard for an image paste.
inline constexpr std::string_view kClipboardReadImage = "clipboard.read_image";

/// A file copied onto the clipboard: its local path and the media type its name gives.
struct ClipboardFile {
  std::string path;
  std::string type;
  bool operator==(const ClipboardFile&) const = default;
};

/// An image the clipboard offered whose owner gave no picture: it ended, hung or sent
/// something no loader takes.
struct UndeliveredImage {};

/// What the clipboard holds for an image paste: copied files, an image as PNG bytes, neither
/// (text, or nothing at all), or an offered image that never came.
using ClipboardImage =
    std::variant<std::monostate, Bytes, std::vector<ClipboardFile>, UndeliveredImage>;

/// The failure of a paste whose offered image never came.
inline constexpr std::string_view kUndeliveredImageMessage =
    "复制图片的程序没有交出可用的图片数据（它可能已经退出或没有响应），请重新复制后再粘贴";

/// The system clipboard, read without waiting for its owner. Main thread only.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  /// Calls `done` exactly once, from the main loop once the owner has answered (at once when
  /// this process owns the clipboard). Copied files come first: their names and formats are
  /// the user's, where an image the owner also offers may be a converted copy.
  virtual void read_image(std::function<void(ClipboardImage)> done) = 0;
};

/// The local files of a URI list, with the type each name gives, in the list's order; URIs of
/// other schemes or of another host are passed over.
std::vector<ClipboardFile> local_files_of(const std::vector<std::string>& uris);

/// Whether `bytes` begin with the PNG signature.
bool is_png(const Bytes& bytes);

/// Whether `bytes` are a PNG to its end: its signature first and its end chunk last.
bool is_whole_png(const Bytes& bytes);

}  // namespace dreva::shell::desktop
