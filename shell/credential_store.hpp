#pragma once
// The one secret the program keeps: the AI key, in the desktop's credential store.

#include <optional>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace dreva::shell {

/// One entry of the desktop's credential store. The calls block (a D-Bus round trip, maybe a
/// keyring prompt): run them on a worker thread. No error text ever holds the secret.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  /// The stored text, or nothing when there is no entry (or no credential store at all).
  virtual Result<std::optional<std::string>> read() = 0;
  /// Stores `secret`; fails when there is no credential store. Never falls back to a file.
  virtual Result<Done> write(std::string_view secret) = 0;
  /// Removes the entry; succeeds when there was none, and when there is no credential store.
  virtual Result<Done> remove() = 0;
};

}  // namespace dreva::shell
