// The child-process runner: answers, failure texts, pipes, time-out and program search.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "shell/utf8_text.hpp"
#include "src/lib/run_command.hpp"

namespace dreva::startup {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Fills in the request fields a case does not care about: a 10 s limit, an empty folder and
// default options. It calls the worker directly on the test's thread, so it returns only once
// there is an answer or a failure.
shell::Result<CommandOutput> run(std::string command, std::vector<std::string> args,
                                 std::uint64_t timeout_ms = 10000, std::string cwd = "",
                                 RunnerOptions options = {}) {
  return run_command_worker({std::move(command), std::move(args), std::move(cwd), timeout_ms}, options);
}

// Measured on the steady clock, so a change of the system time during a test cannot upset the
// bounds.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(RunCommand, AnswersOutputAndExitCodes) {
  struct Case {
    std::vector<std::string> script;
    std::string out, err;
    std::optional<int> code;
  };
  // The shell that kills itself has no exit code, so the answer is an empty optional rather than a
  // number such as 137. In the last case \377 can never occur in UTF-8 and \342\202 is the start
  // of a three-byte character cut off at the end; each becomes one U+FFFD. The expected literal is
  // split before "b" because b would otherwise be read as another hex digit.
  const Case cases[] = {
      {{"-c", "printf 'done\\r\\n'"}, "done\r\n", "", 0},
      {{"-c", "echo oops >&2; exit 1"}, "", "oops\n", 1},
      {{"-c", "exit 255"}, "", "", 255},
      {{"-c", "kill -9 $$"}, "", "", std::nullopt},
      {{"-c", "printf 'a\\377b\\342\\202'"}, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD", "", 0},
  };
  for (const Case& c : cases) {
    auto output = run("sh", c.script);
    // A failed result holds no output to look into, so the test has to stop here before the arrow
    // operator is used.
    ASSERT_TRUE(output.ok()) << c.script[1] << ": " << output.error();
    EXPECT_EQ(output->stdout_text, c.out) << c.script[1];
    EXPECT_EQ(output->stderr_text, c.err) << c.script[1];
    EXPECT_EQ(output->code, c.code) << c.script[1];
  }
}

TEST(RunCommand, PassesBlanksQuotesAndEmptyArgumentsUnchanged) {
  // After -c and the script, the next argument becomes $0, so "$@" holds the five texts after it.
  // The empty text must still arrive as an argument and prints as []. $HOME has to come out
  // literally, which shows that no further shell expands the arguments.
  const std::vector<std::string> args{"-c", "for a in \"$@\"; do printf '[%s]' \"$a\"; done", "sh",
                                      "two words", "say \"hi\"", "", "it's", "$HOME"};
  auto output = run("sh", args);
  ASSERT_TRUE(output.ok()) << output.error();
  EXPECT_EQ(output->stdout_text, "[two words][say \"hi\"][][it's][$HOME]");
}

TEST(RunCommand, DrainsMoreThanAPipeBufferOnBothPipes) {
  // Both amounts are well above the usual 64 KiB pipe buffer on Linux. The script finishes stdout
  // before it starts on stderr, so a runner that read stderr to its end first would leave the
  // child blocked on a full stdout pipe, and neither side could go on.
  auto output = run("sh", {"-c", "head -c 300000 /dev/zero | tr '\\0' a; head -c 200000 /dev/zero | tr '\\0' b >&2"});
  ASSERT_TRUE(output.ok()) << output.error();
  EXPECT_EQ(output->stdout_text, std::string(300000, 'a'));
  EXPECT_EQ(output->stderr_text, std::string(200000, 'b'));
}

TEST(RunCommand, EndsAChildWhoseOutputPassesTheCap) {
  struct Case {
    std::string script;
    std::optional<std::string> error;  // nothing: answered, with the whole output
  };
  // The limit is inclusive: 16 * 1024 * 1024 = 16777216 bytes are answered in full and one byte
  // more is an error. In the last case both pipes flood at once and either may pass the limit
  // first, so the expected text stops before the name of the stream.
  const Case cases[] = {
      {"head -c 16777216 /dev/zero", std::nullopt},
      {"head -c 16777217 /dev/zero", "command output too large: more than 16 MiB on stdout"},
      // Floods that would never end by themselves; the long time-out is never reached.
      {"exec yes", "command output too large: more than 16 MiB on stdout"},
      {"exec yes >&2", "command output too large: more than 16 MiB on stderr"},
      {"yes 'a longer line than yes writes by default' & exec yes >&2", "command output too large"},
  };
  for (const Case& c : cases) {
    auto output = run("sh", {"-c", c.script}, 60000);
    if (!c.error) {
      ASSERT_TRUE(output.ok()) << c.script << ": " << output.error();
      // The size is compared instead of the content, which keeps a failure from printing 16 MiB.
      // 16 << 20 is 16777216, and zero bytes are valid UTF-8, so decoding does not change the
      // length.
      EXPECT_EQ(output->stdout_text.size(), std::size_t{16} << 20) << c.script;
      continue;
    }
    ASSERT_FALSE(output.ok()) << c.script;
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the message begins with the expected text.
    EXPECT_EQ(output.error().rfind(*c.error, 0), 0u) << c.script << ": " << output.error();
  }
}

TEST(RunCommand, TheChildStartsWithDefaultSignalsAndNoneBlocked) {
  // What a desktop host typically has: SIGPIPE ignored, a signal blocked on the calling thread.
  struct sigaction ignore {}, old_pipe {};
  // An ignored signal stays ignored across exec and the signal mask is inherited too, so the
  // runner has to reset both for the child. The disposition belongs to the whole process, the mask
  // only to this thread, which is also the thread that calls run.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old_pipe);
  sigset_t blocked, old_mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &blocked, &old_mask);

