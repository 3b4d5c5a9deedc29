// The file-system service on real files: round trips, atomic replacement, lstat listings,
// removal that never leaves its folder, and the scope refusals.

#include "shell/files/file_system.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "shell/files/atomic_write.hpp"
#include "shell/files/file_errors.hpp"
#include "tests/host/files/scratch_folder.hpp"

namespace dreva::files_test {
namespace {

using shell::Bytes;
using shell::files::DirEntry;
using shell::files::FileSystem;

// Drives the file-system service against a real scratch folder and mostly judges the outcome by
// other means, such as std::filesystem, POSIX calls and the scratch helpers, so that a mistake
// shared by the service's reading and writing cannot cancel itself out. The fixture builds a fresh
// tree per test, with `docs` as the working area and `data/webview` as the place the scope check
// denies. Tests lay out files directly, call the service, then look at contents, modes, links and
// folder listings. One test goes below the service to `replace_file`, because only there can a
// failure be injected in the middle of a save.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }
std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Sorted because directory iteration has no defined order. Names that begin with a dot are listed
// too, so a temporary file left by a save shows up; subfolders are named but not entered.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FileSystemTest : public ::testing::Test {
 protected:
  // The secret is planted with `write_all`, not through `fs`, since the scope check refuses that
  // folder to the service.
  FileSystemTest() : fs(program_check(scratch.path())) {
    std::filesystem::create_directories(scratch.at("docs"));
    std::filesystem::create_directories(scratch.at("data/webview/localstorage"));
    write_all(scratch.at("data/webview/localstorage/secret"), "page storage");
  }
  // Must stay declared before `fs`: members are built in this order, and the constructor passes
  // `scratch.path()` to the scope check.
  ScratchFolder scratch;
  FileSystem fs;
};

// All samples go to the same path, so the first write creates the file and the later ones replace
// it; the empty sample at the end also shows that nothing of the previous content survives.
TEST_F(FileSystemTest, TextRoundTripsByteForByte) {
  // The explicit length 10 keeps the NUL and what follows it (3 + 1 + 6 bytes); built from the
  // bare literal, the string would end after "nul".
  const std::string samples[] = {"plain ascii\n", "中文 ünïcödé\r\nline two",
                                 "\xEF\xBB\xBFwith BOM\n", std::string("nul\0inside", 10), ""};
  for (const std::string& sample : samples) {
    const std::string path = scratch.at("docs/note.md");
    ASSERT_TRUE(fs.write_file(path, bytes_of(sample)).ok());
    shell::Result<Bytes> back = fs.read_file(path);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(text_of(*back), sample);
    // Read a second time without the service, so a conversion done on writing and undone on
    // reading would still be caught.
    EXPECT_EQ(read_all(path), sample);
  }
  EXPECT_EQ(names_in(scratch.at("docs")), std::vector<std::string>{"note.md"})
      << "no temporary file stays behind";
}

TEST_F(FileSystemTest, ANameAtTheLengthLimitIsSavedAndReplaced) {
  // 255 bytes, and 250 bytes of two-byte characters whose temporary name must be cut between
  // characters.
  std::string accented = "x";
  // The leading "x" puts every two-byte character at an odd offset, so a cut after an even number
  // of bytes falls inside one. The name comes to 1 + 123 * 2 + 3 = 250 bytes.
  for (int i = 0; i < 123; ++i) accented += "é";
  // 252 + 3 gives 255 bytes, the usual limit for one file name on Linux. A temporary name shaped
  // like `.a.md.dreva-Stale1` adds 14 bytes to the name it belongs to, so neither of these fits in
  // it whole.
  const std::string names[] = {std::string(252, 'n') + ".md", accented + ".md"};
  for (const std::string& name : names) {
    const std::string path = scratch.at("docs/" + name);
    // The first pass creates the file, the second replaces an existing one.
    for (const std::string_view text : {"first", "second"}) {
      shell::Result<shell::Done> written = fs.write_file(path, bytes_of(text));
      ASSERT_TRUE(written.ok()) << name.size() << " bytes: " << written.error();
      EXPECT_EQ(read_all(path), text);
    }
    EXPECT_EQ(names_in(scratch.at("docs")), std::vector<std::string>{name})
        << "no temporary file stays behind";
    // Clears the folder so that the listing for the next name holds that name alone.
    std::filesystem::remove(path);
  }
}

// Renaming a temporary onto the link's own path would turn the link into a regular file and leave
// the target old. The save therefore has to work on the resolved target, and both folders are
// listed because a temporary could be left in either.
TEST_F(FileSystemTest, WriteThroughSymlinkReplacesTheTargetAndKeepsTheLinkAndMode) {
  std::filesystem::create_directories(scratch.at("real"));
  write_all(scratch.at("real/doc.md"), "old");
  ::chmod(scratch.at("real/doc.md").c_str(), 0640);
  std::filesystem::create_symlink(scratch.at("real/doc.md"), scratch.at("docs/link.md"));

  ASSERT_TRUE(fs.write_file(scratch.at("docs/link.md"), bytes_of("new")).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(scratch.at("docs/link.md")));
  EXPECT_EQ(read_all(scratch.at("real/doc.md")), "new");
  // The replacement is a new file, so the old mode survives only if it is carried over.
  EXPECT_EQ(mode_of(scratch.at("real/doc.md")), 0640u);
  EXPECT_EQ(names_in(scratch.at("real")), std::vector<std::string>{"doc.md"});
  EXPECT_EQ(names_in(scratch.at("docs")), std::vector<std::string>{"link.md"});
}

TEST_F(FileSystemTest, NewFileGetsTheUsualModeLessTheUmask) {
  const mode_t mask = ::umask(027);
  ASSERT_TRUE(fs.write_file(scratch.at("docs/new.md"), bytes_of("x")).ok());
  ::umask(mask);
  // 0666 with the bits of 027 cleared is 0640: the group loses write, others lose everything.
  EXPECT_EQ(mode_of(scratch.at("docs/new.md")), 0640u);
}

TEST_F(FileSystemTest, FailedReplacementLeavesTheOldFile) {
  const std::string path = scratch.at("docs/keep.md");
  write_all(path, "precious");
  std::string temporary;
  // The callback receives the temporary's path before the target is replaced; returning an error
  // from it stands for a save that breaks off halfway.
  shell::Result<shell::Done> written = shell::files::replace_file(
      path, bytes_of("half"), [&](const std::string& t) -> shell::Result<shell::Done> {
        temporary = t;
        // The temporary has to be a neighbour of the target, because a rename is atomic only
        // within one file system.
        EXPECT_EQ(std::filesystem::path(t).parent_path(), scratch.at("docs"));
        return shell::Error{"crash"};
      });
  EXPECT_FALSE(written.ok());
  EXPECT_EQ(read_all(path), "precious");
  EXPECT_FALSE(std::filesystem::exists(temporary));
}

TEST_F(FileSystemTest, WritesThatCannotSucceedChangeNothing) {
  std::filesystem::create_directories(scratch.at("docs/folder"));
  EXPECT_FALSE(fs.write_file(scratch.at("docs/folder"), bytes_of("x")).ok());
  EXPECT_TRUE(std::filesystem::is_directory(scratch.at("docs/folder")));
  shell::Result<shell::Done> missing = fs.write_file(scratch.at("nowhere/a.md"), bytes_of("x"));
  ASSERT_FALSE(missing.ok());
  // The message must carry the path as the caller gave it, so that the user can tell which file
  // was not saved.
  EXPECT_NE(missing.error().find(scratch.at("nowhere/a.md")), std::string::npos) << missing.error();
  // A save does not create missing parent folders on the way to failing.
  EXPECT_FALSE(std::filesystem::exists(scratch.at("nowhere")));
}

// The listing must describe the entries themselves. Following `up` would lead back into the same
// folder without end, and following `dangling` or the `loop` pair would fail, although all of them
// are entries to be shown.
TEST_F(FileSystemTest, ReadDirSeesLinksAsLinksAndFinishesOnALoop) {
  const std::string w = scratch.at("docs/ws");
  std::filesystem::create_directories(w + "/sub");
  write_all(w + "/a.md", "a");
  std::filesystem::create_directory_symlink(w, w + "/up");      // a loop back up
  std::filesystem::create_symlink(w + "/loop2", w + "/loop1");  // two links naming each other
  std::filesystem::create_symlink(w + "/loop1", w + "/loop2");
  std::filesystem::create_symlink(w + "/gone", w + "/dangling");

  shell::Result<std::vector<DirEntry>> entries = fs.read_dir(w);
  ASSERT_TRUE(entries.ok()) << entries.error();
  // The service promises no order here, so the entries are sorted to be compared index by index.
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& x, const DirEntry& y) { return x.name < y.name; });
  struct Expected {
    std::string name;
    bool dir, file, link;
  };
  // For a link, only the link flag is set: `up` points to a folder and still does not count as a
  // directory.
  const std::vector<Expected> expected{
      {"a.md", false, true, false},  {"dangling", false, false, true},
      {"loop1", false, false, true}, {"loop2", false, false, true},
      {"sub", true, false, false},   {"up", false, false, true}};
  // Stops the test on a different count, as the loop below indexes `entries` by the expected size.
  ASSERT_EQ(entries->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ((*entries)[i].name, expected[i].name);
    EXPECT_EQ((*entries)[i].is_directory, expected[i].dir);
    EXPECT_EQ((*entries)[i].is_file, expected[i].file);
    EXPECT_EQ((*entries)[i].is_symlink, expected[i].link);
  }
  // Naming the link as the folder to list does need it followed; the system gives up on the cycle
  // and reports an error.
  EXPECT_FALSE(fs.read_dir(w + "/loop1").ok()) << "a link loop is an error, not a hang";
}

