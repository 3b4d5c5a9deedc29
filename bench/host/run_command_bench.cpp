// Figures of the child-process runner: large outputs read, converted and serialised, the
// time-out's lateness, and how soon a flood meets the output cap. Prints figures; never fails.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/utf8_text.hpp"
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

// Reading aside: the text conversion and the answer's serialisation of `bytes` bytes of lines.
void conversion_figure(std::size_t bytes) {
  const std::string line = "a line of an upload tool, déjà vu\n";
  std::vector<std::uint8_t> data;
  data.reserve(bytes);
  while (data.size() < bytes) data.insert(data.end(), line.begin(), line.end());
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    std::vector<std::uint8_t> copy = data;
    const auto start = Clock::now();
    dreva::startup::CommandOutput output{dreva::shell::valid_utf8(copy), "", 0};
    const std::string json = dreva::startup::serialize_command_output(output);
    times.push_back(ms_since(start));
  }
  std::printf("  converting and serialising %3zu MiB (no child)   %8.1f ms  (median of 5)\n",
              bytes >> 20, median(times));
}

}  // namespace

int main() {
  // A file read by cat: the quickest writer, so the figure is mostly the runner's own.
  const std::string file = "/tmp/dreva-bench-" + std::to_string(getpid()) + ".txt";
  {
    std::FILE* out = std::fopen(file.c_str(), "w");
    for (int i = 0; i < (10 << 20) / 32; ++i) std::fputs("a line of an upload tool, 32 b.\n", out);
    std::fclose(out);
  }
  std::printf("run_command\n");
  figure("10 MiB of lines on stdout (cat of a file)", "exec cat " + file, 60000, 7);
  figure("10 MiB of UTF-8 text on stdout", "yes 'déjà vu — ünïcode ✓' | head -c 10485760", 60000, 7);
  figure("10 MiB on each of stdout and stderr",
         "cat " + file + " & cat " + file + " >&2; wait", 60000, 5);
  conversion_figure(std::size_t{10} << 20);
  conversion_figure(std::size_t{100} << 20);
  figure("a flood meets the 16 MiB cap", "exec yes", 60000, 5);
  figure("time-out of 1000 ms, silent child", "exec sleep 30", 0, 3);
  figure("time-out of 1000 ms, child printing lines", "while :; do echo line; done", 0, 3);
  figure("time-out of 1000 ms, child flooding stderr",
         "while :; do head -c 65536 /dev/zero >&2; sleep 0.01; done", 0, 3);
  figure("a child that ends at once", "exit 0", 60000, 9);
  std::remove(file.c_str());
  return 0;
}
