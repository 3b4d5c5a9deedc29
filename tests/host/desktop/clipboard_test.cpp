// The files a copied URI list stands for: only this machine's files, typed by their names.

#include "shell/desktop/clipboard.hpp"

#include <glib.h>
#include <gtest/gtest.h>

namespace dreva::desktop_test {
namespace {

using shell::desktop::ClipboardFile;
using shell::desktop::local_files_of;

// Turns a copied URI list into paths and MIME types. Escapes are decoded (%20 becomes a space),
// the extension's case is ignored, and list order is kept. Remote, relative and empty entries drop
// out without stopping the rest.
TEST(ClipboardFiles, OnlyLocalFileUrisBecomeFilesTypedByTheirNames) {
  // Built at run time because this machine's name varies; a file URI naming it counts as local,
  // like localhost.
  const std::string own_host = std::string("file://") + g_get_host_name() + "/p/own.gif";
  const std::vector<std::string> uris{
      "file:///p/shot%201.png",     "https://example.com/remote.png",
      "file://localhost/p/b.JPG",   "file://elsewhere/p/shared.png",
      "file:///p/%E5%9B%BE.webp",   "file:relative.png",
      "file:///p/notes.txt",        own_host,
      "",
  };
  EXPECT_EQ(local_files_of(uris), (std::vector<ClipboardFile>{
                                      {"/p/shot 1.png", "image/png"},
                                      {"/p/b.JPG", "image/jpeg"},
                                      {"/p/图.webp", "image/webp"},
                                      {"/p/notes.txt", "text/plain"},
                                      {"/p/own.gif", "image/gif"},
                                  }));
}

}  // namespace
}  // namespace dreva::desktop_test