TEST_F(FileSystemTest, StatFollowsLinksAndTellsThatThePathIsOne) {
  const std::string w = scratch.at("docs");
  write_all(w + "/f.md", "12345");
  std::filesystem::create_directories(w + "/folder");
  std::filesystem::create_directory_symlink(w + "/folder", w + "/to-folder");

  shell::Result<shell::files::FileInfo> file = fs.stat(w + "/f.md");
  ASSERT_TRUE(file.ok());
  EXPECT_TRUE(file->is_file);
  EXPECT_FALSE(file->is_symlink);
  EXPECT_EQ(file->size, 5u);
  struct stat raw{};
  ::stat((w + "/f.md").c_str(), &raw);
  ASSERT_TRUE(file->mtime_ms.has_value());
  // Dividing drops the milliseconds, so a time such as 5123 ms compares as second 5 with the value
  // from the system.
  EXPECT_EQ(*file->mtime_ms / 1000, raw.st_mtim.tv_sec);

  // Unlike `read_dir`, `stat` describes the target and also reports the link, so both flags are
  // set at once. That takes a look at the path with and without following it.
  shell::Result<shell::files::FileInfo> link = fs.stat(w + "/to-folder");
  ASSERT_TRUE(link.ok());
  EXPECT_TRUE(link->is_directory) << "a dropped link to a folder opens the folder";
  EXPECT_TRUE(link->is_symlink);
  EXPECT_FALSE(fs.stat(w + "/missing").ok());
}

