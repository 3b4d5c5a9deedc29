// Every command these services implement is granted to the window "main" on the app origin,
// and to nobody else: a command missing from the access table could never be called.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/access_check.hpp"
#include "shell/desktop/desktop_commands.hpp"
#include "shell/files/file_system_commands.hpp"
#include "shell/files/path_service.hpp"
#include "shell/schemes.hpp"

namespace dreva::files_test {
namespace {

std::vector<std::string> implemented_keys() {
  std::vector<std::string> keys;
  for (const auto& c : shell::files::file_system_commands()) keys.emplace_back(c.key);
  for (const auto& c : shell::files::path_commands()) keys.emplace_back(c.key);
  for (const auto& c : shell::desktop::desktop_commands()) keys.emplace_back(c.key);
  keys.emplace_back(shell::desktop::kClipboardReadImage);
  return keys;
}

TEST(ServiceGrants, EveryImplementedCommandIsGrantedToMainOnly) {
  const auto& table = context::access_table();
  for (const std::string& key : implemented_keys()) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(context::check_command(table, key, {"main", shell::kAppOrigin}).ok());
    EXPECT_FALSE(context::check_command(table, key, {"other", shell::kAppOrigin}).ok());
    EXPECT_FALSE(context::check_command(table, key, {"main", "https://example.com"}).ok());
    EXPECT_FALSE(context::check_command(table, key, {"main", "dreva-file://localhost"}).ok());
  }
}

}  // namespace
}  // namespace dreva::files_test
