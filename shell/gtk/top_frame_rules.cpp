#include "shell/gtk/top_frame_rules.hpp"

#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "shell/gtk/gobject_ptr.hpp"

namespace dreva::shell::gtk {
namespace {

// The navigation action does not say which frame it loads, so the policy admits http and https
// for the embedded pages' frames; these rules keep the top frame from sending such a request
// (a refresh or a script past the page's other defences), before it leaves.
constexpr std::string_view kTopFrameRules =
    R"([{"trigger": {"url-filter": "^https?:", "resource-type": ["document"],)"
    R"( "load-context": ["top-frame"]}, "action": {"type": "block"}}])";
constexpr std::string_view kIdentifierPrefix = "top-frame";
// The web view's cache stays private to the user.
constexpr int kFolderMode = 0700;
constexpr std::string_view kNotCompiled = "the top frame's content rules were not compiled: ";

struct Preparing {
  std::string folder;
  GObjectPtr<WebKitUserContentFilterStore> store;
  std::string identifier;
  std::optional<files::PrivateTempFolder>* fallback = nullptr;
  std::function<void(Result<ContentFilterPtr>)> done;
  bool in_fallback = false;
  std::string errors;
};

std::string message_of(GError* raw_error) {
  GErrorPtr error(raw_error);
  return error ? error->message : "unknown error";
}

void save(std::unique_ptr<Preparing> preparing);
void fall_back(std::unique_ptr<Preparing> preparing);

using FinishStep = WebKitUserContentFilter* (*)(WebKitUserContentFilterStore*, GAsyncResult*,
                                                GError**);

// A load or save that has finished: the compiled rule, or why there is none.
Result<ContentFilterPtr> finish_step(FinishStep finish, GObject* source, GAsyncResult* result) {
  GError* raw_error = nullptr;
  WebKitUserContentFilter* filter =
      finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &raw_error);
  if (filter) return ContentFilterPtr(filter);
  return Error{message_of(raw_error)};
}

void on_stale_removed(GObject* source, GAsyncResult* result, gpointer) {
  GError* raw_error = nullptr;
  webkit_user_content_filter_store_remove_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result,
                                                 &raw_error);
  if (raw_error) g_error_free(raw_error);
}

// Rules saved by an earlier text of the rule would otherwise stay in the folder for good.
void on_identifiers_fetched(GObject* source, GAsyncResult* result, gpointer user_data) {
  auto current = std::unique_ptr<std::string>(static_cast<std::string*>(user_data));
  auto* store = WEBKIT_USER_CONTENT_FILTER_STORE(source);
  gchar** identifiers = webkit_user_content_filter_store_fetch_identifiers_finish(store, result);
  if (!identifiers) return;
  for (gchar** id = identifiers; *id; ++id) {
    const std::string_view name(*id);
    if (name.starts_with(kIdentifierPrefix) && name != *current)
      webkit_user_content_filter_store_remove(store, *id, nullptr, on_stale_removed, nullptr);
  }
  g_strfreev(identifiers);
}

void on_saved(GObject* source, GAsyncResult* result, gpointer user_data) {
  auto preparing = std::unique_ptr<Preparing>(static_cast<Preparing*>(user_data));
  Result<ContentFilterPtr> filter =
      finish_step(webkit_user_content_filter_store_save_finish, source, result);
  if (filter) {
    if (!preparing->in_fallback)
      webkit_user_content_filter_store_fetch_identifiers(
          preparing->store.get(), nullptr, on_identifiers_fetched,
          std::make_unique<std::string>(preparing->identifier).release());
    preparing->done(std::move(filter));
    return;
  }
  preparing->errors += (preparing->errors.empty() ? "" : "; ") + filter.error();
  if (preparing->in_fallback) {
    preparing->done(Error{std::string(kNotCompiled) + preparing->errors});
    return;
  }
  fall_back(std::move(preparing));
}

// A cache folder that cannot be written leaves the rule to a folder of this run alone.
void fall_back(std::unique_ptr<Preparing> preparing) {
  Result<files::PrivateTempFolder> folder = files::PrivateTempFolder::create();
  if (!folder) {
    preparing->done(Error{std::string(kNotCompiled) + preparing->errors + "; " + folder.error()});
    return;
  }
  preparing->fallback->emplace(std::move(*folder));
  const std::string& path = (*preparing->fallback)->path();
  preparing->store = adopt(webkit_user_content_filter_store_new(path.c_str()));
  preparing->in_fallback = true;
  save(std::move(preparing));
}

void save(std::unique_ptr<Preparing> preparing) {
  GBytesPtr rules(g_bytes_new_static(kTopFrameRules.data(), kTopFrameRules.size()));
  WebKitUserContentFilterStore* store = preparing->store.get();
  const std::string identifier = preparing->identifier;
  webkit_user_content_filter_store_save(store, identifier.c_str(), rules.get(), nullptr, on_saved,
                                        preparing.release());
}

void on_loaded(GObject* source, GAsyncResult* result, gpointer user_data) {
  auto preparing = std::unique_ptr<Preparing>(static_cast<Preparing*>(user_data));
  Result<ContentFilterPtr> filter =
      finish_step(webkit_user_content_filter_store_load_finish, source, result);
  if (filter) {
    preparing->done(std::move(filter));
    return;
  }
  // Missing, or written by another WebKit: compiled again. WebKit compiles into the system's
  // temporary folder and moves the file into the store, so a store that cannot take it would
  // leave the file there.
  const char* folder = preparing->folder.c_str();
  if (g_mkdir_with_parents(folder, kFolderMode) == 0 && g_access(folder, W_OK) == 0) {
    save(std::move(preparing));
    return;
  }
  preparing->errors = "cannot write " + preparing->folder + ": " + std::strerror(errno);
  fall_back(std::move(preparing));
}

}  // namespace

std::string top_frame_rules_identifier() {
  GCharPtr digest(g_compute_checksum_for_data(G_CHECKSUM_SHA256,
                                              reinterpret_cast<const guchar*>(kTopFrameRules.data()),
                                              kTopFrameRules.size()));
  return std::string(kIdentifierPrefix) + "-" + std::string(digest.get(), 16);
}

void prepare_top_frame_rules(const std::string& folder,
                             std::optional<files::PrivateTempFolder>& fallback,
                             std::function<void(Result<ContentFilterPtr>)> done) {
  auto preparing = std::make_unique<Preparing>();
  preparing->identifier = top_frame_rules_identifier();
  preparing->fallback = &fallback;
  preparing->done = std::move(done);
  preparing->folder = folder;
  preparing->store = adopt(webkit_user_content_filter_store_new(folder.c_str()));
  WebKitUserContentFilterStore* store = preparing->store.get();
  const std::string identifier = preparing->identifier;
  webkit_user_content_filter_store_load(store, identifier.c_str(), nullptr, on_loaded,
                                        preparing.release());
}

}  // namespace dreva::shell::gtk
