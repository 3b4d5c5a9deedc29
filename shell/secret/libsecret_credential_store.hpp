#pragma once
// The credential store of the Secret Service (GNOME Keyring, KWallet) through libsecret.

#include <chrono>
#include <memory>
#include <string>

#include "shell/credential_store.hpp"

namespace dreva::shell::secret {

/// Names the entry and bounds every call.
struct SecretEntryName {
  /// The program's identifier.
  std::string service;
  std::string account;
  /// A call that has not answered by then is cancelled and fails.
  std::chrono::milliseconds time_limit{std::chrono::minutes(2)};
};

/// The entry {service, account} of the Secret Service's default collection.
std::unique_ptr<CredentialStore> make_libsecret_credential_store(SecretEntryName name);

}  // namespace dreva::shell::secret
