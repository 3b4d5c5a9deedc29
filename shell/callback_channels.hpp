#pragma once
// The page's callbacks that the host calls later (a menu item's action, an event listener),
// all delivered through the page's one dispatcher function.

#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"

namespace dreva::shell {

/// Where messages for the page go: the dispatcher function of ui/host/, called with the
/// message as a JSON value.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void deliver(const nlohmann::json& message) = 0;
};

class CallbackChannels;

/// One callback of the page, known by the id the page sent. Copies name the same callback.
class CallbackChannel {
 public:
  CallbackChannel() = default;
  std::uint64_t id() const { return id_; }
  /// Calls the callback with `payload` ({"id":ID,"payload":PAYLOAD} to the dispatcher); does
  /// nothing once the page that made the callback is gone. Any thread.
  void send(nlohmann::json payload) const;
  /// Tells the page the host will never call this callback again, so it can drop it.
  void close() const;

  /// The page a channel belongs to (shared with the registry).
  struct Page;

 private:
  friend class CallbackChannels;
  CallbackChannel(std::weak_ptr<Page> page, std::uint64_t id) : page_(std::move(page)), id_(id) {}
  std::weak_ptr<Page> page_;
  std::uint64_t id_ = 0;
};

/// The registry of the current page's callbacks.
class CallbackChannels {
 public:
  CallbackChannels();
  /// Sends later messages to `sink` (the window's page); nullptr stops delivery.
  void attach(PageSink* sink);
  /// The page was replaced (its web process died): its callbacks are gone with it.
  void page_replaced();
  /// The channel whose id the page sent in an argument record; fails for anything that is
  /// not a callback id.
  Result<CallbackChannel> take(const nlohmann::json& id) const;

 private:
  std::shared_ptr<CallbackChannel::Page> page_;
  PageSink* sink_ = nullptr;
};

}  // namespace dreva::shell
