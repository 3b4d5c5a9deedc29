/*
 * Builds a runner that does blocking work on a GTask pool thread and replies on the context of the
 * thread that called it. The Job passes from caller to worker to reply callback, one holder at a
 * time, so its fields need no lock.
 */
#include "shell/gtk/glib_worker.hpp"

#include <gio/gio.h>

#include <memory>
#include <optional>

namespace dreva::shell::gtk {
namespace {

struct Job {
  std::function<Result<files::CommandOutput>()> work;
  services::CommandReply done;
  std::optional<Result<files::CommandOutput>> result;
};

}  // namespace

services::BlockingRunner glib_blocking_runner() {
  return [](std::function<Result<files::CommandOutput>()> work, services::CommandReply done) {
    auto job = std::make_unique<Job>(Job{std::move(work), std::move(done), std::nullopt});
    GTask* task = g_task_new(
        nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer) {
          auto* j = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
          if (j->result)
            j->done(std::move(*j->result));
          else
            j->done(Error{"the work did not finish"});
        },
        nullptr);
    g_task_set_task_data(task, job.release(),
                         [](gpointer p) { std::unique_ptr<Job>(static_cast<Job*>(p)); });
    g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
      auto* j = static_cast<Job*>(data);
      j->result.emplace(j->work());
      g_task_return_boolean(t, TRUE);
    });
    // Drops only the creator's reference: the running task keeps another until the reply callback
    // has returned, and the job is freed after that.
    g_object_unref(task);
  };
}

}  // namespace dreva::shell::gtk
