// The menu the page describes: accelerators, the item records, and the installed menu's
// callbacks (each fires once; replaced menus release theirs and fire no more).
#include <gtest/gtest.h>

#include "shell/menu/menu_commands.hpp"
#include "shell/menu/menu_service.hpp"

namespace dreva::shell {
namespace {

using Json = nlohmann::json;

// Checks the menu code from the inside out: accelerator texts and JSON item records are parsed
// alone, then MenuService is driven with a recording host standing where the platform's menu would
// be. A menu is created from JSON and known by an id, installing that id hands the items and a
// click callback to the host, and a click leads back to the fired list by channel number. The
// service and the tests share one resource table, so an id can be closed while its menu is still
// installed.
TEST(Accelerator, ReadsTheMenusAcceleratorTexts) {
  struct Case {
    std::string_view text;
    unsigned modifiers;
    std::string_view key;  // empty: refused
  };
  // CmdOrCtrl is read as Ctrl here, modifiers may come in either order, and letters match without
  // regard to case: "cmdorctrl+b" gives Ctrl and "B". In "Ctrl++" the second plus is the key
  // itself and is named "Plus", while "CmdOrCtrl+" has no key left and is refused.
  for (const Case& c : {
           Case{"CmdOrCtrl+Shift+S", kModCtrl | kModShift, "S"},
           Case{"Alt+CmdOrCtrl+I", kModCtrl | kModAlt, "I"},
           Case{"CmdOrCtrl+,", kModCtrl, ","},
           Case{"CmdOrCtrl+Shift+`", kModCtrl | kModShift, "`"},
           Case{"CmdOrCtrl+Shift+]", kModCtrl | kModShift, "]"},
           Case{"cmdorctrl+b", kModCtrl, "B"},
           Case{"CmdOrCtrl+1", kModCtrl, "1"},
           Case{"Meta+K", kModSuper, "K"},
           Case{"Ctrl++", kModCtrl, "Plus"},
           Case{"F11", 0, "F11"},
           Case{"Shift+esc", kModShift, "Escape"},
           Case{"Hyper+K", 0, ""},
           Case{"CmdOrCtrl+", 0, ""},
           Case{"", 0, ""},
           Case{"Ctrl+F25", 0, ""},
           Case{"Ctrl+Nope", 0, ""},
       }) {
    Result<Accelerator> parsed = parse_accelerator(c.text);
    if (c.key.empty()) {
      ASSERT_FALSE(parsed.ok()) << c.text;
      EXPECT_NE(parsed.error().find("invalid accelerator"), std::string::npos);
    } else {
      // Stops the test on failure, because the next line dereferences the result.
      ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
      EXPECT_EQ(*parsed, (Accelerator{c.modifiers, std::string(c.key)})) << c.text;
    }
  }
}

// The fixed application menu and one converted schema menu, as the page sends them.
const Json kMenu = Json::parse(R"([
  {"text": "Dreva Markdown", "items": [
    {"item": {"About": {"name": "Dreva Markdown", "version": "0.1.7", "icon": 7}}, "text": "关于 Dreva Markdown"},
    {"item": "Separator"},
    {"text": "设置…", "accelerator": "CmdOrCtrl+,", "action": 1},
    {"item": "Quit", "text": "退出"}]},
  {"text": "编辑", "items": [{"item": "Undo", "text": "撤销"}, {"item": "SelectAll"}]},
  {"text": "格式", "items": [
    {"text": "加粗", "accelerator": "CmdOrCtrl+B", "action": 2},
    {"text": "更多", "items": [{"text": "高亮", "action": 3}]}]}
])");

// std::get throws when the variant holds another type, so each lookup also checks which kind of
// item the record became.
TEST(MenuTree, ReadsTheItemRecordsOfThePage) {
  Result<std::vector<MenuItem>> items = parse_menu_items(kMenu);
  ASSERT_TRUE(items.ok()) << items.error();
  ASSERT_EQ(items->size(), 3u);
  const auto& app = std::get<SubmenuItem>((*items)[0].value);
  EXPECT_EQ(app.text, "Dreva Markdown");
  const auto& about = std::get<AboutItem>(app.items[0].value);
  EXPECT_EQ(about.name, "Dreva Markdown");
  EXPECT_EQ(about.version, "0.1.7");
  EXPECT_TRUE(about.icon);
  EXPECT_EQ(about.text, "关于 Dreva Markdown");
  EXPECT_TRUE(std::holds_alternative<SeparatorItem>(app.items[1].value));
  const auto& settings = std::get<ActionItem>(app.items[2].value);
  EXPECT_EQ(settings.accelerator, (Accelerator{kModCtrl, ","}));
  EXPECT_EQ(settings.channel, 1u);
  EXPECT_EQ(std::get<PredefinedItem>(app.items[3].value).kind, PredefinedKind::Quit);
  const auto& edit = std::get<SubmenuItem>((*items)[1].value);
  // SelectAll came without a text. The empty string is kept as the sign that no label was given.
  EXPECT_EQ(std::get<PredefinedItem>(edit.items[1].value).text, "") << "the platform's label";
  // Channels are collected in menu order, down through submenus: 1 from the first menu, 2 and then
  // 3 from the submenu nested in the third. Predefined items add none.
  EXPECT_EQ(menu_channels(*items), (std::vector<MenuChannel>{1, 2, 3}));
}

TEST(MenuTree, RefusesAMalformedRecordWithItsReason) {
  Json deep = Json::array({{{"text", "leaf"}, {"action", 1}}});
  // Wraps the leaf list twenty times, which gives 21 levels of lists. The parser has to stop with
  // an error rather than follow such nesting to its end.
  for (int i = 0; i < 20; ++i) deep = Json::array({{{"text", "m"}, {"items", deep}}});
  struct Case {
    Json items;
    std::string_view says;
  };
  for (const Case& c : {
           Case{Json::parse(R"([{"item": "Services"}])"), "unknown predefined menu item Services"},
           Case{Json::parse(R"([{"text": "加粗"}])"), "needs an action channel"},
           Case{Json::parse(R"([{"text": "加粗", "action": 1, "accelerator": "Hyper+B"}])"),
                "Hyper"},
           Case{Json::parse(R"([{"action": 1}])"), "needs a text"},
           Case{Json::parse(R"(["Separator"])"), "must be a record"},
           Case{Json::parse(R"({"text": "x"})"), "must be a list"},
           Case{deep, "nested too deeply"},
       }) {
    Result<std::vector<MenuItem>> items = parse_menu_items(c.items);
    ASSERT_FALSE(items.ok()) << c.items;
    EXPECT_NE(items.error().find(c.says), std::string::npos) << items.error();
  }
}

// Records what the platform would show.
class RecordingHost final : public MenuHost {
 public:
  void show(const std::vector<MenuItem>& items,
            std::function<void(MenuChannel)> activated) override {
    shown = items;
    // Kept so that a test can click by channel number, or copy the callback and call it after the
    // menu was replaced.
    click = std::move(activated);
    ++shows;
  }
  // A click on the action item at the end of `path`, as the platform's menu would make.
  Result<Done> activate(std::span<const std::string> path) override {
    // Walks down from the top level, one path step per round, and points at the list of the
    // submenu entered last. For 格式, 更多, 高亮 it enters two submenus and then clicks channel 3.
    const std::vector<MenuItem>* items = &shown;
    for (std::size_t step = 0; step < path.size(); ++step) {
      const MenuItem* found = nullptr;
      for (const MenuItem& item : *items) {
        const auto* submenu = std::get_if<SubmenuItem>(&item.value);
        const auto* action = std::get_if<ActionItem>(&item.value);
        // Only submenus and action items can be named by a path. Separators, About and predefined
        // items are passed over, and with equal texts the last one wins.
        if ((submenu && submenu->text == path[step]) || (action && action->text == path[step]))
          found = &item;
      }
      if (!found) return Error{"no menu item " + path[step]};
      if (const auto* submenu = std::get_if<SubmenuItem>(&found->value)) {
        items = &submenu->items;
        continue;
      }
      // An action item has to be the last step. The click is refused too while no callback is
      // installed, since calling an empty std::function would throw.
      if (step + 1 != path.size() || !click) return Error{path[step] + " is not a submenu"};
      click(std::get<ActionItem>(found->value).channel);
      return done;
    }
    // Reached when every step named a submenu, and also for an empty path.
    return Error{"the path names a submenu, not an item"};
  }
  std::vector<MenuItem> shown;
  std::function<void(MenuChannel)> click;
  int shows = 0;
};

class MenuServiceTest : public testing::Test {
 protected:
  // Creates a menu the way the page does, from a JSON record. It uses EXPECT because gtest's
  // ASSERT macros need a function returning void; a failed create is reported and answered with 0.
  MenuId make(const Json& items) {
    Result<MenuId> id = service_.create({{"kind", "Menu"}, {"options", {{"items", items}}}});
    EXPECT_TRUE(id.ok()) << (id.ok() ? "" : id.error());
    return id.ok() ? *id : 0;
  }
  RecordingHost host_;
  std::vector<MenuChannel> fired_;
  std::vector<MenuChannel> released_;
  ResourceTable resources_;
  // Declared last so that it is destroyed first. Its destructor still calls the host, which must
  // be alive then, as must the lists its two callbacks append to.
  MenuService service_{host_,
                       {[this](MenuChannel c) { fired_.push_back(c); },
                        [this](MenuChannel c) { released_.push_back(c); }},
                       resources_};
};

TEST_F(MenuServiceTest, FiresEachItemsCallbackOnceWhenActivated) {
  const MenuId menu = make(kMenu);
  ASSERT_TRUE(service_.set_as_app_menu(menu).ok());
  EXPECT_EQ(host_.shows, 1);
  ASSERT_TRUE(service_.activate(std::vector<std::string>{"格式", "加粗"}).ok());
  ASSERT_TRUE(service_.activate(std::vector<std::string>{"格式", "更多", "高亮"}).ok());
  // Clicks the settings item by its channel, past the path lookup, as a platform menu would.
  host_.click(1);
  EXPECT_EQ(fired_, (std::vector<MenuChannel>{2, 3, 1}));
  EXPECT_FALSE(service_.activate(std::vector<std::string>{"格式"}).ok()) << "a submenu is no item";
  EXPECT_FALSE(service_.activate(std::vector<std::string>{"格式", "斜体"}).ok());
}

TEST_F(MenuServiceTest, ReplacingTheMenuReleasesTheOldOnesCallbacks) {
  const MenuId first = make(kMenu);
  ASSERT_TRUE(service_.set_as_app_menu(first).ok());
  // A copy of the first menu's callback stands for a click that arrives after the menu was
  // replaced.
  auto old_click = host_.click;
  const MenuId second =
      make(Json::parse(R"([{"text": "文件", "items": [{"text": "新建", "action": 9}]}])"));
  ASSERT_TRUE(service_.set_as_app_menu(second).ok());
  // Installing the second menu gives back exactly the first one's channels, in menu order. Channel
  // 9 belongs to the menu now shown and is not among them.
  EXPECT_EQ(released_, (std::vector<MenuChannel>{1, 2, 3}));
  old_click(2);
  EXPECT_TRUE(fired_.empty()) << "a replaced menu fires nothing";
  ASSERT_TRUE(service_.activate(std::vector<std::string>{"文件", "新建"}).ok());
  EXPECT_EQ(fired_, (std::vector<MenuChannel>{9}));
  EXPECT_FALSE(service_.set_as_app_menu(first).ok()) << "the old menu is gone";
  // Releasing the installed menu by its id is refused, so its items keep working.
  EXPECT_FALSE(service_.release(second).ok()) << "the installed menu stays";
}

TEST_F(MenuServiceTest, MenusAreResourcesOfTheBridgesTable) {
  const MenuId closed = make(kMenu);
  // The id that create answered is an ordinary id of the shared table, so closing it there voids
  // it for the service too.
  ASSERT_TRUE(resources_.get<Resource>(closed).ok());
  ASSERT_TRUE(resources_.close(closed).ok()) << "the page's resources_close";
  EXPECT_FALSE(service_.set_as_app_menu(closed).ok());
  const MenuId shown = make(kMenu);
  ASSERT_TRUE(service_.set_as_app_menu(shown).ok());
  resources_.clear();  // the page was replaced
  ASSERT_TRUE(service_.activate(std::vector<std::string>{"格式", "加粗"}).ok())
      << "the installed menu stays usable";
  EXPECT_EQ(fired_, (std::vector<MenuChannel>{2}));
}

TEST_F(MenuServiceTest, AMenuOfAReplacedPageNeitherFiresNorReleasesTheNewPagesChannels) {
  ASSERT_TRUE(service_.set_as_app_menu(make(kMenu)).ok());
  auto old_click = host_.click;
  // The old page's ids go first, then the service is told. From then on the installed menu's
  // channels count as void: they are neither fired nor released.
  resources_.clear();
  service_.page_replaced();
  // The new page numbers its channels from 1 again: the old menu's numbers are the new page's.
  old_click(2);
  EXPECT_TRUE(fired_.empty()) << "the old page's item reached the new page";
  ASSERT_TRUE(service_.set_as_app_menu(make(kMenu)).ok());
  EXPECT_TRUE(released_.empty()) << "installing the new page's menu closed channels of its own";
  ASSERT_TRUE(service_.activate(std::vector<std::string>{"格式", "加粗"}).ok());
  // Channel 2 fires again, now through the new menu, so the block on the old callback did not
  // stick to the number.
  EXPECT_EQ(fired_, (std::vector<MenuChannel>{2}));
}

TEST(MenuServiceLifetime, LeavesNoItemBehindThatCouldCallAGoneService) {
  RecordingHost host;
  ResourceTable resources;
  {
    MenuService service(host, {[](MenuChannel) {}, {}}, resources);
    Result<MenuId> id = service.create({{"kind", "Menu"}, {"options", {{"items", kMenu}}}});
    ASSERT_TRUE(id.ok());
    ASSERT_TRUE(service.set_as_app_menu(*id).ok());
  }
  // The host's fields change only in show, so the destructor must have shown an empty list with an
  // empty callback. Otherwise the host would keep a callback into a destroyed service.
  EXPECT_TRUE(host.shown.empty());
  EXPECT_FALSE(host.click);
}

TEST_F(MenuServiceTest, AnswersThePagesCreateAndInstallCalls) {
  // The rows are taken by position: create comes first in the table and install second.
  const MenuCommand& create = menu_commands()[0];
  const MenuCommand& install = menu_commands()[1];
  Result<Json> id = create.run(service_, {{"kind", "Menu"}, {"options", {{"items", kMenu}}}});
  ASSERT_TRUE(id.ok()) << id.error();
  ASSERT_TRUE(install.run(service_, {{"rid", *id}}).ok());
  EXPECT_EQ(host_.shows, 1);
  EXPECT_EQ(install.run(service_, {{"rid", "x"}}).error(), "menu: argument rid must be a menu id");
}

TEST_F(MenuServiceTest, RefusesMalformedCreateCalls) {
  // In turn: another kind, a kind that is no string, arguments that are no record, missing
  // options, and items that are no list.
  for (const Json& args :
       {Json{{"kind", "Tray"}, {"options", {{"items", Json::array()}}}},
        Json{{"kind", 5}, {"options", {{"items", Json::array()}}}}, Json("Menu"),
        Json{{"kind", "Menu"}}, Json{{"kind", "Menu"}, {"options", {{"items", 3}}}}}) {
    EXPECT_FALSE(service_.create(args).ok()) << args;
  }
  // No menu was created, so 42 names nothing. The host must not have been asked to show anything
  // by any of these calls.
  EXPECT_FALSE(service_.set_as_app_menu(42).ok());
  EXPECT_EQ(host_.shows, 0);
}

}  // namespace
}  // namespace dreva::shell
