#include "shell/gtk/glib_scheduler.hpp"

#include <glib.h>

#include <utility>

namespace dreva::shell::gtk {
namespace {

class GlibTask final : public ScheduledTask {
 public:
  GlibTask(std::chrono::milliseconds delay, std::function<void()> work)
      : work_(std::move(work)), source_(g_timeout_source_new(static_cast<guint>(delay.count()))) {
    g_source_set_callback(source_, &GlibTask::fire, this, nullptr);
    g_source_attach(source_, g_main_context_get_thread_default());
  }
  ~GlibTask() override {
    g_source_destroy(source_);
    g_source_unref(source_);
  }
  GlibTask(const GlibTask&) = delete;
  GlibTask& operator=(const GlibTask&) = delete;

 private:
  static gboolean fire(gpointer data) {
    // The work may destroy this task (a service replacing its pending save), so it is moved
    // out before it runs.
    auto work = std::move(static_cast<GlibTask*>(data)->work_);
    if (work) work();
    return G_SOURCE_REMOVE;
  }

  std::function<void()> work_;
  GSource* source_;
};

}  // namespace

std::unique_ptr<ScheduledTask> GlibScheduler::after(std::chrono::milliseconds delay,
                                                    std::function<void()> work) {
  return std::make_unique<GlibTask>(delay, std::move(work));
}

}  // namespace dreva::shell::gtk
