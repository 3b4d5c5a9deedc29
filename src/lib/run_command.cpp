#include "src/lib/run_command.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

#include "shell/invalid_args.hpp"
#include "shell/utf8_text.hpp"

extern char** environ;

namespace dreva::startup {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::string_view kCommandName = "run_command";
// A shorter time-out would stop most tools before they have started.
constexpr std::uint64_t kMinimumTimeoutMs = 1000;
// 1 MiB pipes (the default is 64 KiB) let a chatty tool write on while the host reads.
constexpr int kPipeSize = 1 << 20;
// One read takes a full pipe.
constexpr std::size_t kReadChunk = 1 << 20;
// Without a descriptor for the child's end, how often the watch looks.
constexpr std::chrono::milliseconds kFallbackTick{10};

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

// One output pipe of the child and what came through it.
struct Stream {
  FdCloser pipe;
  std::vector<std::uint8_t> bytes;
  std::string_view name;
};

enum class Drained { Open, Ended, TooLarge };

// One read of what `stream` holds right now, without waiting (one read, so that a child that
// never stops writing cannot keep the watch from its clock); past `limit` bytes the stream is
// refused, and what came so far stays, capped at the limit.
Drained drain(Stream& stream, std::size_t limit, std::span<std::uint8_t> buffer) {
  ssize_t n = 0;
  do n = read(stream.pipe.fd, buffer.data(), buffer.size());
  while (n < 0 && errno == EINTR);
  if (n < 0 && errno == EAGAIN) return Drained::Open;
  if (n <= 0) {  // the end of the pipe, or a read error: keep what came so far
    stream.pipe.reset();
    return Drained::Ended;
  }
  const std::size_t room = limit - stream.bytes.size();
  stream.bytes.insert(stream.bytes.end(), buffer.data(),
                      buffer.data() + std::min(room, static_cast<std::size_t>(n)));
  return static_cast<std::size_t>(n) > room ? Drained::TooLarge : Drained::Open;
}

// A descriptor that becomes readable when the child ends; -1 where the system has none, and
// the watch falls back to looking every few milliseconds.
int child_end_fd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Ends the child at once and reaps it, so no zombie is left behind.
void end_child(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// The whole run's poll: both pipes and the child's end, never longer than `until`.
void wait_for_events(Stream (&streams)[2], int end_fd, std::optional<Clock::time_point> until) {
  pollfd fds[3];
  nfds_t count = 0;
  for (Stream& stream : streams)
    if (stream.pipe.fd >= 0) fds[count++] = {stream.pipe.fd, POLLIN, 0};
  if (end_fd >= 0) fds[count++] = {end_fd, POLLIN, 0};
  int timeout = end_fd >= 0 ? -1 : static_cast<int>(kFallbackTick.count());
  if (until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
    const auto capped = std::clamp<std::int64_t>(left, 0, std::numeric_limits<int>::max());
    timeout = timeout < 0 ? static_cast<int>(capped) : std::min(timeout, static_cast<int>(capped));
  }
  poll(fds, count, timeout);
}

struct SpawnFileActions {
  posix_spawn_file_actions_t actions;
  SpawnFileActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
  posix_spawnattr_t attributes;
  SpawnAttributes() { posix_spawnattr_init(&attributes); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

// JSON string syntax as the JSON library writes it (UTF-8 kept, control characters escaped),
// with the runs that need no escape copied whole: outputs run to megabytes.
void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(text, run, text.size() - run);
  out.push_back('"');
}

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
  // A reader may hold a non-negative integer as signed: it is a u64 all the same.
  if (timeout->is_number_unsigned() || (timeout->is_number_integer() && timeout->get<std::int64_t>() >= 0))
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

  // The host ignores SIGPIPE and may block signals on this thread; a child inheriting that
  // would see "Broken pipe" errors where a shell pipeline expects to end quietly.
  SpawnAttributes attributes;
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes.attributes, &all);
  posix_spawnattr_setsigmask(&attributes.attributes, &none);
  posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(command.c_str()));
  for (std::string& arg : request.args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  if (int error = posix_spawn(&pid, program->c_str(), &actions.actions, &attributes.attributes,
                              argv.data(), environ);
      error != 0)
    return spawn_failed(command, os_error(error));
  out_write.reset();
  err_write.reset();

  Stream streams[2] = {{std::move(out_read), {}, "stdout"}, {std::move(err_read), {}, "stderr"}};
  for (Stream& stream : streams) {
    fcntl(stream.pipe.fd, F_SETFL, fcntl(stream.pipe.fd, F_GETFL) | O_NONBLOCK);
    // Fewer, larger reads for a child that writes a lot; the system may refuse the size.
    fcntl(stream.pipe.fd, F_SETPIPE_SZ, kPipeSize);
  }
  const FdCloser end_fd(child_end_fd(pid));
  std::vector<std::uint8_t> buffer(kReadChunk);

  const std::uint64_t limit_ms = std::max(request.timeout_ms, kMinimumTimeoutMs);
  // A limit beyond what the clock can add saturates to "never".
  constexpr auto kMaxMs = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::duration::max()).count() / 2);
  const Clock::time_point start = Clock::now();
  const std::optional<Clock::time_point> deadline =
      limit_ms > kMaxMs ? std::nullopt
                        : std::optional(start + std::chrono::milliseconds(static_cast<std::int64_t>(limit_ms)));

  auto too_large = [&](const Stream& stream) {
    return shell::Error{"command output too large: more than " +
                        std::to_string(options.stream_limit / (1024 * 1024)) + " MiB on " +
                        std::string(stream.name)};
  };
  auto read_ready = [&]() -> const Stream* {
    for (Stream& stream : streams)
      if (stream.pipe.fd >= 0 && drain(stream, options.stream_limit, buffer) == Drained::TooLarge)
        return &stream;
    return nullptr;
  };

  // The watch: both pipes are drained as output arrives, and the end of the child or the
  // time-out wakes the loop at once, however busy the pipes are.
  int status = 0;
  for (;;) {
    // Asked first, timed second: a child found ended is answered even past the limit.
    const pid_t waited = waitpid(pid, &status, WNOHANG);
    if (waited < 0 && errno == EINTR) continue;
    if (waited < 0) return shell::Error{"wait failed: " + os_error(errno)};
    if (waited == pid) break;
    if (deadline && Clock::now() > *deadline) {
      end_child(pid);
      return shell::Error{"command timed out after " + std::to_string(limit_ms) + "ms"};
    }
    if (const Stream* full = read_ready()) {
      end_child(pid);
      return too_large(*full);
    }
    wait_for_events(streams, end_fd.fd, deadline);
  }

  // The child has ended; what it left in the pipes is read to their end. A process it started
  // may still hold them open, so the wait for that is bounded.
  const Clock::time_point grace = Clock::now() + options.reader_grace;
  for (;;) {
    if (const Stream* full = read_ready()) return too_large(*full);
    if ((streams[0].pipe.fd < 0 && streams[1].pipe.fd < 0) || Clock::now() >= grace) break;
    wait_for_events(streams, -1, grace);
  }
  CommandOutput output;
  output.stdout_text = shell::valid_utf8(streams[0].bytes);
  output.stderr_text = shell::valid_utf8(streams[1].bytes);
  if (WIFEXITED(status)) output.code = WEXITSTATUS(status);
  return output;
}

std::string serialize_command_output(const CommandOutput& output) {
  std::string out;
  // Room for the texts as they are: most tool output needs few escapes, so one allocation.
  out.reserve(128 + output.stdout_text.size() + output.stderr_text.size());
  out += "{\"stdout\":";
  append_json_string(out, output.stdout_text);
  out += ",\"stderr\":";
  append_json_string(out, output.stderr_text);
  out += ",\"code\":";
  out += output.code ? std::to_string(*output.code) : "null";
  out += "}";
  return out;
}

}  // namespace dreva::startup
