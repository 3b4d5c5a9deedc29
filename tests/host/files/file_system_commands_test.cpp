// The JSON face of the file-system commands: argument checks and answer shapes.

#include "shell/files/file_system_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/host/files/scratch_folder.hpp"

namespace dreva::files_test {
namespace {

using nlohmann::json;
using shell::files::CommandInput;
using shell::files::CommandOutput;

class FileSystemCommandsTest : public ::testing::Test {
 protected:
  // `fs` is built from the scratch folder's path, so `scratch` must be declared before it. It is
  // also destroyed after it.
  FileSystemCommandsTest() : fs(program_check(scratch.path())) {}

  // `name` as the page calls it; the table is keyed as the access table ("fs.stat").
  shell::Result<CommandOutput> call(std::string_view name, const json& args,
                                    std::string_view body = {}) {
    std::string key(name);
    // Only the first underscore is replaced: "fs_read_text_file" becomes "fs.read_text_file". The
    // name must contain one, since the result of find is used as an index unchecked.
    key[key.find('_')] = '.';
    for (const auto& command : shell::files::file_system_commands()) {
      if (command.key != key) continue;
      // The body travels beside the JSON arguments as raw bytes and is empty for commands that
      // take none. It lives until `run` has returned.
      const shell::Bytes bytes(body.begin(), body.end());
      return command.run(fs, CommandInput{args, bytes});
    }
    return shell::Error{"no such command"};
  }
  json answer(std::string_view key, const json& args) {
    shell::Result<CommandOutput> out = call(key, args);
    // ASSERT cannot be used in a function that returns a value. The check matters because the null
    // returned on failure looks just like the null answer of a successful fs_mkdir.
    EXPECT_TRUE(out.ok()) << key << ": " << (out.ok() ? "" : out.error());
    // For commands that answer JSON. One that answers bytes, such as fs_read_text_file, would make
    // std::get throw and goes through `call`.
    return out.ok() ? std::get<json>(*out) : json();
  }

  ScratchFolder scratch;
  shell::files::FileSystem fs;
};

TEST_F(FileSystemCommandsTest, AnswersTheRecordsThePageReads) {
  const std::string dir = scratch.at("ws");
  EXPECT_EQ(answer("fs_mkdir", {{"path", dir + "/sub"}, {"options", {{"recursive", true}}}}),
            json(nullptr));
  // The text is passed as the body, not among the arguments, and reading gives it back as bytes
  // without JSON escaping.
  ASSERT_TRUE(call("fs_write_text_file", {{"path", dir + "/a.md"}}, "# 标题").ok());
  shell::Result<CommandOutput> read = call("fs_read_text_file", {{"path", dir + "/a.md"}});
  ASSERT_TRUE(read.ok());
  const auto& bytes = std::get<shell::Bytes>(*read);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "# 标题");

  json listing = answer("fs_read_dir", {{"path", dir}});
  ASSERT_EQ(listing.size(), 2u);
  // The order of a listing is not assumed; each entry is recognised by its name.
  for (const json& entry : listing) {
    // Exactly four fields, so an extra one is noticed too.
    EXPECT_EQ(entry.size(), 4u);
    const bool is_sub = entry["name"] == "sub";
    EXPECT_EQ(entry["isDirectory"], is_sub);
    EXPECT_EQ(entry["isFile"], !is_sub);
    EXPECT_EQ(entry["isSymlink"], false);
  }
  json info = answer("fs_stat", {{"path", dir + "/a.md"}});
  EXPECT_EQ(info["isFile"], true);
  EXPECT_EQ(info["isDirectory"], false);
  EXPECT_EQ(info["isSymlink"], false);
  // The size is in bytes, not characters: "# " takes 2 and the two Chinese characters 3 each in
  // UTF-8, together 8.
  EXPECT_EQ(info["size"], 8);
  // The value depends on the clock, so only its type is checked.
  EXPECT_TRUE(info["mtime"].is_number_integer());
  EXPECT_EQ(answer("fs_exists", {{"path", dir + "/a.md"}}), json(true));
  EXPECT_EQ(answer("fs_remove", {{"path", dir}, {"options", {{"recursive", true}}}}),
            json(nullptr));
  // A missing path is an ordinary false here, not an error.
  EXPECT_EQ(answer("fs_exists", {{"path", dir}}), json(false));
}

TEST_F(FileSystemCommandsTest, RefusesMalformedArgumentsWithAClearText) {
  struct Case {
    std::string_view key;
    json args;
    std::string_view error;
  };
  // The texts are compared whole and name the command in the page's spelling, with an underscore.
  // Arguments that are an array count as lacking `path`. The modes -1 and 4096 lie just outside
  // the range (4095 is octal 7777), and "0700" is refused because text is not converted to a
  // number.
  const Case cases[] = {
      {"fs_exists", json::object(), "invalid args `path` for command `fs_exists`: expected a text"},
      {"fs_stat", {{"path", 7}}, "invalid args `path` for command `fs_stat`: expected a text"},
      {"fs_read_dir", json::array(),
       "invalid args `path` for command `fs_read_dir`: expected a text"},
      {"fs_remove",
       {{"path", "/tmp/x"}, {"options", {{"recursive", "yes"}}}},
       "invalid args `options.recursive` for command `fs_remove`: expected true or false"},
      {"fs_mkdir",
       {{"path", "/tmp/x"}, {"options", 1}},
       "invalid args `options` for command `fs_mkdir`: expected a record"},
      {"fs_mkdir",
       {{"path", "/tmp/x"}, {"options", {{"mode", -1}}}},
       "invalid args `options.mode` for command `fs_mkdir`: expected a mode from 0 to 4095"},
      {"fs_mkdir",
       {{"path", "/tmp/x"}, {"options", {{"mode", 4096}}}},
       "invalid args `options.mode` for command `fs_mkdir`: expected a mode from 0 to 4095"},
      {"fs_mkdir",
       {{"path", "/tmp/x"}, {"options", {{"mode", "0700"}}}},
       "invalid args `options.mode` for command `fs_mkdir`: expected a mode from 0 to 4095"},
  };
  for (const Case& c : cases) {
    shell::Result<CommandOutput> out = call(c.key, c.args);
    ASSERT_FALSE(out.ok()) << c.key;
    EXPECT_EQ(out.error(), c.error);
  }
}

TEST_F(FileSystemCommandsTest, MakesAPrivateFolderOnlyWhereNoneIsYet) {
  const std::string dir = scratch.at("staging");
  // 0700 is octal in C++ and reaches the command as the plain JSON number 448.
  EXPECT_EQ(answer("fs_mkdir", {{"path", dir}, {"options", {{"mode", 0700}}}}), json(nullptr));
  // The mask keeps the nine permission bits, so a set-group bit inherited from the parent folder
  // does not disturb the comparison.
  EXPECT_EQ(std::filesystem::status(dir).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  // Without `recursive`, an existing folder is an error. A caller that wants a private folder
  // would otherwise get one whose contents and mode somebody else chose.
  shell::Result<CommandOutput> again =
      call("fs_mkdir", {{"path", dir}, {"options", {{"mode", 0700}}}});
  ASSERT_FALSE(again.ok()) << "an existing folder is never taken over";
  // Looks for the system's text for EEXIST within the message, leaving the rest of the wording
  // open.
  EXPECT_NE(again.error().find("File exists"), std::string::npos) << again.error();
}

}  // namespace
}  // namespace dreva::files_test