TEST_F(FileSystemTest, RecursiveRemoveNeverFollowsALinkOutOfTheFolder) {
  std::filesystem::create_directories(scratch.at("outside/inner"));
  write_all(scratch.at("outside/inner/keep.txt"), "keep");
  const std::string up = scratch.at("docs/upload");
  std::filesystem::create_directories(up + "/nested");
  write_all(up + "/nested/a.png", "png");
  // One link sits directly in the removed folder and one a level deeper, so the rule is tested at
  // the top and within the recursion.
  std::filesystem::create_directory_symlink(scratch.at("outside"), up + "/planted");
  std::filesystem::create_directory_symlink(scratch.at("outside"), up + "/nested/planted");

  ASSERT_TRUE(fs.remove(up, true).ok());
  EXPECT_FALSE(std::filesystem::exists(up));
  // Reading the file proves more than the folder's existence: a removal that followed a link would
  // have emptied `outside/inner`.
  EXPECT_EQ(read_all(scratch.at("outside/inner/keep.txt")), "keep");

  // A link given as the path is removed itself, also with `recursive`.
  std::filesystem::create_directory_symlink(scratch.at("outside"), scratch.at("docs/alias"));
  ASSERT_TRUE(fs.remove(scratch.at("docs/alias"), true).ok());
  EXPECT_FALSE(std::filesystem::is_symlink(scratch.at("docs/alias")));
  EXPECT_EQ(read_all(scratch.at("outside/inner/keep.txt")), "keep");
}

