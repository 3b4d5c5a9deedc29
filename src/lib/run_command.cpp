#include "src/lib/run_command.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "shell/invalid_args.hpp"

extern char** environ;

namespace dreva::startup {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::string_view kCommandName = "run_command";
constexpr std::uint64_t kMinimumTimeoutMs = 1000;

// ---- argument decoding -------------------------------------------------------------------

shell::Error invalid_arg(std::string_view key, std::string_view reason) {
  return shell::invalid_args(kCommandName, key, reason);
}

std::string type_reason(std::string_view want, const nlohmann::json& value) {
  return "invalid type: " + std::string(value.type_name()) + ", expected " + std::string(want);
}

// ---- the child's end of things ----------------------------------------------------------

std::string os_error(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

shell::Error spawn_failed(const std::string& command, std::string_view reason) {
  return shell::Error{"failed to spawn `" + command + "`: " + std::string(reason)};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The text is valid UTF-8 (it came from JSON); true when every character is White_Space.
bool only_white_space(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (!is_white_space(c)) return false;
    i += length;
  }
  return true;
}

bool executable_file(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string host_working_folder() {
  std::string buffer(4096, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.c_str();
}

struct FdCloser {
  int fd = -1;
  FdCloser() = default;
  explicit FdCloser(int f) : fd(f) {}
  FdCloser(FdCloser&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  FdCloser& operator=(FdCloser&& other) noexcept {
    reset(std::exchange(other.fd, -1));
    return *this;
  }
  ~FdCloser() { reset(); }
  void reset(int f = -1) {
    if (fd >= 0) close(fd);
    fd = f;
  }
  int release() { return std::exchange(fd, -1); }
};

// What one reader has drained so far; shared with the worker, which may stop waiting.
struct ReaderState {
  std::mutex mutex;
  std::condition_variable finished_cv;
  bool finished = false;
  std::vector<std::uint8_t> bytes;
};

// Reads `pipe_fd` to its end, or until `stop_fd` becomes readable; owns and closes the pipe.
void pipe_reader_thread_body(int pipe_fd, int stop_fd, std::shared_ptr<ReaderState> state) {
  FdCloser pipe(pipe_fd);
  std::uint8_t buffer[65536];
  for (;;) {
    pollfd fds[2] = {{pipe.fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) break;
    const ssize_t n = read(pipe.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of the pipe, or a read error: keep what came so far
    std::lock_guard lock(state->mutex);
    state->bytes.insert(state->bytes.end(), buffer, buffer + n);
  }
  std::lock_guard lock(state->mutex);
  state->finished = true;
  state->finished_cv.notify_all();
}

// The two readers of one child and the signal that stops them.
class Readers {
 public:
  Readers() : stop_(eventfd(0, EFD_CLOEXEC)) {}
  ~Readers() { stop(); }

  bool ready() const { return stop_.fd >= 0; }

  // Starts a reader on `pipe`; the reader owns it from here.
  shell::Result<shell::Done> start(FdCloser& pipe) {
    auto state = std::make_shared<ReaderState>();
    try {
      std::thread(pipe_reader_thread_body, pipe.fd, stop_.fd, state).detach();
    } catch (const std::system_error& error) {
      return shell::Error{"run_command join failed: failed to spawn thread: " +
                          std::string(error.what())};
    }
    pipe.release();
    states_.push_back(std::move(state));
    return shell::done;
  }

  // Waits for every reader to reach its pipe's end, at most until `deadline`; answers what
  // each read so far.
  std::vector<std::vector<std::uint8_t>> collect(Clock::time_point deadline) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& state : states_) {
      std::unique_lock lock(state->mutex);
      state->finished_cv.wait_until(lock, deadline, [&] { return state->finished; });
      out.push_back(state->bytes);
    }
    return out;
  }

  // Tells the readers to stop; each still closes its own pipe. The stop descriptor stays open
  // until the last reader has finished with it.
  void stop() {
    if (stop_.fd < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(stop_.fd, &one, sizeof one);
    for (const auto& state : states_) {
      std::unique_lock lock(state->mutex);
      state->finished_cv.wait(lock, [&] { return state->finished; });
    }
    stop_.reset();
  }

 private:
  FdCloser stop_;
  std::vector<std::shared_ptr<ReaderState>> states_;
};

struct SpawnFileActions {
  posix_spawn_file_actions_t actions;
  SpawnFileActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions); }
};

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

shell::Result<RunCommandArgs> decode_run_command_args(const nlohmann::json& args) {
  auto missing = [](std::string_view key) {
    return invalid_arg(key, "command run_command missing required key " + std::string(key));
  };
  RunCommandArgs out;
  if (!args.is_object()) return invalid_arg("command", type_reason("a map", args));

  const auto command = args.find("command");
  if (command == args.end()) return missing("command");
  if (!command->is_string()) return invalid_arg("command", type_reason("a string", *command));
  out.command = command->get<std::string>();

  const auto list = args.find("args");
  if (list == args.end()) return missing("args");
  if (!list->is_array()) return invalid_arg("args", type_reason("a sequence", *list));
  for (const auto& element : *list) {
    if (!element.is_string()) return invalid_arg("args", type_reason("a string", element));
    out.args.push_back(element.get<std::string>());
  }

  const auto cwd = args.find("cwd");
  if (cwd == args.end()) return missing("cwd");
  if (!cwd->is_string()) return invalid_arg("cwd", type_reason("a string", *cwd));
  out.cwd = cwd->get<std::string>();

  const auto timeout = args.find("timeoutMs");
  if (timeout == args.end()) return missing("timeoutMs");
  // A fraction or an exponent makes the reader's number a float: refused like a string.
  if (timeout->is_number_unsigned())
    out.timeout_ms = timeout->get<std::uint64_t>();
  else if (timeout->is_number_integer())
    return invalid_arg("timeoutMs", "invalid value: integer `" +
                                        std::to_string(timeout->get<std::int64_t>()) +
                                        "`, expected u64");
  else
    return invalid_arg("timeoutMs", type_reason("u64", *timeout));
  return out;
}

std::optional<std::string> resolve_program(const std::string& command, const char* path_variable) {
  if (command.find('/') != std::string::npos) {
    // The child changes into its working folder before exec, so a relative name is made
    // absolute against the host's folder first.
    if (command.front() == '/') return command;
    return host_working_folder() + "/" + command;
  }
  std::string_view path = path_variable ? path_variable : "";
  while (!path.empty() || path_variable) {
    const std::size_t colon = path.find(':');
    const std::string_view entry = path.substr(0, colon);
    // An empty entry or "." would mean the current folder, which a bare name must not reach.
    if (!entry.empty() && entry != ".") {
      std::string candidate(entry);
      if (candidate.front() != '/') candidate = host_working_folder() + "/" + candidate;
      candidate += "/" + command;
      if (executable_file(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    path.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

shell::Result<CommandOutput> run_command_worker(RunCommandArgs request,
                                                const RunnerOptions& options) {
  const std::string& command = request.command;
  if (only_white_space(command)) return shell::Error{"command is empty"};

  // A C string would silently end at the NUL and run something else than was asked.
  bool nul = holds_nul(command) || holds_nul(request.cwd);
  for (const std::string& arg : request.args) nul = nul || holds_nul(arg);
  if (nul) return spawn_failed(command, "a NUL byte in the command, an argument or the folder");

  const std::optional<std::string> program = resolve_program(command, std::getenv("PATH"));
  if (!program) return spawn_failed(command, "program not found");

  // Close-on-exec from the start: a child spawned concurrently by another request must not
  // inherit these ends and keep this child's pipes open.
  int out_pair[2];
  int err_pair[2];
  if (pipe2(out_pair, O_CLOEXEC) != 0) return spawn_failed(command, os_error(errno));
  FdCloser out_read(out_pair[0]), out_write(out_pair[1]);
  if (pipe2(err_pair, O_CLOEXEC) != 0) return spawn_failed(command, os_error(errno));
  FdCloser err_read(err_pair[0]), err_write(err_pair[1]);

  SpawnFileActions actions;
  posix_spawn_file_actions_adddup2(&actions.actions, out_write.fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions.actions, err_write.fd, STDERR_FILENO);
  const std::string cwd = request.cwd.empty() ? "." : request.cwd;
  posix_spawn_file_actions_addchdir_np(&actions.actions, cwd.c_str());

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(command.c_str()));
  for (std::string& arg : request.args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  if (int error = posix_spawn(&pid, program->c_str(), &actions.actions, nullptr, argv.data(), environ);
      error != 0)
    return spawn_failed(command, os_error(error));
  out_write.reset();
  err_write.reset();

  Readers readers;
  if (!readers.ready()) return shell::Error{"run_command join failed: " + os_error(errno)};
  if (auto started = readers.start(out_read); !started) return shell::Error{started.error()};
  if (auto started = readers.start(err_read); !started) return shell::Error{started.error()};

  const std::uint64_t limit_ms = std::max(request.timeout_ms, kMinimumTimeoutMs);
  // A limit beyond what the clock can add saturates to "never".
  constexpr auto kMaxMs = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::duration::max()).count() / 2);
  const std::optional<std::chrono::milliseconds> limit =
      limit_ms > kMaxMs ? std::nullopt
                        : std::optional(std::chrono::milliseconds(static_cast<std::int64_t>(limit_ms)));
  const Clock::time_point start = Clock::now();

  for (;;) {
    int status = 0;
    const pid_t waited = waitpid(pid, &status, WNOHANG);
    if (waited < 0) {
      if (errno == EINTR) continue;
      return shell::Error{"wait failed: " + os_error(errno)};
    }
    if (waited == pid) {
      auto bytes = readers.collect(Clock::now() + options.reader_grace);
      CommandOutput output;
      output.stdout_text = lossy_text_from_bytes(std::move(bytes[0]));
      output.stderr_text = lossy_text_from_bytes(std::move(bytes[1]));
      if (WIFEXITED(status)) output.code = WEXITSTATUS(status);
      return output;
    }
    if (limit && Clock::now() - start > *limit) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return shell::Error{"command timed out after " + std::to_string(limit_ms) + "ms"};
    }
    std::this_thread::sleep_for(options.poll_interval);
  }
}

std::string lossy_text_from_bytes(std::vector<std::uint8_t> bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // The longest valid prefix is one maximal subpart: one replacement for all of it.
    std::size_t valid = 1;
    while (valid < length && i + valid < n) {
      const std::uint8_t b = bytes[i + valid];
      const bool ok = valid == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
      if (!ok) break;
      ++valid;
    }
    if (valid == length)
      out.append(reinterpret_cast<const char*>(&bytes[i]), length);
    else
      out += kReplacement;
    i += valid;
  }
  return out;
}

std::string serialize_command_output(const CommandOutput& output) {
  std::string out;
  out.reserve(128);
  out += "{\"stdout\":";
  out += nlohmann::json(output.stdout_text).dump();
  out += ",\"stderr\":";
  out += nlohmann::json(output.stderr_text).dump();
  out += ",\"code\":";
  out += output.code ? std::to_string(*output.code) : "null";
  out += "}";
  return out;
}

}  // namespace dreva::startup