  // With SIGPIPE ignored, yes would see EPIPE and complain once head has gone.
  auto piped = run("sh", {"-c", "yes | head -n 2"});
  ASSERT_TRUE(piped.ok()) << piped.error();
  // Once head has its two lines and leaves, the default SIGPIPE ends yes without a word, so stderr
  // stays empty.
  EXPECT_EQ(piped->stdout_text, "y\ny\n");
  EXPECT_EQ(piped->stderr_text, "");

  // grep opens /proc/self, which is its own entry, so the masks it prints are those the runner
  // gave to the child.
  auto status = run("grep", {"-E", "^Sig(Blk|Ign)", "/proc/self/status"});
  ASSERT_TRUE(status.ok()) << status.error();
  // Both start with all bits set, so a value that was not parsed could not pass for an empty mask.
  unsigned long long child_blocked = ~0ull, ignored = ~0ull;
  // A blank in the format matches any run of white space, which covers the tab after each label
  // and the line break between the two lines.
  ASSERT_EQ(std::sscanf(status->stdout_text.c_str(), "SigBlk: %llx SigIgn: %llx", &child_blocked, &ignored), 2)
      << status->stdout_text;
  EXPECT_EQ(child_blocked, 0u) << status->stdout_text;
  // The C library keeps its own two real-time signals ignored; no standard signal may be.
  EXPECT_EQ(ignored & 0x7FFFFFFFull, 0u) << status->stdout_text;
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGPIPE, &old_pipe, nullptr);
}

TEST(RunCommand, RunsInTheWorkingFolderOrTheHostsOwn) {
  // Read from the test process itself, since an empty folder in the request means the one the host
  // is in.
  const auto here = std::filesystem::current_path().string();
  auto own = run("pwd", {}, 10000, "");
  ASSERT_TRUE(own.ok());
  EXPECT_EQ(own->stdout_text, here + "\n");
  auto tmp = run("pwd", {}, 10000, "/tmp");
  ASSERT_TRUE(tmp.ok());
  EXPECT_EQ(tmp->stdout_text, "/tmp\n");
}

