// Settings stores: where their files may lie, what is written, and that a failed write or a
// corrupt file never costs the user the settings on disk.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "shell/store/settings_store_commands.hpp"
#include "shell/store/settings_store_service.hpp"
#include "tests/host/services/manual_scheduler.hpp"
#include "tests/host/services/temp_folder.hpp"

namespace dreva::shell {
namespace {

using testing_support::ManualScheduler;
using testing_support::read_text;
using testing_support::TempFolder;
using testing_support::write_text;

// Runs the settings store's commands directly, without router or access check, against a temporary
// folder and a scheduler stepped by hand. A test first calls service() to build the service, then
// loads a file by its relative path and works through the id it gets. Changes stay in memory until
// a save writes them: on request, when the delayed work is run, or when the service is destroyed.
// Tests put files on disk between calls and use the before_rename hook to fail or watch a write.
// The resource table outlives the service, so ids can be closed apart from it.
class SettingsStoreTest : public testing::Test {
 protected:
  SettingsStoreService& service(BeforeRename before_rename = {}) {
    // The old service goes first, so its pending changes are written before a new one opens the
    // same folder.
    service_.reset();
    service_ = std::make_unique<SettingsStoreService>(SettingsStoreServiceOptions{
        .data_folder = folder_.file("data"),
        .scheduler = &scheduler_,
        .before_rename = std::move(before_rename),
    }, resources_);
    return *service_;
  }
  // Needs service() to have been called, since the row runs on whatever service_ points to.
  Result<JsonValue> call(std::string_view command, const JsonValue& args) {
    for (const StoreCommand& c : settings_store_commands())
      if (c.key == command) return c.run(*service_, args);
    return Error{"no such command"};
  }
  // For calls that must succeed. A failure is reported with its text and answered as null, so the
  // test goes on and later checks may fail too.
  JsonValue ok(std::string_view command, const JsonValue& args) {
    Result<JsonValue> answer = call(command, args);
    EXPECT_TRUE(answer.ok()) << command << ": " << (answer.ok() ? "" : answer.error());
    return answer.ok() ? *answer : JsonValue();
  }
  std::string config_path() const { return folder_.file("data/dreva-config.json"); }

