// The file-system path scope: every path except the web view's own data, after resolving
// ".", ".." and symbolic links.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "context/access_table.hpp"
#include "context/glob.hpp"
#include "context/path_resolve.hpp"
#include "context/path_scope_check.hpp"

namespace dreva::context {
namespace {

namespace fs = std::filesystem;

// A home folder with documents, the program's folders below it, and links that point into
// the web view's data folder.
class PathScopeTest : public testing::Test {
 protected:
  // The web view's data folder lies inside the program's data folder, so a refused folder sits
  // within an allowed one. Folders are made before the files and links in them, since neither an
  // ofstream nor create_symlink makes a missing parent.
  void SetUp() override {
    // mkdtemp replaces the six X characters in this buffer with a unique name, so the string must
    // be writable and root_ can take its value only afterwards.
    std::string pattern = (fs::temp_directory_path() / "dreva-scope-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    folders_.config = path("config/app");
    folders_.data = path("data/app");
    folders_.local_data = folders_.data;
    folders_.cache = path("cache/app");
    folders_.log = path("state/app/logs");
    folders_.webview_data = path("data/app/webview");
    folders_.webview_cache = path("cache/app/webview");
    // create_directories makes missing parents too, so the data and cache folders appear along
    // with the web view folders below them.
    for (const std::string* folder : {&folders_.config, &folders_.webview_data,
                                      &folders_.webview_cache, &folders_.log})
      fs::create_directories(*folder);
    fs::create_directories(path("home/docs/.hidden"));
    std::ofstream(path("data/app/webview/localstorage.sqlite3")) << "x";
    std::ofstream(path("home/docs/a.md")) << "# a";
    fs::create_directory_symlink(folders_.webview_data, path("home/into-webview"));
    // A link may name a target that does not exist. Creating a file through this one would put it
    // in the web view's folder.
    fs::create_symlink(folders_.webview_data + "/new-file", path("home/dangling"));
    // A relative target is read from the folder that holds the link: from "home", "../data/app" is
    // the data folder under root_.
    fs::create_directory_symlink("../data/app", path("home/relative-data"));
    // Two links that name each other, so following either one never reaches a file.
    fs::create_symlink(path("home/loop-b"), path("home/loop-a"));
    fs::create_symlink(path("home/loop-a"), path("home/loop-b"));
  }

  // remove_all deletes the links themselves and does not follow them, so the loop does no harm
  // here.
  void TearDown() override { fs::remove_all(root_); }

  // The argument must not begin with "/": joining an absolute path would discard root_ and name a
  // place outside the test tree.
  std::string path(std::string_view relative) const { return (root_ / relative).string(); }

  fs::path root_;
  shell::AppFolders folders_;
};

// The comparison has to respect whole segments, since "webview2" is allowed next to the refused
// "webview". In "data/app/missing/../../app/webview" the first ".." cancels "missing", the second
// leaves "data", and "app/webview" then lands in the refused folder although "missing" does not
// exist.
TEST_F(PathScopeTest, AllowsEveryPathButTheWebViewData) {
  const PathScopeCheck scope(access_table().file_system_scope, folders_);
  struct Case {
    std::string path;
    bool allowed;
  };
  const Case cases[] = {
      {path("home/docs/a.md"), true},
      {path("home/docs/new.md"), true},
      {path("home/docs/.hidden/notes.md"), true},
      {path("home/docs/.git"), true},
      {path("data/app"), true},
      {path("data/app/dreva-config.json"), true},
      {path("config/app"), true},
      {path("data/app/webview2/x"), true},
      {"/etc/hostname", true},
      {path("data/app/webview"), false},
      {path("data/app/webview/"), false},
      {path("data/app/webview/localstorage.sqlite3"), false},
      {path("data/app/webview/sub/new"), false},
      {path("cache/app/webview/x"), false},
      // Spellings that reach the same folder.
      {path("data/app/./webview/x"), false},
      {path("data/app//webview/x"), false},
      {path("data/app/other/../webview/x"), false},
      {path("home/docs/../../data/app/webview/x"), false},
      {path("data/app/missing/../../app/webview"), false},
      // Links into the folder, also one whose target does not exist yet.
      {path("home/into-webview"), false},
      {path("home/into-webview/localstorage.sqlite3"), false},
      {path("home/into-webview/../webview/x"), false},
      {path("home/dangling"), false},
      {path("home/relative-data/webview/x"), false},
      {path("home/relative-data/settings.json"), true},
      // Not resolvable at all.
      {path("home/loop-a"), false},
      {"docs/a.md", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(scope.check(c.path).ok(), c.allowed) << c.path;
}

// Here the configured folder itself is spelled through a link. Resolving only the checked path
// would give "data/app/webview/x", which does not begin with "data-link/app/webview", and the path
// would be let through. Both sides need resolving before they are compared.
TEST_F(PathScopeTest, FindsTheWebViewFolderAlsoWhenTheDataFolderIsALink) {
  fs::create_directory_symlink(path("data"), path("data-link"));
  shell::AppFolders linked = folders_;
  linked.webview_data = path("data-link/app/webview");
  const PathScopeCheck scope(access_table().file_system_scope, linked);
  EXPECT_FALSE(scope.check(path("data/app/webview/x")).ok());
  EXPECT_FALSE(scope.check(path("data-link/app/webview/x")).ok());
}

// "relative-data" becomes the data folder, "./x/.." cancels out, and "y.json" is kept although no
// such file exists, so a handler can create it. A handler that opened the original spelling would
// follow the links again, and they may have changed since the check.
TEST_F(PathScopeTest, AnswersTheResolvedPathHandlersMustUse) {
  const PathScopeCheck scope(access_table().file_system_scope, folders_);
  shell::Result<std::string> resolved = scope.check(path("home/relative-data/./x/../y.json"));
  ASSERT_TRUE(resolved.ok());
  // The expected folder is made canonical because the temporary folder may itself be reached
  // through a link.
  EXPECT_EQ(*resolved, fs::canonical(path("data/app")).string() + "/y.json");
}

TEST(ResolvePath, RemovesDotSegmentsLexicallyWhereNothingExists) {
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  // At the root ".." has nowhere to go, so "/../../x" is "/x". Doubled and trailing slashes
  // disappear as well.
  for (const Case& c : {Case{"/", "/"}, Case{"/..", "/"}, Case{"/../../x", "/x"},
                        Case{"/nonexistent-dreva/a/./b/../c", "/nonexistent-dreva/a/c"},
                        Case{"/nonexistent-dreva//a/", "/nonexistent-dreva/a"}}) {
    shell::Result<std::string> resolved = resolve_path(c.in);
    ASSERT_TRUE(resolved.ok()) << c.in;
    EXPECT_EQ(*resolved, c.out) << c.in;
  }
}

// A single "*" stays within one segment, so it does not match "a/b", while "**" crosses the
// slashes. "?" takes exactly one character, so "a/?" matches "a/b" but not "a/bc".
TEST(Glob, MatchesSegmentsGlobstarsAndHiddenNames) {
  struct Case {
    std::string_view pattern;
    std::string_view text;
    bool dot_matches;
    bool matches;
  };
  // dot_matches decides whether a wildcard may match a name's leading dot. With it off, "*" misses
  // ".hidden" but ".*" still matches, because there the pattern spells out the dot.
  for (const Case& c : {
           Case{"main", "main", true, true},
           Case{"main", "main2", true, false},
           Case{"main", "mai", true, false},
           Case{"**", "/a/b/.c", true, true},
           Case{"**/*", "/a/.b", true, true},
           Case{"*", "a/b", true, false},
           Case{"*.md", "notes.md", true, true},
           Case{"a/?", "a/b", true, true},
           Case{"a/?", "a/bc", true, false},
           Case{"*", ".hidden", true, true},
           Case{"*", ".hidden", false, false},
           Case{"**", "a/.hidden", false, false},
           Case{".*", ".hidden", false, true},
       })
    EXPECT_EQ(glob_match(c.pattern, c.text, GlobOptions{c.dot_matches}), c.matches)
        << c.pattern << " vs " << c.text;
}

}  // namespace
}  // namespace dreva::context
