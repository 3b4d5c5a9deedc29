#pragma once
// Objects the page holds by number (an opened settings store, an HTTP response body, a menu).

#include <cstdint>
#include <map>
#include <memory>

#include "shell/result.hpp"

namespace dreva::shell {

/// The id the page holds for a resource.
using ResourceId = std::uint32_t;

/// Base of every object kept in the table; released when the page closes it.
class Resource {
 public:
  virtual ~Resource() = default;
};

/// Resource id to object; main thread only.
class ResourceTable {
 public:
  ResourceTable() = default;
  ~ResourceTable() { clear(); }
  ResourceTable(const ResourceTable&) = delete;
  ResourceTable& operator=(const ResourceTable&) = delete;

  /// Keeps `resource` and answers its new id (ids are never reused within a run).
  ResourceId add(std::shared_ptr<Resource> resource);
  /// The resource under `id` if it is a T; fails with "resource id N not found" otherwise.
  template <typename T>
  Result<std::shared_ptr<T>> get(ResourceId id) const {
    const auto found = resources_.find(id);
    auto typed = found == resources_.end() ? nullptr : std::dynamic_pointer_cast<T>(found->second);
    if (!typed) return not_found(id);
    return typed;
  }
  /// Whether `id` names a resource of any kind.
  bool contains(ResourceId id) const { return resources_.count(id) != 0; }
  /// Releases the resource under `id`; fails for an unknown id.
  Result<Done> close(ResourceId id);
  /// Releases everything (the page that held the ids is gone).
  void clear();
  std::size_t size() const { return resources_.size(); }

 private:
  static Error not_found(ResourceId id);
  std::map<ResourceId, std::shared_ptr<Resource>> resources_;
  ResourceId next_id_ = 1;
};

}  // namespace dreva::shell
