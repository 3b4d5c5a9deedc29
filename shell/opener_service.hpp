#pragma once
// The external-open service: hands a URL to the desktop's default handler.

#include <functional>
#include <string_view>

#include "shell/result.hpp"
#include "shell/service.hpp"

namespace dreva::shell {

/// Opens a URL outside the program; the test build swaps in a recording one.
using ExternalOpener = std::function<Result<Done>(std::string_view url)>;

/// The desktop's default handler for the URL's scheme, started without a shell.
Result<Done> open_with_default_handler(std::string_view url);

/// "opener.open_url" {path}: the external-open URL test, then the opener.
class OpenerService final : public Service {
 public:
  explicit OpenerService(ExternalOpener opener = open_with_default_handler)
      : opener_(std::move(opener)) {}
  std::string_view name() const override { return "opener"; }
  void install(ServiceContext& context) override;

 private:
  ExternalOpener opener_;
};

}  // namespace dreva::shell
