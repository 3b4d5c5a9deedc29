#include "shell/secret/libsecret_credential_store.hpp"

#include <libsecret/secret.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "shell/gtk/gobject_ptr.hpp"

namespace dreva::shell::secret {
namespace {

using gtk::GErrorPtr;
using gtk::GObjectPtr;

const SecretSchema* schema() {
  // The schema name is not matched, so an entry made with secret-tool under the same two
  // attributes is the same entry.
  static const SecretSchema kSchema = {"org.dreva.Credential",
                                       SECRET_SCHEMA_DONT_MATCH_NAME,
                                       {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
  return &kSchema;
}

struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
// Wipes the secret's memory when it is released.
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct ItemsFree {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
// The items of a search, each holding a reference.
using ItemsPtr = std::unique_ptr<GList, ItemsFree>;

// Cancels the call it guards when the time limit passes first.
class Deadline {
 public:
  Deadline(GCancellable* cancellable, std::chrono::milliseconds limit)
      : watcher_([this, cancellable, limit] {
          std::unique_lock lock(mutex_);
          if (!done_cv_.wait_for(lock, limit, [this] { return finished_; }))
            g_cancellable_cancel(cancellable);
        }) {}
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_cv_.notify_one();
    watcher_.join();
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool finished_ = false;
  std::thread watcher_;
};

constexpr std::string_view kStayedLocked = "the keyring that holds it stayed locked";

// No session bus, or nobody owns the Secret Service's name on it.
bool no_service(const GError* error) {
  if (error->domain == G_DBUS_ERROR)
    return error->code == G_DBUS_ERROR_SERVICE_UNKNOWN ||
           error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER || error->code == G_DBUS_ERROR_NO_SERVER ||
           error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND ||
           error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED ||
           error->code == G_DBUS_ERROR_SPAWN_CHILD_EXITED;
  return error->domain == G_IO_ERROR && error->code != G_IO_ERROR_CANCELLED;
}

// Talks to the Secret Service over D-Bus itself: libsecret's simple password calls may pick its
// file backend (inside a sandbox, or when the environment asks for it), and the key must
// never end up in a file.
class LibsecretCredentialStore final : public CredentialStore {
 public:
  explicit LibsecretCredentialStore(SecretEntryName name) : name_(std::move(name)) {}

  Result<std::optional<std::string>> read() override {
    Call call(*this);
    GError* raw = nullptr;
    ItemsPtr items = search(call, SECRET_SEARCH_LOAD_SECRETS, &raw);
    GErrorPtr error(raw);
    if (error) {
      if (no_service(error.get())) return std::optional<std::string>();
      return failure("could not read", error.get());
    }
    if (!items) return std::optional<std::string>();
    SecretItem* item = SECRET_ITEM(items->data);
    if (secret_item_get_locked(item)) return failure("could not read", kStayedLocked);
    SecretValuePtr value(secret_item_get_secret(item));
    if (!value) return failure("could not read", "the keyring gave no secret for it");
    gsize length = 0;
    const gchar* text = secret_value_get(value.get(), &length);
    // The page gets the key as JSON text, which must be UTF-8.
    if (!g_utf8_validate(text, static_cast<gssize>(length), nullptr))
      return Error{"the credential store's " + name_.account + " entry is not UTF-8 text"};
    return std::optional<std::string>(std::string(text, length));
  }

  Result<Done> write(std::string_view secret) override {
    Call call(*this);
    GError* raw = nullptr;
    GObjectPtr<SecretService> service = connect(call, &raw);
    if (service) {
      const std::string label = name_.service + " " + name_.account;
      AttributesPtr attributes = this->attributes();
      SecretValuePtr value(
          secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
      secret_service_store_sync(service.get(), schema(), attributes.get(),
                                SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(),
                                call.cancellable(), &raw);
    }
    GErrorPtr error(raw);
    if (!error) return done;
    if (no_service(error.get()))
      return Error{"the desktop's credential store (Secret Service) is not available, so the " +
                   name_.account + " entry was not saved"};
    return failure("could not save", error.get());
  }

  Result<Done> remove() override {
    Call call(*this);
    GError* raw = nullptr;
    ItemsPtr items = search(call, SECRET_SEARCH_ALL, &raw);
    for (GList* at = items.get(); at && !raw; at = at->next) {
      SecretItem* item = SECRET_ITEM(at->data);
      if (secret_item_get_locked(item)) return failure("could not delete", kStayedLocked);
      secret_item_delete_sync(item, call.cancellable(), &raw);
    }
    GErrorPtr error(raw);
    // Without a credential store there is nothing to delete.
    if (!error || no_service(error.get())) return done;
    return failure("could not delete", error.get());
  }

 private:
  // One bounded call: its cancellable and the deadline that cancels it.
  class Call {
   public:
    explicit Call(const LibsecretCredentialStore& store)
        : cancellable_(g_cancellable_new()),
          deadline_(cancellable_.get(), store.name_.time_limit) {}
    GCancellable* cancellable() const { return cancellable_.get(); }

   private:
    GObjectPtr<GCancellable> cancellable_;
    Deadline deadline_;
  };

  GObjectPtr<SecretService> connect(const Call& call, GError** error) const {
    return GObjectPtr<SecretService>(
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, call.cancellable(), error));
  }

  // The entry's items, the keyring unlocked first when it is locked. A search rather than the
  // simple lookup and clear: those answer "no entry" and "deleted" when the keyring stays locked
  // (its unlock prompt dismissed or not shown), and a stored key would pass for a missing one.
  ItemsPtr search(const Call& call, SecretSearchFlags flags, GError** error) const {
    GObjectPtr<SecretService> service = connect(call, error);
    if (!service) return nullptr;
    AttributesPtr attributes = this->attributes();
    return ItemsPtr(secret_service_search_sync(
        service.get(), schema(), attributes.get(),
        static_cast<SecretSearchFlags>(flags | SECRET_SEARCH_UNLOCK), call.cancellable(), error));
  }

  AttributesPtr attributes() const {
    return AttributesPtr(secret_attributes_build(schema(), "service", name_.service.c_str(),
                                                 "account", name_.account.c_str(), nullptr));
  }

  // The text names the entry and the service's answer; the secret never reaches an error.
  Error failure(std::string_view what, const GError* error) const {
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED)
      return failure(what, "no answer within " + std::to_string(name_.time_limit.count()) + " ms");
    return failure(what, error->message);
  }

  Error failure(std::string_view what, std::string_view reason) const {
    return Error{"credential store " + std::string(what) + " the " + name_.account + " entry: " +
                 std::string(reason)};
  }

  SecretEntryName name_;
};

}  // namespace

std::unique_ptr<CredentialStore> make_libsecret_credential_store(SecretEntryName name) {
  return std::make_unique<LibsecretCredentialStore>(std::move(name));
}

}  // namespace dreva::shell::secret