TEST(RunCommand, FailureTexts) {
  struct Case {
    std::string command;
    std::vector<std::string> args;
    std::string cwd;
    std::string message;
  };
  // The blank check also knows Unicode white space: E3 80 80 is U+3000. It does not trim, though:
  // " sh" is looked up with its leading blank and not found. The texts with a NUL are built with
  // an explicit length, for instance 6 for "sh\0 -c", because a plain literal would end at the NUL
  // and the case would test an ordinary name.
  const Case cases[] = {
      {"   ", {}, "", "command is empty"},
      {"\t\xE3\x80\x80", {}, "", "command is empty"},
      {" sh", {}, "", "failed to spawn ` sh`: program not found"},
      {"no-such-program-dreva", {}, "", "failed to spawn `no-such-program-dreva`: program not found"},
      {"sh", {}, "/no/such/folder", "failed to spawn `sh`: No such file or directory (os error 2)"},
      // A NUL would silently cut the text and run something else.
      {std::string("sh\0 -c", 6), {}, "", "failed to spawn `sh"},
      {"sh", {std::string("-c\0rm", 5)}, "", "failed to spawn `sh`: a NUL byte"},
      {"sh", {}, std::string("/tmp\0x", 6), "failed to spawn `sh`: a NUL byte"},
  };
  for (const Case& c : cases) {
    auto output = run(c.command, c.args, 10000, c.cwd);
    ASSERT_FALSE(output.ok()) << c.command;
    // Only the beginning is compared, which lets a case leave out the rest of a message, such as
    // what follows the command's name when that name holds a NUL.
    EXPECT_EQ(output.error().rfind(c.message, 0), 0u) << output.error();
  }
}

TEST(RunCommand, TimesOutWithTheFlooredLimit) {
  const auto start = Clock::now();
  // Limits below one second are raised to 1000 ms, and the message names the limit that was
  // applied: 0 becomes 1000, while the 1001 further down is already above the floor and stays as
  // it is.
  auto output = run("sleep", {"30"}, 0);
  ASSERT_FALSE(output.ok());
  EXPECT_EQ(output.error(), "command timed out after 1000ms");
  // Generous bounds: the limit was observed, and the child was not waited for to its end.
  EXPECT_GE(seconds_since(start), 1.0);
  EXPECT_LT(seconds_since(start), 10.0);
  auto longer = run("sleep", {"30"}, 1001);
  ASSERT_FALSE(longer.ok());
  EXPECT_EQ(longer.error(), "command timed out after 1001ms");
}

TEST(RunCommand, AHugeTimeOutSaturatesInsteadOfOverflowing) {
  // Cast to a signed 64-bit count this value would be -1, a deadline already in the past, and
  // adding it to the current time would overflow. Capped instead, it leaves the child time to end
  // normally with code 0.
  auto output = run("true", {}, UINT64_MAX);
  ASSERT_TRUE(output.ok()) << output.error();
  EXPECT_EQ(output->code, 0);
}

TEST(RunCommand, AGrandchildHoldingThePipeDoesNotHoldTheAnswer) {
  RunnerOptions options;
  // Bounds how long the readers may go on once the child itself has ended; kept short so that the
  // test is quick.
  options.reader_grace = std::chrono::milliseconds(300);
  const auto start = Clock::now();
  // The shell exits with 3 at once, but the sleep in the background has inherited its stdout, so
  // the pipe reaches no end for 20 s. The answer has to come from the shell's exit plus the grace,
  // with the text read so far, well inside the 10 s checked below.
  auto output = run("sh", {"-c", "echo started; sleep 20 & exit 3"}, 60000, "", options);
  ASSERT_TRUE(output.ok()) << output.error();
  EXPECT_EQ(output->stdout_text, "started\n");
  EXPECT_EQ(output->code, 3);
  EXPECT_LT(seconds_since(start), 10.0);
}