  // The folder and scheduler are declared before the service and so outlive it, as its destructor
  // may still write a file.
  TempFolder folder_;
  ManualScheduler scheduler_;
  // The bridge's table, as in the program: it outlives the service.
  ResourceTable resources_;
  std::unique_ptr<SettingsStoreService> service_;
};

TEST_F(SettingsStoreTest, ResolvesOnlyPathsInsideTheDataFolder) {
  struct PathCase {
    std::string_view path;
    std::string_view inside;  // empty: refused
  };
  SettingsStoreService& s = service();
  // Paths are normalised before they are judged: "sub//a.json" becomes "sub/a.json". Leaving the
  // data folder is refused, and so is naming the folder itself, as "sub/.." and "." do.
  for (const PathCase& c :
       {PathCase{"dreva-config.json", "dreva-config.json"},
        PathCase{"./dreva-config.json", "dreva-config.json"}, PathCase{"sub//a.json", "sub/a.json"},
        PathCase{"/etc/passwd", ""}, PathCase{"/dreva-config.json", ""},
        PathCase{"../dreva-config.json", ""}, PathCase{"sub/../../x.json", ""},
        PathCase{"sub/..", ""}, PathCase{"..", ""}, PathCase{".", ""}, PathCase{"", ""}}) {
    Result<std::string> resolved = s.resolve(c.path);
    if (c.inside.empty()) {
      EXPECT_FALSE(resolved.ok()) << c.path;
      // The command must refuse the same paths as resolve, with a message that speaks of the path.
      Result<JsonValue> load = call("store.load", {{"path", c.path}});
      ASSERT_FALSE(load.ok()) << c.path;
      EXPECT_NE(load.error().find("settings store path"), std::string::npos) << load.error();
    } else {
      ASSERT_TRUE(resolved.ok()) << c.path << ": " << resolved.error();
      EXPECT_EQ(*resolved, folder_.file("data/") + std::string(c.inside));
    }
  }
  // From the data folder, "sub/../../x.json" goes into sub, back, and then one level up, which
  // would be this very file. Nothing may have been created there.
  EXPECT_FALSE(std::filesystem::exists(folder_.file("x.json")));
}

TEST_F(SettingsStoreTest, AnswersEveryOperationOfTheCommandTable) {
  service();
  const JsonValue rid = ok("store.load", {{"path", "dreva-config.json"}});
  ASSERT_TRUE(rid.is_number_unsigned());
  EXPECT_FALSE(std::filesystem::exists(config_path())) << "a missing file is an empty store";
  // Another spelling of the same path resolves to the same file and gives the id already open, so
  // two stores never compete for one file.
  EXPECT_EQ(ok("store.load", {{"path", "./dreva-config.json"}}), rid) << "opened once";
  EXPECT_EQ(ok("store.get_store", {{"path", "dreva-config.json"}}), rid);
  // Asking for a store that is not open answers null and does not open it.
  EXPECT_EQ(ok("store.get_store", {{"path", "other.json"}}), JsonValue());
  EXPECT_EQ(ok("store.length", {{"rid", rid}}), 0);

  ok("store.set", {{"rid", rid}, {"key", "ui.theme"}, {"value", "github"}});
  ok("store.set", {{"rid", rid}, {"key", "ai.temperature"}, {"value", 0.7}});
  // Null is a value like any other: the key exists afterwards, is listed and counted, and can be
  // deleted.
  ok("store.set", {{"rid", rid}, {"key", "nothing"}, {"value", nullptr}});
  EXPECT_EQ(ok("store.get", {{"rid", rid}, {"key", "ui.theme"}}), "github");
  EXPECT_EQ(ok("store.has", {{"rid", rid}, {"key", "nothing"}}), true);
  EXPECT_EQ(ok("store.has", {{"rid", rid}, {"key", "absent"}}), false);
  EXPECT_EQ(ok("store.keys", {{"rid", rid}}),
            (JsonValue{"ui.theme", "ai.temperature", "nothing"}));
  EXPECT_EQ(ok("store.values", {{"rid", rid}}), (JsonValue{"github", 0.7, nullptr}));
  // Parsed from text because nlohmann::json would take a braced list of pairs that start with
  // strings for an object, not for a list of lists.
  EXPECT_EQ(ok("store.entries", {{"rid", rid}}),
            JsonValue::parse(R"([["ui.theme","github"],["ai.temperature",0.7],["nothing",null]])"));
  EXPECT_EQ(ok("store.delete", {{"rid", rid}, {"key", "nothing"}}), true);
  // The second delete finds no key and answers false, which is no error.
  EXPECT_EQ(ok("store.delete", {{"rid", rid}, {"key", "nothing"}}), false);
  EXPECT_EQ(ok("store.length", {{"rid", rid}}), 2);
  ok("store.clear", {{"rid", rid}});
  EXPECT_EQ(ok("store.length", {{"rid", rid}}), 0);
  ok("store.set", {{"rid", rid}, {"key", "k"}, {"value", 1}});
  ok("store.reset", {{"rid", rid}});
  EXPECT_EQ(ok("store.entries", {{"rid", rid}}), JsonValue::array());
}

TEST_F(SettingsStoreTest, RefusesMalformedCallsWithAClearText) {
  service();
  const JsonValue rid = ok("store.load", {{"path", "dreva-config.json"}});
  struct BadCall {
    std::string_view command;
    JsonValue args;
    std::string_view says;
  };
  // Each case leaves out or spoils one argument, and the message must name it. Id 999 is well
  // formed but unknown, so that message names the id instead.
  for (const BadCall& c : {
           BadCall{"store.load", JsonValue::object(), "path"},
           BadCall{"store.load", {{"path", 3}}, "path"},
           BadCall{"store.load", {{"path", "b.json"}, {"options", "x"}}, "options"},
           BadCall{"store.set", {{"rid", rid}, {"key", "k"}}, "value"},
           BadCall{"store.set", {{"rid", rid}, {"value", 1}}, "key"},
           BadCall{"store.get", {{"rid", -1}, {"key", "k"}}, "rid"},
           BadCall{"store.entries", {{"rid", 999}}, "resource id 999 not found"},
           BadCall{"store.save", {{"rid", "1"}}, "rid"},
           BadCall{"store.keys", nullptr, "rid"},
       }) {
    Result<JsonValue> answer = call(c.command, c.args);
    ASSERT_FALSE(answer.ok()) << c.command << " " << c.args;
    EXPECT_NE(answer.error().find(c.says), std::string::npos) << answer.error();
  }
}

TEST_F(SettingsStoreTest, WritesOneObjectIndentedByTwoSpacesInInsertionOrder) {
  service();
  const JsonValue rid = ok("store.load", {{"path", "dreva-config.json"}});
  ok("store.set", {{"rid", rid}, {"key", "ui.theme"}, {"value", "默认"}});
  ok("store.set", {{"rid", rid}, {"key", "a"}, {"value", {{"x", {1, 2}}}}});
  ok("store.save", {{"rid", rid}});
  // Compared as exact text, not as parsed JSON, so that indentation, key order, unescaped
  // characters and the final newline are all fixed.
  EXPECT_EQ(
      read_text(config_path()),
      "{\n  \"ui.theme\": \"默认\",\n  \"a\": {\n    \"x\": [\n      1,\n      2\n    ]\n  }\n}\n");
  // Only the owner may read and write the file. The mask drops any bits besides the ordinary
  // permissions.
  EXPECT_EQ(std::filesystem::status(config_path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // The order read back from a file is the file's order.
  write_text(config_path(), R"({"z": 1, "m": 2, "a": 3})");
  ok("store.reload", {{"rid", rid}});
  // The keys z, m, a are in neither rising order nor their order of insertion before, so neither
  // sorting nor leftovers from memory could pass.
  EXPECT_EQ(ok("store.keys", {{"rid", rid}}), (JsonValue{"z", "m", "a"}));
}

// Without options a change is saved after 100 ms. An autoSave of false turns that off, and a
// number sets the delay in milliseconds.
TEST_F(SettingsStoreTest, SavesByItselfAfterAChangeOnlyWhenOpenedWithoutOptions) {
  service();
  const JsonValue rid = ok("store.load", {{"path", "dreva-config.json"}});
  ok("store.set", {{"rid", rid}, {"key", "a"}, {"value", 1}});
  ok("store.set", {{"rid", rid}, {"key", "b"}, {"value", 2}});
  ok("store.delete", {{"rid", rid}, {"key", "missing"}});  // no change, no save
  ASSERT_EQ(scheduler_.live().size(), 1u) << "a burst of changes becomes one write";
  EXPECT_EQ(scheduler_.live()[0]->delay, std::chrono::milliseconds(100));
  // The scheduler runs nothing until run_due, so the file cannot exist yet.
  EXPECT_FALSE(std::filesystem::exists(config_path()));
  scheduler_.run_due();
  EXPECT_EQ(JsonValue::parse(read_text(config_path())), (JsonValue{{"a", 1}, {"b", 2}}));

  // An explicit save makes the pending one unnecessary.
  ok("store.set", {{"rid", rid}, {"key", "c"}, {"value", 3}});
  ok("store.save", {{"rid", rid}});
  // The change to c had planned a save, which the explicit one cancelled. This also leaves the
  // list empty for the checks that follow.
  EXPECT_TRUE(scheduler_.live().empty());

  const JsonValue manual =
      ok("store.load", {{"path", "manual.json"}, {"options", {{"autoSave", false}}}});
  ok("store.set", {{"rid", manual}, {"key", "a"}, {"value", 1}});
  EXPECT_TRUE(scheduler_.live().empty());
  const JsonValue slow =
      ok("store.load", {{"path", "slow.json"}, {"options", {{"autoSave", 500}}}});
  ok("store.set", {{"rid", slow}, {"key", "a"}, {"value", 1}});
  ASSERT_EQ(scheduler_.live().size(), 1u);
  EXPECT_EQ(scheduler_.live()[0]->delay, std::chrono::milliseconds(500));
}

TEST_F(SettingsStoreTest, FlushesAPendingSaveWhenTheProgramEnds) {
  service();
  const JsonValue rid = ok("store.load", {{"path", "dreva-config.json"}});
  ok("store.set", {{"rid", rid}, {"key", "ui.layout"}, {"value", "edit"}});
  // The scheduler was never run, so the write can only come from the service's destructor.
  service_.reset();
  EXPECT_EQ(JsonValue::parse(read_text(config_path())), (JsonValue{{"ui.layout", "edit"}}));
}

// Crosses two ways of losing the id with three things that may happen next. The service must hold
// on to an unsaved store after its id has gone, until the change is in the file.
TEST_F(SettingsStoreTest, ReleasingAStoreWithAPendingChangeLosesNothing) {
  enum class Release { Close, PageReplaced };
  enum class Then { SaveRunsThenLoad, LoadBeforeTheSaveRuns, ProgramEnds };
  struct Case {
    std::string_view name;
    Release release;
    Then then;
  };
  for (const Case& c : {
           Case{"closed, saved, loaded", Release::Close, Then::SaveRunsThenLoad},
           Case{"closed, loaded before the save", Release::Close, Then::LoadBeforeTheSaveRuns},
           Case{"closed, then the end", Release::Close, Then::ProgramEnds},
           Case{"page replaced, saved, loaded", Release::PageReplaced, Then::SaveRunsThenLoad},
           Case{"page replaced, loaded before the save", Release::PageReplaced,
                Then::LoadBeforeTheSaveRuns},
           Case{"page replaced, then the end", Release::PageReplaced, Then::ProgramEnds},
       }) {
    SCOPED_TRACE(c.name);
    // Removes what the last case left open, then replaces its service. The file is deleted only
    // after that, because the old service may write once more as it goes.
    resources_.clear();
    service();
    std::filesystem::remove(config_path());
    const JsonValue rid = ok("store.load", {{"path", "dreva-config.json"}});
    ok("store.set", {{"rid", rid}, {"key", "ui.theme"}, {"value", "vue"}});
    if (c.release == Release::Close)
      ASSERT_TRUE(resources_.close(rid.get<ResourceId>()).ok());
    else
      resources_.clear();
    EXPECT_FALSE(call("store.get", {{"rid", rid}, {"key", "ui.theme"}}).ok()) << "the id is void";
    // With its id void the store no longer counts as open, even though its save is still pending.
    EXPECT_EQ(ok("store.get_store", {{"path", "dreva-config.json"}}), JsonValue());
    const JsonValue saved{{"ui.theme", "vue"}};

    if (c.then == Then::ProgramEnds) {
      service_.reset();
      EXPECT_EQ(JsonValue::parse(read_text(config_path())), saved);
      // The service is gone, so the steps below, which need one, are skipped.
      continue;
    }
    if (c.then == Then::SaveRunsThenLoad) {
      scheduler_.run_due();
      EXPECT_EQ(JsonValue::parse(read_text(config_path())), saved);
    }
    // In the case where the save has not run, the file does not exist yet. The value found below
    // can then only come from the change still held in memory.
    const JsonValue again = ok("store.load", {{"path", "dreva-config.json"}});
    EXPECT_NE(again, rid) << "opened anew under a new id";
    EXPECT_EQ(ok("store.get", {{"rid", again}, {"key", "ui.theme"}}), "vue");
    // Both the change made before the id went and one made through the new id reach the file.
    ok("store.set", {{"rid", again}, {"key", "ui.layout"}, {"value", "edit"}});
    scheduler_.run_due();
    // Nothing may stay planned for the released store, as a late save could write its older
    // contents over the new ones.
    EXPECT_TRUE(scheduler_.live().empty());
    EXPECT_EQ(JsonValue::parse(read_text(config_path())),
              (JsonValue{{"ui.theme", "vue"}, {"ui.layout", "edit"}}));
  }
}

TEST_F(SettingsStoreTest, ACorruptFileFailsTheLoadAndStaysAsItWas) {
  // The folder is made by hand because no save has created it yet.
  std::filesystem::create_directories(folder_.file("data"));
  // The first text is cut off and the last starts with bytes that are not valid UTF-8. The two
  // between are valid JSON, but a store must be an object.
  for (const std::string corrupt :
       {"{\"ui.theme\": \"github\",", "[1, 2]", "\"text\"", "\xff\xfe{}"}) {
    write_text(config_path(), corrupt);
    service();
    Result<JsonValue> load = call("store.load", {{"path", "dreva-config.json"}});
    ASSERT_FALSE(load.ok()) << corrupt;
    EXPECT_NE(load.error().find(config_path()), std::string::npos) << load.error();
    EXPECT_NE(load.error().find("left unchanged"), std::string::npos) << load.error();
    // Destroying the service must not write either, or a failed load would end with an empty store
    // over the user's file.
    service_.reset();
    EXPECT_EQ(read_text(config_path()), corrupt);
  }
}

TEST_F(SettingsStoreTest, ACorruptFileIsSetAsideUnderANewNameAndNeverOverAnEarlierOne) {
  std::filesystem::create_directories(folder_.file("data"));
  service();
  std::vector<std::string> asides;
  // Both rounds use the same path, so the second copy would overwrite the first if the name were
  // not chosen anew.
  for (const std::string corrupt : {"{\"ui.theme\": ", "[1, 2]"}) {
    write_text(config_path(), corrupt);
    ASSERT_FALSE(call("store.load", {{"path", "dreva-config.json"}}).ok());
    // Answers the full path the file was moved to. Its contents are unchanged and the old name is
    // free again.
    const JsonValue aside = ok("store.set_aside", {{"path", "dreva-config.json"}});
    asides.push_back(aside.get<std::string>());
    EXPECT_EQ(read_text(asides.back()), corrupt);
    EXPECT_FALSE(std::filesystem::exists(config_path()));
  }
  EXPECT_NE(asides[0], asides[1]) << "the second copy has a name of its own";
  EXPECT_EQ(read_text(asides[0]), "{\"ui.theme\": ");
  // A file that reads well, or none at all, stays where it is.
  EXPECT_FALSE(call("store.set_aside", {{"path", "dreva-config.json"}}).ok());
  write_text(config_path(), "{\"ui.theme\": \"vue\"}");
  EXPECT_FALSE(call("store.set_aside", {{"path", "dreva-config.json"}}).ok());
  EXPECT_EQ(read_text(config_path()), "{\"ui.theme\": \"vue\"}");
}

TEST_F(SettingsStoreTest, AnEmptyFileIsAnEmptyStore) {
  std::filesystem::create_directories(folder_.file("data"));
  // The file holds a lone newline: whitespace alone counts as empty, not as corrupt.
  write_text(config_path(), "\n");
  service();
  const JsonValue rid = ok("store.load", {{"path", "dreva-config.json"}});
  EXPECT_EQ(ok("store.length", {{"rid", rid}}), 0);
}

TEST_F(SettingsStoreTest, AFailedReloadKeepsWhatIsInMemory) {
  service();
  const JsonValue rid = ok("store.load", {{"path", "dreva-config.json"}});
  ok("store.set", {{"rid", rid}, {"key", "a"}, {"value", 1}});
  ok("store.save", {{"rid", rid}});
  // Damages the file behind the store's back. The reload has to parse all of it before it replaces
  // anything in memory.
  write_text(config_path(), "{broken");
  EXPECT_FALSE(call("store.reload", {{"rid", rid}}).ok());
  EXPECT_EQ(ok("store.get", {{"rid", rid}, {"key", "a"}}), 1);
}

TEST_F(SettingsStoreTest, AWriteThatFailsBeforeTheRenameLeavesTheOldFileIntact) {
  // Captured by reference, so setting it to false later lets the same service write without being
  // built again.
  bool fail = true;
  std::string temporary;
  // Notes the temporary file's path. It must lie in the target's own folder, since a rename
  // replaces a file in one step only within one filesystem.
  service([&](const std::string& path) -> Result<Done> {
    temporary = path;
    // The new contents are complete on disk here, beside the old file.
    EXPECT_EQ(path.substr(0, path.rfind('/')), folder_.file("data"));
    if (fail) return Error{"simulated crash"};
    return done;
  });
  std::filesystem::create_directories(folder_.file("data"));
  write_text(config_path(), "{\n  \"ui.theme\": \"github\"\n}\n");
  const std::string before = read_text(config_path());

  const JsonValue rid = ok("store.load", {{"path", "dreva-config.json"}});
  ok("store.set", {{"rid", rid}, {"key", "ui.theme"}, {"value", "vue"}});
  Result<JsonValue> saved = call("store.save", {{"rid", rid}});
  ASSERT_FALSE(saved.ok());
  EXPECT_NE(saved.error().find("simulated crash"), std::string::npos);
  EXPECT_EQ(read_text(config_path()), before);
  EXPECT_FALSE(std::filesystem::exists(temporary)) << "no temporary file is left behind";
  // The change outlives the failed save in memory, so the next save can still write it.
  EXPECT_EQ(ok("store.get", {{"rid", rid}, {"key", "ui.theme"}}), "vue");

  fail = false;
  ok("store.save", {{"rid", rid}});
  EXPECT_EQ(JsonValue::parse(read_text(config_path())), (JsonValue{{"ui.theme", "vue"}}));
}

TEST_F(SettingsStoreTest, SavesOfOneStoreNeverOverlapAndTheLastWriteWins) {
  std::atomic<int> writing{0};
  std::atomic<bool> overlapped{false};
  service([&](const std::string&) -> Result<Done> {
    // The count is above 1 only if a second save enters the hook before the first has left it. The
    // short sleep makes such an overlap likely to be seen.
    if (++writing > 1) overlapped = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    --writing;
    return done;
  });
  Result<StoreId> id = service_->load("dreva-config.json", nullptr);
  ASSERT_TRUE(id.ok());
  // The threads share this plain pointer. It stays valid because the id is not closed while they
  // run.
  SettingsStore* store = *service_->store(*id);
  std::vector<std::thread> writers;
  // Four threads save ten times each. Each one sets its own key, so the result does not depend on
  // how they interleave: each key ends at 9, its last value.
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([store, t] {
      for (int i = 0; i < 10; ++i) {
        store->set("writer" + std::to_string(t), i);
        EXPECT_TRUE(store->save().ok());
      }
    });
  // Joined before the flag and the file are read, so no save is still running.
  for (std::thread& writer : writers) writer.join();
  EXPECT_FALSE(overlapped);
  ASSERT_TRUE(store->save().ok());
  EXPECT_EQ(JsonValue::parse(read_text(config_path())),
            (JsonValue{{"writer0", 9}, {"writer1", 9}, {"writer2", 9}, {"writer3", 9}}));
}

}  // namespace
}  // namespace dreva::shell
