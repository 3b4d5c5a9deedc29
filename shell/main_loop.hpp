#pragma once
// Handing work to the main thread, where every GTK and WebKit call happens.

#include <functional>

namespace dreva::shell {

/// Runs `work` on the main loop's thread (the default GLib main context), soon; safe to call
/// from any thread.
void post_to_main(std::function<void()> work);

/// True on the thread that runs the default main context.
bool on_main_thread();

}  // namespace dreva::shell
