#pragma once
// Constant tables from a name to a value, and their two look-ups.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace dreva::shell {

/// One row of a name table.
template <typename T>
struct Named {
  std::string_view name;
  T value;
};

/// The value of the row named exactly `name`, or nothing.
template <typename T, std::size_t N>
constexpr std::optional<T> value_named(const std::array<Named<T>, N>& table,
                                       std::string_view name) {
  for (const Named<T>& row : table)
    if (row.name == name) return row.value;
  return std::nullopt;
}

/// The name of the first row holding `value`, or the empty text.
template <typename T, std::size_t N>
constexpr std::string_view name_of(const std::array<Named<T>, N>& table, const T& value) {
  for (const Named<T>& row : table)
    if (row.value == value) return row.name;
  return {};
}

}  // namespace dreva::shell
