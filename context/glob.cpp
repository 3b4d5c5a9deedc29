/*
 * Matches a pattern against a text by walking both in step and backtracking at wildcards. Each "*"
 * or "**" tries ever longer stretches of text and recurses for the rest of the pattern, while
 * other characters advance both positions by one.
 */
#include "context/glob.hpp"

namespace dreva::context {
namespace {

bool segment_start(std::string_view text, std::size_t i) { return i == 0 || text[i - 1] == '/'; }

bool match_from(std::string_view p, std::size_t pi, std::string_view t, std::size_t ti,
                GlobOptions options) {
  while (pi < p.size()) {
    const char c = p[pi];
    if (c == '*') {
      const bool globstar = pi + 1 < p.size() && p[pi + 1] == '*';
      const std::size_t rest = pi + (globstar ? 2 : 1);
      // A hidden name is reachable only through a literal "." unless the option says otherwise.
      const bool hidden_here = ti < t.size() && t[ti] == '.' && segment_start(t, ti);
      // The wildcard may still match nothing here, which lets a literal "." later in the pattern
      // take the dot.
      if (hidden_here && !options.dot_matches_wildcards) return match_from(p, rest, t, ti, options);
      for (std::size_t end = ti;; ++end) {
        // The rest is tried before the end test, so a trailing "*" can take everything up to the
        // end of the text.
        if (match_from(p, rest, t, end, options)) return true;
        if (end == t.size()) return false;
        if (!globstar && t[end] == '/') return false;
        if (globstar && !options.dot_matches_wildcards && t[end] == '/' && end + 1 < t.size() &&
            t[end + 1] == '.')
          return false;
      }
    }
    if (ti == t.size()) return false;
    if (c == '?') {
      if (t[ti] == '/') return false;
      if (!options.dot_matches_wildcards && t[ti] == '.' && segment_start(t, ti)) return false;
    } else if (c != t[ti]) {
      return false;
    }
    ++pi;
    ++ti;
  }
  // The pattern is used up, so leftover text means no match: "a" does not match "ab".
  return ti == t.size();
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text, GlobOptions options) {
  return match_from(pattern, 0, text, 0, options);
}

}  // namespace dreva::context
