#include "shell/resource_table.hpp"

#include <string>

namespace dreva::shell {

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
  const ResourceId id = next_id_++;
  resources_.emplace(id, std::move(resource));
  return id;
}

// A released resource may call back into the table from its destructor (a cancelled request
// answers at once and closes its own entry), so it is destroyed only once the map is settled.
Result<Done> ResourceTable::close(ResourceId id) {
  const auto found = resources_.find(id);
  if (found == resources_.end()) return not_found(id);
  const std::shared_ptr<Resource> released = std::move(found->second);
  resources_.erase(found);
  return done;
}

void ResourceTable::clear() {
  std::map<ResourceId, std::shared_ptr<Resource>> released;
  released.swap(resources_);
}

Error ResourceTable::not_found(ResourceId id) {
  return Error{"resource id " + std::to_string(id) + " not found"};
}

}  // namespace dreva::shell
