// Figures of the child-process runner: large outputs read, converted and serialised, the
// time-out's lateness, and how soon a flood meets the output cap. Prints figures; never fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "src/lib/run_command.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using dreva::startup::run_command_worker;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One run of `sh -c SCRIPT` through the worker and the answer's serialisation.
double run_ms(const std::string& script, std::uint64_t timeout_ms, std::string* outcome) {
  const auto start = Clock::now();
  auto output = run_command_worker({"sh", {"-c", script}, "", timeout_ms});
  if (output) {
    const std::string json = dreva::startup::serialize_command_output(*output);
    *outcome = std::to_string(json.size()) + " bytes of JSON";
  } else {
    *outcome = output.error();
  }
  return ms_since(start);
}

void figure(const char* what, const std::string& script, std::uint64_t timeout_ms, int runs) {
  std::vector<double> times;
  std::string outcome;
  for (int i = 0; i < runs; ++i) times.push_back(run_ms(script, timeout_ms, &outcome));
  std::printf("  %-46s %8.1f ms  (median of %d; %s)\n", what, median(times), runs, outcome.c_str());
}

}  // namespace

int main() {
  std::printf("run_command\n");
  figure("10 MiB of ASCII lines on stdout", "yes 'a line of an upload tool' | head -c 10485760", 60000, 7);
  figure("10 MiB of UTF-8 text on stdout", "yes 'déjà vu — ünïcode ✓' | head -c 10485760", 60000, 7);
  figure("10 MiB on each of stdout and stderr",
         "yes out | head -c 10485760 & yes err | head -c 10485760 >&2; wait", 60000, 5);
  figure("a flood meets the 16 MiB cap", "exec yes", 60000, 5);
  figure("time-out of 1000 ms, silent child", "exec sleep 30", 0, 3);
  figure("time-out of 1000 ms, child printing lines", "while :; do echo line; done", 0, 3);
  figure("time-out of 1000 ms, child flooding stderr",
         "while :; do head -c 65536 /dev/zero >&2; sleep 0.01; done", 0, 3);
  figure("a child that ends at once", "exit 0", 60000, 9);
  return 0;
}
