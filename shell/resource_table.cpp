#include "shell/resource_table.hpp"

#include <string>

namespace dreva::shell {

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
  const ResourceId id = next_id_++;
  resources_.emplace(id, std::move(resource));
  return id;
}

Result<Done> ResourceTable::close(ResourceId id) {
  if (resources_.erase(id) == 0) return not_found(id);
  return done;
}

void ResourceTable::clear() { resources_.clear(); }

Error ResourceTable::not_found(ResourceId id) {
  return Error{"resource id " + std::to_string(id) + " not found"};
}

}  // namespace dreva::shell
