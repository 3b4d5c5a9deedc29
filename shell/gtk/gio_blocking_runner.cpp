/*
 * Moves a blocking callable onto a GTask pool thread and delivers its result on the caller's main
 * context. One heap Job carries the callables and the result across: the worker fills the result
 * before returning the task, and `answered` reads it only afterwards, so no lock is needed.
 */
#include "shell/gtk/gio_blocking_runner.hpp"

#include <gio/gio.h>

#include <memory>
#include <optional>

#include "shell/gtk/gobject_ptr.hpp"

namespace dreva::shell::gtk {
namespace {

// Lives from `run` until the answer has been delivered on the main context.
struct Job {
  std::function<Result<CommandAnswer>()> work;
  std::function<void(Result<CommandAnswer>)> answer;
  std::optional<Result<CommandAnswer>> result;
};

void in_thread(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<Job*>(data);
  job->result.emplace(job->work());
  g_task_return_boolean(task, TRUE);
}

void answered(GObject*, GAsyncResult* result, gpointer) {
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
  job->answer(std::move(*job->result));
}

}  // namespace

void GioBlockingRunner::run(std::function<Result<CommandAnswer>()> work,
                            std::function<void(Result<CommandAnswer>)> answer) {
  auto job = std::make_unique<Job>(Job{std::move(work), std::move(answer), std::nullopt});
  GObjectPtr<GTask> task(g_task_new(nullptr, nullptr, answered, nullptr));
  // The task now owns the job and frees it with its last reference; GTask holds one of its own
  // while running.
  g_task_set_task_data(task.get(), job.release(),
                       [](gpointer data) { std::unique_ptr<Job> owned(static_cast<Job*>(data)); });
  g_task_run_in_thread(task.get(), in_thread);
}

}  // namespace dreva::shell::gtk
