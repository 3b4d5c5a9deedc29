/*
 * Gathers hooks and hands them to the GTK application, after giving the first hook the chance to
 * stop start-up.
 */
#include "shell/application.hpp"
#include "shell/gtk/gtk_application.hpp"

namespace dreva::shell {

ApplicationBuilder& ApplicationBuilder::set_setup_hook(std::function<void()> hook) {
  setup_hook_ = std::move(hook);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::set_lifecycle_hooks(LifecycleHooks hooks) {
  hooks_ = std::move(hooks);
  return *this;
}

Result<std::unique_ptr<Application>> ApplicationBuilder::build(
    const AppDescription& description) && {
  if (hooks_.before_build) {
    if (Result<Done> allowed = hooks_.before_build(); !allowed) return Error{allowed.error()};
  }
  // The hooks are moved out, so a builder that has built once can't be relied on to still hold
  // them.
  return gtk::build_application(description, std::move(setup_hook_),
                                std::move(hooks_));
}

}  // namespace dreva::shell
