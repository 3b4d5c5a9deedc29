#pragma once
// The services' platform backends, chosen in this one place: another platform changes this
// factory and nothing that uses the backends.

#include <memory>
#include <string_view>

#include "shell/blocking_runner.hpp"
#include "shell/credential_store.hpp"
#include "shell/http_client.hpp"
#include "shell/resource_table.hpp"
#include "shell/scheduler.hpp"
#include "shell/worker_pool.hpp"

namespace dreva::shell {

struct PlatformBackends {
  std::unique_ptr<Scheduler> scheduler;
  std::unique_ptr<BlockingRunner> blocking;
  std::unique_ptr<CredentialStore> credentials;
  std::unique_ptr<HttpClient> http;
};

/// The main loop's timers, blocking work on `pool` answered on the main loop, the AI key in the
/// desktop's secret store under `identifier`, and the HTTP client whose requests and bodies get
/// ids of `resources` (`pool` and `resources` outlive the backends). Call on the main thread.
PlatformBackends make_platform_backends(std::string_view identifier, WorkerPool& pool,
                                        ResourceTable& resources);

}  // namespace dreva::shell
