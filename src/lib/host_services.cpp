#include "src/lib/host_services.hpp"

#include <array>
#include <string_view>

namespace dreva::startup {
namespace {

// The names are the first halves of the services' command keys in the access table.
constexpr std::array<std::string_view, 5> kServiceOrder{"fs", "dialog", "store", "opener", "http"};

// A service known by name; its commands arrive with the bridge.
class NamedService final : public shell::Service {
 public:
  explicit NamedService(std::string_view name) : name_(name) {}
  std::string_view name() const override { return name_; }

 private:
  std::string_view name_;
};

}  // namespace

std::vector<std::unique_ptr<shell::Service>> host_services(shell::ExternalOpener opener) {
  std::vector<std::unique_ptr<shell::Service>> services;
  for (std::string_view name : kServiceOrder) {
    if (name == "opener")
      services.push_back(std::make_unique<shell::OpenerService>(opener));
    else
      services.push_back(std::make_unique<NamedService>(name));
  }
  return services;
}

}  // namespace dreva::startup