TEST(RunCommand, AConcurrentChildDoesNotInheritAnotherChildsPipes) {
  // Without close-on-exec the long child would keep the short child's pipe open, and the short
  // request would wait for the long child's end (or the reader grace).
  RunnerOptions options;
  // Longer than the bound checked at the end, so a wait that was cut short only by the grace would
  // still fail the test.
  options.reader_grace = std::chrono::seconds(30);
  // The async policy starts the sleep on its own thread at once; a deferred call would run only at
  // get().
  auto slow = std::async(std::launch::async, [] { return run("sleep", {"5"}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The sleep has about 4.9 s left at this point. The bound of 4 s lies below that and below the
  // 30 s grace, so waiting for either one would show.
  const auto start = Clock::now();
  std::vector<std::future<shell::Result<CommandOutput>>> quick;
  for (int i = 0; i < 4; ++i)
    quick.push_back(std::async(std::launch::async, [options] { return run("echo", {"hi"}, 10000, "", options); }));
  for (auto& q : quick) {
    auto output = q.get();
    ASSERT_TRUE(output.ok());
    EXPECT_EQ(output->stdout_text, "hi\n");
  }
  EXPECT_LT(seconds_since(start), 4.0);
  // Fetched after the time was taken, because this call waits for the sleep to end.
  EXPECT_TRUE(slow.get().ok());
}

TEST(RunCommand, DecodesItsArgumentsInOrderWithThePartsTexts) {
  struct Case {
    json args;
    std::string message;
  };
  // The empty object lacks every key and the error names `command`, so that one is checked first.
  // The type cases give only the start of the message. A time-out must be a whole number of zero
  // or more: -1, 1.5 and the text "1" are all refused, and a null folder does not count as an
  // empty one.
  const Case cases[] = {
      {json::object(), "invalid args `command` for command `run_command`: command run_command missing required key command"},
      {{{"command", "x"}, {"cwd", ""}, {"timeoutMs", 1}},
       "invalid args `args` for command `run_command`: command run_command missing required key args"},
      {{{"command", "x"}, {"args", json::array()}, {"cwd", ""}},
       "invalid args `timeoutMs` for command `run_command`: command run_command missing required key timeoutMs"},
      {{{"command", 1}, {"args", json::array()}, {"cwd", ""}, {"timeoutMs", 1}}, "invalid args `command`"},
      {{{"command", "x"}, {"args", {1}}, {"cwd", ""}, {"timeoutMs", 1}}, "invalid args `args`"},
      {{{"command", "x"}, {"args", json::array()}, {"cwd", nullptr}, {"timeoutMs", 1}}, "invalid args `cwd`"},
      {{{"command", "x"}, {"args", json::array()}, {"cwd", ""}, {"timeoutMs", -1}}, "invalid args `timeoutMs`"},
      {{{"command", "x"}, {"args", json::array()}, {"cwd", ""}, {"timeoutMs", 1.5}}, "invalid args `timeoutMs`"},
      {{{"command", "x"}, {"args", json::array()}, {"cwd", ""}, {"timeoutMs", "1"}}, "invalid args `timeoutMs`"},
  };
  for (const Case& c : cases) {
    auto decoded = decode_run_command_args(c.args);
    ASSERT_FALSE(decoded.ok()) << c.args.dump();
    EXPECT_EQ(decoded.error().rfind(c.message, 0), 0u) << decoded.error();
  }
  // The number is 2^64 - 1, the largest that fits, and must arrive without rounding. The extra key
  // x is ignored.
  auto ok = decode_run_command_args(json::parse(
      R"({"command":"picgo","args":["upload","a b.png"],"cwd":"/d","timeoutMs":18446744073709551615,"x":1})"));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->timeout_ms, UINT64_MAX);
  EXPECT_EQ(ok->args, (std::vector<std::string>{"upload", "a b.png"}));
  // A non-negative integer the reader keeps as signed is a u64 all the same.
  auto small = decode_run_command_args({{"command", "x"}, {"args", json::array()}, {"cwd", ""}, {"timeoutMs", 5}});
  ASSERT_TRUE(small.ok()) << small.error();
  EXPECT_EQ(small->timeout_ms, 5u);
}

TEST(RunCommand, SearchesPathSkippingEmptyAndDotEntries) {
  // The process id in the name keeps test runs at the same time out of each other's folders.
  const auto dir = std::filesystem::temp_directory_path() / ("dreva-path-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "bin");
  const auto tool = dir / "bin" / "dreva-tool";
  // The temporary stream is destroyed at the end of the statement, so the script is written and
  // closed before its permissions are set.
  std::ofstream(tool) << "#!/bin/sh\n";
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  std::ofstream(dir / "dreva-here") << "#!/bin/sh\n";
  // Made executable so that, when the search below finds nothing, the skipped entries are the
  // reason and not a missing permission.
  std::filesystem::permissions(dir / "dreva-here", std::filesystem::perms::owner_all);
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const std::string bin = (dir / "bin").string();
  // The search path reads: empty, empty, ".", then the bin folder. Only the last one is looked
  // into.
  EXPECT_EQ(resolve_program("dreva-tool", ("::.:" + bin).c_str()), tool.string());
  // The current folder is reached through neither an empty entry nor ".".
  EXPECT_EQ(resolve_program("dreva-here", ":.:/usr/bin"), std::nullopt);
  // A name with a slash is not searched for but joined to the current folder. The "./" stays in
  // the result because the path is not normalised.
  EXPECT_EQ(resolve_program("./dreva-here", "/usr/bin"), (dir / "./dreva-here").string());
  // A relative path with a slash needs no search path at all, while a bare name without one, as in
  // the next check, finds nothing; no default path steps in.
  EXPECT_EQ(resolve_program("bin/dreva-tool", ""), (dir / "bin/dreva-tool").string());
  EXPECT_EQ(resolve_program("dreva-tool", nullptr), std::nullopt);
  // The old folder is restored before the temporary one is deleted, so the process is never left
  // in a folder that no longer exists.
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}

TEST(RunCommand, SerialisesCompactlyInKeyOrder) {
  // The keys keep the order stdout, stderr, code with no blanks between them. A missing code is
  // written as null, which keeps it apart from a real 0 or -1.
  EXPECT_EQ(serialize_command_output({"done\r\n", "", 0}), R"({"stdout":"done\r\n","stderr":"","code":0})");
  EXPECT_EQ(serialize_command_output({"\"\\\x01", "é", std::nullopt}),
            R"({"stdout":"\"\\\u0001","stderr":"é","code":null})");
  EXPECT_EQ(serialize_command_output({"", "", -1}), R"({"stdout":"","stderr":"","code":-1})");
  // Every ASCII character is written as the JSON library writes it.
  std::string ascii;
  // Starts at 0, so the NUL and the other control characters are covered along with the quote and
  // the backslash.
  for (int c = 0; c < 0x80; ++c) ascii.push_back(static_cast<char>(c));
  EXPECT_EQ(serialize_command_output({ascii + "é", "", 0}),
            R"({"stdout":)" + json(ascii + "é").dump() + R"(,"stderr":"","code":0})");
}

TEST(LossyText, ReplacesEachMaximalSubpartOnce) {
  auto decode = [](std::string bytes) {
    return shell::valid_utf8(bytes);
  };
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(decode("\xEF\xBB\xBFx"), "\xEF\xBB\xBFx");           // a BOM stays
  // C0 can start no valid sequence and AF is a continuation byte on its own, so each is replaced
  // separately.
  EXPECT_EQ(decode("\xC0\xAF"), r + r);                            // overlong: two
  // E2 82 is a proper beginning of a three-byte character, so both bytes together give one
  // replacement.
  EXPECT_EQ(decode("\xE2\x82"), r);                                // cut short: one
  // After ED only 80 to 9F may follow. A0 breaks the sequence at once, which leaves three bytes
  // that are each invalid alone.
  EXPECT_EQ(decode("\xED\xA0\x80"), r + r + r);                    // surrogate: three
  EXPECT_EQ(decode("\xF0\x9F\x98"), r);                            // truncated emoji: one
  // After F4 only 80 to 8F may follow, so 90 already ends the attempt and all four bytes are
  // replaced one by one.
  EXPECT_EQ(decode("\xF4\x90\x80\x80"), r + r + r + r);            // beyond U+10FFFF
  EXPECT_EQ(decode("a\xFF" "b"), "a" + r + "b");
  EXPECT_EQ(decode("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace dreva::startup
