#pragma once
// Where a menu is shown: the window's menu bar on this platform.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "shell/menu/menu_tree.hpp"
#include "shell/result.hpp"

namespace dreva::shell {

/// Shows one menu at a time and reports activated action items.
class MenuHost {
 public:
  virtual ~MenuHost() = default;
  /// Replaces the shown menu with `items`; `activated` hears the channel of every action item
  /// the user activates, until the next `show`.
  virtual void show(const std::vector<MenuItem>& items,
                    std::function<void(MenuChannel)> activated) = 0;
  /// Test hook: activates the shown item reached through the labels of `path` (menus, then
  /// the item) as a click on it would, predefined items included.
  virtual Result<Done> activate(std::span<const std::string> path) = 0;
};

}  // namespace dreva::shell
