// The HTTP URL scope and the external-open test.
#include <gtest/gtest.h>

#include "context/access_table.hpp"
#include "context/external_open.hpp"
#include "context/url_scope_check.hpp"

namespace dreva::context {
namespace {

// Shared by both parameterised suites. The view does not own its text, which is fine for the
// string literals used here but would dangle with a temporary string.
struct TargetCase {
  std::string_view target;
  bool allowed;
};

// Names the case in test output.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.target; }

// Takes the first command scope of the table by position and returns a reference into it. The
// table must not be empty, and an entry placed in front would change what these cases test.
const UrlScope& http_scope() { return access_table().command_scopes.front().scope; }

// Holds no state; it exists so that this suite has its own list of values, apart from the
// external-open targets.
class HttpScope : public testing::TestWithParam<TargetCase> {};

TEST_P(HttpScope, AdmitsHttpsAndPlainHttpOnlyOnTheLoopbackHost) {
  EXPECT_EQ(url_allowed(http_scope(), GetParam().target), GetParam().allowed) << GetParam().target;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, HttpScope,
    testing::Values(TargetCase{"https://api.example.com/v1/chat/completions", true},
                    TargetCase{"https://example.com", true},
                    TargetCase{"HTTPS://EXAMPLE.COM/x", true},
                    TargetCase{"http://localhost:11434/v1/chat", true},
                    TargetCase{"http://127.0.0.1:8080", true},
                    TargetCase{"http://localhost", true},
                    TargetCase{"http://LOCALHOST:1/x?y=1", true},
                    // Hosts that only look like the loopback host.
                    TargetCase{"http://localhost.evil.com/", false},
                    TargetCase{"http://127.0.0.1@evil.com/", false},
                    TargetCase{"http://localhost:80@evil.com/", false},
                    TargetCase{"http://127.0.0.1.evil.com/", false},
                    TargetCase{"http://evil.com/?localhost", false},
                    TargetCase{"http://evil.com/#http://localhost", false},
                    TargetCase{"http://127.0.0.2/", false},
                    TargetCase{"http://[::1]:8080/", false},
                    TargetCase{"http://example.com", false},
                    // Other schemes and text that is no URL.
                    TargetCase{"ftp://localhost/", false},
                    TargetCase{"file:///etc/passwd", false},
                    TargetCase{"https://", false},
                    TargetCase{"localhost:8080", false},
                    TargetCase{"not a url", false},
                    TargetCase{"", false}));

class ExternalOpen : public testing::TestWithParam<TargetCase> {};

TEST_P(ExternalOpen, AdmitsMailTelephoneAndWebTargetsInAnyLetterCase) {
  EXPECT_EQ(external_open_allowed(GetParam().target), GetParam().allowed) << GetParam().target;
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ExternalOpen,
    testing::Values(TargetCase{"https://example.com/page", true},
                    TargetCase{"http://example.com", true},
                    TargetCase{"HTTPS://EXAMPLE.COM/A", true},
                    TargetCase{"Http://example.com", true},
                    TargetCase{"mailto:someone@example.com", true},
                    TargetCase{"MAILTO:someone@example.com", true},
                    TargetCase{"tel:0123456", true},
                    TargetCase{"https://例子.测试", true},
                    TargetCase{"https://ab", true},
                    // One character after the prefix is not enough; it must be a word character.
                    TargetCase{"https://a", false},
                    TargetCase{"https://-example.com", false},
                    TargetCase{"https:///etc/passwd", false},
                    TargetCase{"tel:+49123", false},
                    TargetCase{"mailto:", false},
                    TargetCase{"https://a\nb", false},
                    // Other schemes.
                    TargetCase{"file:///etc/passwd", false},
                    TargetCase{"javascript:alert(1)", false},
                    TargetCase{"ftp://example.com", false},
                    TargetCase{"https:/example.com", false},
                    TargetCase{"/usr/bin/xterm", false},
                    TargetCase{"", false}));

TEST(ExternalOpen, RefusesControlCharactersAndOverlongTargetsWithAMessage) {
  struct Refusal {
    const char* what;
    std::string target;
    bool refused;
  };
  const Refusal cases[] = {
      {"a plain address", "https://example.com/a?b=c", false},
      {"a line feed", "https://example.com/\nx", true},
      {"a carriage return", "mailto:a@example.com\r", true},
      {"a tab", "https://example.com/\tx", true},
      {"a NUL", std::string("https://example.com/\0x", 22), true},
      {"DEL", "https://example.com/\x7f", true},
      {"a C1 control", "https://example.com/\xc2\x85", true},
      {"text beyond the C1 range", "https://example.com/\xc2\xa0", false},
      {"the longest address", "https://e.com/" + std::string(kExternalOpenMaxLength - 14, 'a'), false},
      {"one byte longer", "https://e.com/" + std::string(kExternalOpenMaxLength - 13, 'a'), true},
  };
  // An empty message means that the target is not refused.
  for (const Refusal& c : cases) EXPECT_EQ(!external_open_refusal(c.target).empty(), c.refused) << c.what;
  // These texts are compared in full, so a change of wording has to be made here as well. The
  // second address has 10 + 9000 bytes and is therefore over the limit.
  EXPECT_EQ(external_open_refusal("https://a/\n"), "链接含有控制字符，未打开");
  EXPECT_EQ(external_open_refusal("https://a/" + std::string(9000, 'a')), "链接过长（超过 8 KB），未打开");
}

TEST(ExternalOpen, HandsAMailProgramOnlyTheRecipientAndTheTextFields) {
  // The address is rebuilt from the recipient and the fields subject, body, cc and bcc in their
  // given order. Field names are decoded and put in lower case before they are compared: %61ttach
  // is attach and is dropped, %73ubject is subject and is kept. Values stay encoded, as in
  // Hi%20there. A field without "=" and the fragment are dropped, and if no field is left the
  // question mark goes too. Web addresses pass through unchanged.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"mailto:a@example.com", "mailto:a@example.com"},
      {"MAILTO:a@example.com?attach=/etc/passwd", "mailto:a@example.com"},
      {"mailto:a@example.com?subject=Hi%20there&attach=/etc/passwd&body=x&Cc=b@e.com&bcc=c@e.com",
       "mailto:a@example.com?subject=Hi%20there&body=x&cc=b@e.com&bcc=c@e.com"},
      {"mailto:a@example.com?%61ttach=/etc/passwd&%73ubject=s", "mailto:a@example.com?subject=s"},
      {"mailto:a@example.com?to=b@e.com&subject", "mailto:a@example.com"},
      {"mailto:a@example.com?subject=s#frag", "mailto:a@example.com?subject=s"},
      {"https://example.com/?attach=x", "https://example.com/?attach=x"},
  };
  for (const auto& [target, handed] : cases) EXPECT_EQ(external_open_target(target), handed) << target;
}

}  // namespace
}  // namespace dreva::context
