// Which navigations the web view may start, for the main frame and every frame inside it.
#include <gtest/gtest.h>

#include <string>

#include "shell/navigation_policy.hpp"

namespace dreva::shell {
namespace {

// A string_view cannot be joined with + to a literal, so the rows wrap it in std::string before
// they append a fragment.
constexpr std::string_view kEntry = "dreva://app/index.html";

constexpr NavigationCause kOther = NavigationCause::Other;
constexpr NavigationCause kReload = NavigationCause::Reload;
constexpr NavigationCause kClick = NavigationCause::Activation;

// loads_allowed is the load counter before the call and loads_left the value expected after it.
// Keeping both lets a row show that a refusal spends nothing: "another app page" starts with 1, is
// refused, and must still have 1.
struct Case {
  const char* what;
  std::string target;
  NavigationCause cause;
  std::string current;
  int loads_allowed;
  bool admitted;
  int loads_left;
};

// Rows differ from a neighbour in one input where they can, so a failure points at the rule. The
// entry page with 1 load passes and leaves 0, and with 0 loads it is refused; a fragment of the
// page already shown passes with 0. The same https target type passes as kOther and fails as
// kClick.
TEST(NavigationPolicy, AdmitsOnlyTheEntryPageItsFragmentsAndWebFramesNoClickStarted) {
  const Case cases[] = {
      {"the first load", std::string(kEntry), kOther, "", 1, true, 0},
      {"a second load of the entry page", std::string(kEntry), kOther, std::string(kEntry), 0, false, 0},
      {"a reload", std::string(kEntry), kReload, std::string(kEntry), 0, false, 0},
      {"the reload after a crash", std::string(kEntry), kOther, std::string(kEntry), 1, true, 0},
      {"a fragment of the page", std::string(kEntry) + "#footnote-1", kOther, std::string(kEntry), 0, true, 0},
      {"another fragment", std::string(kEntry) + "#b", kOther, std::string(kEntry) + "#a", 0, true, 0},
      {"a fragment as a reload", std::string(kEntry) + "#a", kReload, std::string(kEntry), 0, false, 0},
      {"another app page", "dreva://app/other.html", kOther, std::string(kEntry), 1, false, 1},
      {"another app page's fragment", "dreva://app/other.html#a", kOther, std::string(kEntry), 0, false, 0},
      {"about:blank", "about:blank", kOther, std::string(kEntry), 1, false, 1},
      {"about:srcdoc", "about:srcdoc", kOther, std::string(kEntry), 0, false, 0},
      {"a data URL", "data:text/html,x", kOther, std::string(kEntry), 0, false, 0},
      {"a blob URL", "blob:dreva://app/1", kOther, std::string(kEntry), 0, false, 0},
      {"a javascript URL", "javascript:alert(1)", kOther, std::string(kEntry), 0, false, 0},
      {"a local file", "file:///etc/passwd", kOther, std::string(kEntry), 0, false, 0},
      {"the local-file scheme", "dreva-file://localhost/tmp/a.html", kOther, std::string(kEntry), 0, false, 0},
      {"an embed over https", "https://www.example.com/embed/1", kOther, std::string(kEntry), 0, true, 0},
      {"an embed over http", "HTTP://example.com/", kOther, std::string(kEntry), 0, true, 0},
      {"a scheme that only starts like http", "httpx://example.com/", kOther, std::string(kEntry), 0, false, 0},
      {"a fragment link clicked", std::string(kEntry) + "#a", kClick, std::string(kEntry), 0, true, 0},
      {"a clicked link to https", "https://example.com/", kClick, std::string(kEntry), 0, false, 0},
      {"a sent form to http", "http://127.0.0.1:9/form", kClick, std::string(kEntry), 0, false, 0},
      {"a clicked link to about:blank", "about:blank", kClick, std::string(kEntry), 0, false, 0},
  };
  for (const Case& c : cases) {
    // A fresh variable for each row, since the call spends a load by changing it through the
    // context. The rows are const and could not take that change.
    int loads = c.loads_allowed;
    EXPECT_EQ(admits_navigation(c.target, c.cause, NavigationContext{kEntry, c.current, loads}), c.admitted)
        << c.what;
    // Checked for refused rows too: a refused target that used up the load would leave none for
    // the entry page.
    EXPECT_EQ(loads, c.loads_left) << c.what;
  }
}

// An empty current address means no page has loaded yet. The same target, cause and count pass in
// the table above when the entry page is current, so the refusal here comes from the empty address
// alone.
TEST(NavigationPolicy, AFragmentIsNoFreeLoadBeforeThePageIsThere) {
  int loads = 0;
  EXPECT_FALSE(admits_navigation(std::string(kEntry) + "#a", kOther, NavigationContext{kEntry, "", loads}));
}

}  // namespace
}  // namespace dreva::shell
