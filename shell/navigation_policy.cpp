/*
 * Decides by comparing URLs as text, without parsing them; the first rule that matches settles the
 * answer, so the order of the tests matters.
 */
#include "shell/navigation_policy.hpp"

#include <algorithm>
#include <cctype>

namespace dreva::shell {
namespace {

std::string_view without_fragment(std::string_view uri) { return uri.substr(0, uri.find('#')); }

// `scheme` must be in lower case, as only the URI's letters are lowered.
bool has_scheme(std::string_view uri, std::string_view scheme) {
  return uri.size() > scheme.size() && uri[scheme.size()] == ':' &&
         std::equal(scheme.begin(), scheme.end(), uri.begin(), [](char a, char b) {
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

bool admits_navigation(std::string_view target, NavigationCause cause, NavigationContext context) {
  if (!context.entry_uri.empty() && target == context.entry_uri && context.loads_allowed > 0) {
    // The counter is a reference, so this reaches the caller's count although the context is a
    // copy.
    --context.loads_allowed;
    return true;
  }
  if (cause == NavigationCause::Reload) return false;
  const bool in_app_page = !context.entry_uri.empty() &&
                           without_fragment(context.current_uri) == context.entry_uri;
  // Without the '#' test the bare entry URL would pass here with no load left.
  if (in_app_page && target.find('#') != std::string_view::npos &&
      without_fragment(target) == context.entry_uri)
    return true;
  if (cause == NavigationCause::Activation) return false;
  return has_scheme(target, "http") || has_scheme(target, "https");
}

}  // namespace dreva::shell
