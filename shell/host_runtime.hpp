#pragma once
// What the host's services share at run time: the resource table, the page's callbacks and
// events, the blocking pool, and the main window once it exists.

#include <cstddef>
#include <string>
#include <vector>

#include "shell/callback_channels.hpp"
#include "shell/event_registry.hpp"
#include "shell/page_draft.hpp"
#include "shell/resource_table.hpp"
#include "shell/test_hooks.hpp"
#include "shell/worker_pool.hpp"

namespace dreva::shell {

class Window;

/// Threads of the blocking pool: enough for several file reads and saves at once.
inline constexpr std::size_t kBlockingThreads = 8;

/// The run-time state behind the bridge; main thread only, except `pool`.
struct HostRuntime {
  ResourceTable resources;
  CallbackChannels channels;
  EventRegistry events;
  WorkerPool pool{kBlockingThreads};
  /// Scripted dialog answers and control-channel actions; enabled only in test builds.
  TestHooks test;
  /// The window "main" while it exists.
  Window* main_window = nullptr;
  /// The page's text, kept across the loss of its web process.
  PageDraft draft;
  /// The draft while its pieces arrive; it replaces `draft` with its last piece.
  PageDraft incoming_draft;
  /// What went wrong at start-up but let the program start; the page shows them.
  std::vector<std::string> notices;

  /// The page was replaced (its web process died): its ids, callbacks and listeners are void.
  void page_replaced() {
    events.clear();
    resources.clear();
    channels.page_replaced();
  }
};

}  // namespace dreva::shell
