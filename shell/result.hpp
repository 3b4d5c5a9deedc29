#pragma once
// A value or an error text: how failures travel without exceptions.

#include <string>
#include <utility>
#include <variant>

namespace dreva::shell {

/// The error half of a Result: a human-readable text.
struct Error {
  std::string message;
};

/// Either a T or an Error; failures are values, never exceptions across C callbacks.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const std::string& error() const { return std::get<Error>(state_).message; }

 private:
  std::variant<T, Error> state_;
};

/// Result of an operation that yields nothing on success.
struct Done {};

/// The success value of a Result<Done>.
inline constexpr Done done{};

}  // namespace dreva::shell
