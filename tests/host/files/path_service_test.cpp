// The path service's folders, above all the private temporary folder of the run.

#include "shell/files/path_service.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/host/files/scratch_folder.hpp"

namespace dreva::files_test {
namespace {

using shell::files::PathService;
using shell::files::PrivateTempFolder;

// Checks who owns the run's private temporary folder and how long it lives, first on its own and
// then behind the path service. Both tests create the owner in an inner block, keep the folder's
// path outside it, and look again once the block has ended. Inside the block the folder must exist
// with mode 0700; afterwards it must be gone, and links inside it must not have been followed.
TEST(PrivateTempFolder, IsFreshPrivateAndGoneAfterwards) {
  ScratchFolder system_temp;
  std::filesystem::create_directories(system_temp.at("outside"));
  write_all(system_temp.at("outside/keep"), "keep");
  std::string first_path;
  {
    shell::Result<PrivateTempFolder> first = PrivateTempFolder::create(system_temp.path());
    // Made while the first is still alive in the same parent, so the names have to be unique.
    shell::Result<PrivateTempFolder> second = PrivateTempFolder::create(system_temp.path());
    ASSERT_TRUE(first.ok() && second.ok());
    first_path = first->path();
    EXPECT_NE(first->path(), second->path());
    EXPECT_EQ(std::filesystem::path(first_path).parent_path(), system_temp.path());
    EXPECT_EQ(mode_of(first_path), 0700u);
    // `lstat` does not follow links, so a link to a folder would not pass as the folder.
    struct stat info{};
    ASSERT_EQ(::lstat(first_path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::getuid());
    // What the upload stages inside, and a link someone planted there.
    std::filesystem::create_directories(first_path + "/dreva-upload-1718000000000");
    write_all(first_path + "/dreva-upload-1718000000000/shot.png", "png");
    std::filesystem::create_directory_symlink(system_temp.at("outside"), first_path + "/planted");
  }
  EXPECT_FALSE(std::filesystem::exists(first_path));
  EXPECT_EQ(read_all(system_temp.at("outside/keep")), "keep");
}

TEST(PathService, AnswersTheSameTempFolderAndTheAppFolders) {
  ScratchFolder root;
  std::string temp;
  {
    PathService paths(folders_in(root.path()), "/home/someone", root.path());
    shell::Result<std::string> once = paths.resolve_directory("temp");
    ASSERT_TRUE(once.ok()) << once.error();
    temp = *once;
    // Repeated requests give the same folder, so files staged under one answer are found under the
    // next.
    EXPECT_EQ(paths.resolve_directory("temp").value(), temp);
    EXPECT_EQ(mode_of(temp), 0700u);
    EXPECT_EQ(paths.resolve_directory("home").value(), "/home/someone");
    EXPECT_EQ(paths.resolve_directory("appConfig").value(), root.path() + "/config");
    EXPECT_EQ(paths.resolve_directory("appLog").value(), root.path() + "/state/logs");
    // Names are matched with their case: "temp" is known, "Temp" is not.
    shell::Result<std::string> unknown = paths.resolve_directory("Temp");
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), "unknown base folder: Temp");
  }
  EXPECT_FALSE(std::filesystem::exists(temp)) << "removed when the service goes, at exit";
}

}  // namespace
}  // namespace dreva::files_test
