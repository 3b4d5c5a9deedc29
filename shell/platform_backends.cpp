/*
 * Creates each backend anew and returns them together in one struct that owns them. The identifier
 * is copied into a string for the credential store, while the pool and the resource table are
 * passed on to the backends that use them.
 */
#include "shell/platform_backends.hpp"

#include <string>

#include "shell/credential_commands.hpp"
#include "shell/gtk/glib_scheduler.hpp"
#include "shell/pool_blocking_runner.hpp"
#include "shell/secret/libsecret_credential_store.hpp"
#include "shell/soup/soup_http_client.hpp"

namespace dreva::shell {

PlatformBackends make_platform_backends(std::string_view identifier, WorkerPool& pool,
                                        ResourceTable& resources) {
  return PlatformBackends{
      .scheduler = std::make_unique<gtk::GlibScheduler>(),
      .blocking = std::make_unique<PoolBlockingRunner>(pool),
      .credentials = secret::make_libsecret_credential_store(
          {.service = std::string(identifier), .account = std::string(kAiKeyAccount)}),
      .http = soup::make_soup_http_client(resources),
  };
}

}  // namespace dreva::shell
