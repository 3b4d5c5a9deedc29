/*
 * Carries messages from host code to the page's callbacks. A channel holds a weak reference to the
 * page it was taken from, while the registry owns the current one, so replacing the page silences
 * the old channels. Delivery runs on the main thread, directly or as a posted task.
 */
#include "shell/callback_channels.hpp"

#include "shell/main_loop.hpp"

namespace dreva::shell {

// One page's delivery target; a replaced page leaves its callbacks pointing at a dead one.
struct CallbackChannel::Page {
  PageSink* sink = nullptr;
};

namespace {

void deliver(const std::weak_ptr<CallbackChannel::Page>& page, nlohmann::json message) {
  // The page is looked up when this runs, so a message queued before a replacement is dropped.
  auto send = [page, message = std::move(message)] {
    if (auto alive = page.lock(); alive && alive->sink) alive->sink->deliver(message);
  };
  if (on_main_thread())
    send();
  else
    post_to_main(std::move(send));
}

}  // namespace

void CallbackChannel::send(nlohmann::json payload) const {
  deliver(page_, {{"id", id_}, {"payload", std::move(payload)}});
}

void CallbackChannel::close() const { deliver(page_, {{"id", id_}, {"close", true}}); }

CallbackChannels::CallbackChannels() : page_(std::make_shared<CallbackChannel::Page>()) {}

void CallbackChannels::attach(PageSink* sink) {
  sink_ = sink;
  page_->sink = sink;
}

void CallbackChannels::page_replaced() {
  page_ = std::make_shared<CallbackChannel::Page>();
  // Keeps the attached sink, so channels taken from now on deliver without another attach.
  page_->sink = sink_;
}

Result<CallbackChannel> CallbackChannels::take(const nlohmann::json& id) const {
  // Accepts 7 but refuses 0, -7, 7.0 and "7"; a number above the signed 64-bit range turns
  // negative here and is refused as well.
  if (!id.is_number_integer() || id.get<std::int64_t>() <= 0)
    return Error{"invalid callback id " + id.dump()};
  return CallbackChannel(page_, id.get<std::uint64_t>());
}

}  // namespace dreva::shell
