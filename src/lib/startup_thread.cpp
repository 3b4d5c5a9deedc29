/*
 * Runs a callable on a thread of its own and blocks the caller until it returns. The thread reads
 * its body and name from the caller's stack frame, which stays valid because the caller joins
 * before leaving. The pthread calls return their error number instead of setting errno, and
 * create_failed turns that number into the error's text.
 */
#include "src/lib/startup_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <string>

#include "src/lib/startup_messages.hpp"

namespace dreva::startup {
namespace {

struct ThreadStart {
  std::function<void()> body;
  std::string name;
};

void* thread_main(void* arg) {
  auto* start = static_cast<ThreadStart*>(arg);
  pthread_setname_np(pthread_self(), start->name.c_str());
  start->body();
  return nullptr;
}

struct AttrDestroy {
  void operator()(pthread_attr_t* attr) const { pthread_attr_destroy(attr); }
};

shell::Error create_failed(int error) {
  return shell::Error{std::string(kThreadCreateFailed) + ": " + std::strerror(error)};
}

}  // namespace

shell::Result<shell::Done> run_on_startup_thread(std::function<void()> body,
                                                 const StartupThreadOptions& options) {
  if (options.injected_create_error != 0) return create_failed(options.injected_create_error);
  pthread_attr_t attr_storage;
  if (int error = pthread_attr_init(&attr_storage); error != 0) return create_failed(error);
  // Takes over only after a successful init, so the attributes are destroyed on each later return,
  // failed ones included.
  std::unique_ptr<pthread_attr_t, AttrDestroy> attr(&attr_storage);
  if (int error = pthread_attr_setstacksize(attr.get(), options.stack_bytes); error != 0)
    return create_failed(error);

  ThreadStart start{std::move(body), std::string(options.name)};
  pthread_t thread;
  if (int error = pthread_create(&thread, attr.get(), thread_main, &start); error != 0)
    return create_failed(error);
  pthread_join(thread, nullptr);
  return shell::done;
}

}  // namespace dreva::startup
