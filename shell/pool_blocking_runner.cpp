/*
 * Submits the work to the pool and posts its result, value or error alike, to the main loop, where
 * the answer is called.
 */
#include "shell/pool_blocking_runner.hpp"

#include "shell/main_loop.hpp"

namespace dreva::shell {

void PoolBlockingRunner::run(std::function<Result<CommandAnswer>()> work,
                             std::function<void(Result<CommandAnswer>)> answer) {
  pool_.submit([work = std::move(work), answer = std::move(answer)] {
    Result<CommandAnswer> result = work();
    post_to_main([answer, result = std::move(result)] { answer(result); });
  });
}

}  // namespace dreva::shell
