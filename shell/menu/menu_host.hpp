#pragma once
// Where a menu is shown: the window's menu bar on this platform.

#include <functional>
#include <vector>

#include "shell/menu/menu_tree.hpp"

namespace dreva::shell {

/// Shows one menu at a time and reports activated action items.
class MenuHost {
 public:
  virtual ~MenuHost() = default;
  /// Replaces the shown menu with `items`; `activated` hears the channel of every action item
  /// the user activates, until the next `show`.
  virtual void show(const std::vector<MenuItem>& items,
                    std::function<void(MenuChannel)> activated) = 0;
};

}  // namespace dreva::shell