// Replacing a file by rename needs write permission on the folder only, so a 0444 file would be
// overwritten without complaint. The service has to look at the file's own mode. This part also
// runs as root, whom the system would not stop, so the refusal must come from the mode bits.
TEST_F(FileSystemTest, ASaveRespectsTheFilesOwnModeAndNamesTheCause) {
  const std::string locked = scratch.at("docs/locked.md");
  write_all(locked, "keep");
  ::chmod(locked.c_str(), 0444);
  shell::Result<shell::Done> refused = fs.write_file(locked, bytes_of("new"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "无法保存 " + locked + "：文件是只读的，没有写入它的权限");
  EXPECT_EQ(read_all(locked), "keep");
  EXPECT_EQ(mode_of(locked), 0444u);

  // A writable file in a folder this user may not write: the folder is named (root may write
  // any folder, so only another user sees this).
  if (::geteuid() != 0) {
    std::filesystem::create_directories(scratch.at("shut"));
    write_all(scratch.at("shut/open.md"), "old");
    ::chmod(scratch.at("shut").c_str(), 0555);
    // The folder's mode is put back right after the call and before the assertions, since a failed
    // one leaves the test and the scratch folder could not delete entries inside a 0555 folder.
    shell::Result<shell::Done> shut = fs.write_file(scratch.at("shut/open.md"), bytes_of("new"));
    ::chmod(scratch.at("shut").c_str(), 0755);
    ASSERT_FALSE(shut.ok());
    EXPECT_EQ(shut.error(), "无法保存 " + scratch.at("shut/open.md") + "：所在文件夹 " +
                                scratch.at("shut") + " 不允许写入");
  }
}

TEST_F(FileSystemTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  // Nothing ever writes to the FIFO: a blocking open would never return. A socket cannot be
  // opened at all, and the system's words for that would tell the user nothing.
  const std::string fifo = scratch.at("docs/pipe.md");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket_path = scratch.at("docs/socket.md");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // Clears all of `sun_path`, which supplies the terminating NUL that the `copy` below does not
  // write.
  sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
  // Strictly less, so that one byte is left for the terminator; a long temporary path fails here
  // and not in `bind`.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  // Binding is what creates the socket's entry in the folder; nothing needs to listen on it.
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const std::string folder = scratch.at("docs/folder.md");
  std::filesystem::create_directories(folder);
  for (const std::string& path : {fifo, socket_path, folder}) {
    shell::Result<Bytes> read = fs.read_file(path);
    ASSERT_FALSE(read.ok()) << path;
    EXPECT_EQ(read.error(), "无法打开 " + path + "：" + std::string(shell::files::kNotARegularFile));
    // A fingerprint hashes the content, so it has to open the file as well and could block on the
    // FIFO in the same way.
    EXPECT_FALSE(fs.fingerprint(path).ok()) << path;
    EXPECT_FALSE(fs.write_file(path, bytes_of("x")).ok()) << path;
  }
  ::close(listener);
}

TEST_F(FileSystemTest, TheNextWriteRemovesStaleTemporariesAndSparesALockedOne) {
  // Six characters after `.dreva-` mark a temporary: "Stale1" and "Live22" have six, "toolong" has
  // seven and is left alone.
  write_all(scratch.at("docs/.a.md.dreva-Stale1"), "left by a killed save");
  write_all(scratch.at("docs/.b.md.dreva-Live22"), "being written");
  write_all(scratch.at("docs/.c.md.dreva-toolong"), "not ours");
  const int live = ::open(scratch.at("docs/.b.md.dreva-Live22").c_str(), O_RDONLY);
  // The lock belongs to this open file description, so a separate open by the service conflicts
  // with it even within the same process. It lasts until `live` is closed, which is after the
  // write.
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  // Saving `note.md` clears up after `a.md`: the sweep covers the folder, not just the name being
  // written.
  ASSERT_TRUE(fs.write_file(scratch.at("docs/note.md"), bytes_of("x")).ok());
  ::close(live);
  EXPECT_EQ(names_in(scratch.at("docs")),
            (std::vector<std::string>{".b.md.dreva-Live22", ".c.md.dreva-toolong", "note.md"}));
}

TEST_F(FileSystemTest, AFingerprintTellsAChangeFromATouch) {
  const std::string path = scratch.at("docs/seen.md");
  write_all(path, "abc");
  shell::Result<shell::files::Fingerprint> first = fs.fingerprint(path);
  ASSERT_TRUE(first.ok()) << first.error();
  // The page hashes the same way: FNV-1a over the bytes.
  EXPECT_EQ(first->hash, 0x1a47e90bu);
  EXPECT_EQ(first->size, 3u);
  ASSERT_TRUE(fs.write_file(path, bytes_of("abc")).ok());
  shell::Result<shell::files::Fingerprint> rewritten = fs.fingerprint(path);
  // The old file still exists while its replacement is written, so the two cannot share an inode
  // number. The equal hash is what tells this rewrite from a real change.
  EXPECT_NE(rewritten->inode, first->inode) << "a save is a new file";
  EXPECT_EQ(rewritten->hash, first->hash);
  // A missing file is a valid answer with `exists` false, not an error.
  EXPECT_FALSE(fs.fingerprint(scratch.at("docs/none.md"))->exists);
}

TEST_F(FileSystemTest, PlainRemoveAndFolderCreation) {
  const std::string deep = scratch.at("docs/a/b/c");
  EXPECT_FALSE(fs.create_dir(deep, false).ok()) << "parents are made only when recursive";
  ASSERT_TRUE(fs.create_dir(deep, true).ok());
  EXPECT_TRUE(fs.create_dir(deep, true).ok()) << "an existing folder is no failure";
  // Without `recursive` an existing folder is an error, while the recursive form just above
  // accepts it.
  EXPECT_FALSE(fs.create_dir(deep, false).ok());
  write_all(deep + "/f", "x");
  EXPECT_FALSE(fs.remove(scratch.at("docs/a"), false).ok()) << "a folder with content stays";
  EXPECT_TRUE(std::filesystem::exists(deep + "/f"));
  EXPECT_TRUE(fs.remove(deep + "/f", false).ok());
  EXPECT_TRUE(fs.remove(deep, false).ok());
  EXPECT_FALSE(fs.remove(deep, false).ok()) << "nothing left to remove";
  EXPECT_EQ(fs.exists(deep).value(), false);
  // Removing `c` leaves its parents in place.
  EXPECT_EQ(fs.exists(scratch.at("docs/a/b")).value(), true);
}

TEST_F(FileSystemTest, PathsIntoTheWebViewDataAreRefusedEveryWay) {
  // A link from an allowed folder into the denied one: its spelling looks harmless, so only the
  // resolved path gives it away.
  std::filesystem::create_directory_symlink(scratch.at("data/webview"),
                                            scratch.at("docs/shortcut"));
  const std::string secret = scratch.at("data/webview/localstorage/secret");
  // The same place reached directly, through parent and dot steps, and through the link. The
  // relative path is refused for its form, as it has no fixed place to check.
  const std::string refused[] = {
      secret,
      scratch.at("data/webview"),
      scratch.at("docs/../data/webview/localstorage/secret"),
      scratch.at("docs/./../data/./webview/localstorage"),
      scratch.at("docs/shortcut/localstorage/secret"),
      scratch.at("docs/shortcut"),
      "relative/path.md",
  };
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(fs.exists(path).ok());
    EXPECT_FALSE(fs.read_file(path).ok());
    EXPECT_FALSE(fs.read_dir(path).ok());
    EXPECT_FALSE(fs.stat(path).ok());
    EXPECT_FALSE(fs.write_file(path, bytes_of("overwritten")).ok());
    EXPECT_FALSE(fs.create_dir(path + "/made", true).ok());
    // Even removing `docs/shortcut` is refused, although for a link in scope this call would
    // delete just the link.
    EXPECT_FALSE(fs.remove(path, true).ok());
  }
  // The refusals must also come before any effect: the content is unchanged after the attempted
  // writes and removals.
  EXPECT_EQ(read_all(secret), "page storage");
  EXPECT_FALSE(std::filesystem::exists(scratch.at("data/webview/localstorage/secret/made")));
  // Names that begin with "." are in scope.
  ASSERT_TRUE(fs.create_dir(scratch.at("docs/.hidden"), false).ok());
  EXPECT_TRUE(fs.write_file(scratch.at("docs/.hidden/.note.md"), bytes_of("x")).ok());
  // The folders beside the web view's data are in scope.
  EXPECT_TRUE(fs.write_file(scratch.at("data/dreva-config.json"), bytes_of("{}")).ok());
}

}  // namespace
}  // namespace dreva::files_test
