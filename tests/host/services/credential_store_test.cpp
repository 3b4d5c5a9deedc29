// The AI key's entry in the desktop's credential store, checked from outside with secret-tool.
// Run by CTest on a private session bus (Keyring.*) and with no session bus (NoSecretService.*).
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/credential_commands.hpp"
#include "shell/secret/libsecret_credential_store.hpp"

namespace dreva::shell {
namespace {

// Used both by the store under test and by the attributes given to secret-tool; the two must agree
// or they would look at different entries.
constexpr const char* kService = "app.dreva.markdown.test";
// Blanks, non-ASCII characters, double quotes and a dollar sign, so that quoting, expansion or a
// wrong encoding on the way would change the text.
constexpr std::string_view kSecret = "sk-test 密钥 \"quoted\" $HOME";

// Gives each test a new store object, so what passes from one test to the next is the entry in the
// keyring alone. That is why the tests clear it before or after use.
std::unique_ptr<CredentialStore> make_store() {
  return secret::make_libsecret_credential_store({.service = kService,
                                                  .account = std::string(kAiKeyAccount),
                                                  .time_limit = std::chrono::seconds(10)});
}

// The status is what pclose returns, a wait status and not an exit code: an exit with 1 shows up
// as 256. Only the comparison with 0 is used. It is -1 when the pipe could not be opened.
struct ToolRun {
  int status;
  std::string output;
};

// secret-tool, bounded like every other call of the credential store here.
ToolRun secret_tool(const std::string& arguments, const std::string& input = "") {
  // secret-tool itself would follow a file-backend switch; it must ask the service.
  std::string command =
      "env -u SECRET_BACKEND -u SECRET_FILE_TEST_PATH -u SECRET_FILE_TEST_PASSWORD timeout 10 "
      "secret-tool " +
      arguments + " 2>/dev/null";
  // The input is put between single quotes and so must not contain one itself. printf %s adds no
  // line feed, which would otherwise become part of the stored secret. The status of the pipeline
  // is that of its last command, the secret-tool call.
  if (!input.empty()) command = "printf %s '" + input + "' | " + command;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string output;
  char buffer[256];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  // The output has been read to its end before this call, so the tool cannot be stuck on a full
  // pipe while pclose waits for it.
  return {pclose(pipe), output};
}

// Attribute names and values in the form secret-tool expects after its subcommand. The account
// written out here has to equal the kAiKeyAccount given to the store.
const std::string kAttributes = std::string("service ") + kService + " account ai.apiKey";

// Goes through the command table instead of calling the store, so the check of the arguments and
// the JSON form of the answer are tested as well. A key that is not in the table gives an error
// rather than a crash.
Result<nlohmann::json> call(CredentialStore& store, std::string_view command,
                            const nlohmann::json& args) {
  for (const CredentialCommand& c : credential_commands())
    if (c.key == command) return c.run(store, args);
  return Error{"no such command"};
}

TEST(Keyring, TheKeyRoundTripsThroughTheOneEntry) {
  auto store = make_store();
  // Clears what an earlier run may have left. This works on an empty keyring too, since deleting a
  // missing entry counts as success.
  ASSERT_TRUE(call(*store, "credential.delete", nlohmann::json::object()).ok());
  Result<nlohmann::json> empty = call(*store, "credential.read", nlohmann::json::object());
  ASSERT_TRUE(empty.ok()) << empty.error();
  // A missing entry is a successful answer of null, not an error.
  EXPECT_TRUE(empty->is_null());

  // Written before the real value so that the second write meets an existing entry and has to
  // replace it.
  ASSERT_TRUE(call(*store, "credential.write", {{"value", "first"}}).ok());
  Result<nlohmann::json> written = call(*store, "credential.write", {{"value", kSecret}});
  ASSERT_TRUE(written.ok()) << written.error();
  ToolRun lookup = secret_tool("lookup " + kAttributes);
  EXPECT_EQ(lookup.status, 0);
  EXPECT_EQ(lookup.output, kSecret) << "a second write replaces the entry";
  // A lookup prints one value even if there were duplicates, so the entries are counted here. The
  // search prints each item's object path in brackets, which makes "[/" appear once for every
  // item.
  ToolRun search = secret_tool("search --all " + kAttributes);
  std::size_t items = 0;
  for (std::size_t at = search.output.find("[/"); at != std::string::npos;
       at = search.output.find("[/", at + 1))
    ++items;
  EXPECT_EQ(items, 1u) << search.output;

  Result<nlohmann::json> read = call(*store, "credential.read", nlohmann::json::object());
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, kSecret);

  ASSERT_TRUE(call(*store, "credential.delete", nlohmann::json::object()).ok());
  // secret-tool ends with a non-zero status when it finds nothing, which confirms the deletion
  // from outside.
  EXPECT_NE(secret_tool("lookup " + kAttributes).status, 0);
  EXPECT_TRUE(call(*store, "credential.delete", nlohmann::json::object()).ok())
      << "deleting a missing entry succeeds";
  EXPECT_TRUE(call(*store, "credential.read", nlohmann::json::object())->is_null());
}

TEST(Keyring, ReadsAnEntryStoredByAnotherProgram) {
  ASSERT_EQ(secret_tool("store --label=key " + kAttributes, "from-outside").status, 0);
  auto store = make_store();
  Result<std::optional<std::string>> read = store->read();
  ASSERT_TRUE(read.ok()) << read.error();
  // The outer result tells success from failure and the inner optional tells whether there was an
  // entry; a missing one becomes an empty text here and fails the comparison.
  EXPECT_EQ(read->value_or(""), "from-outside");
  EXPECT_TRUE(store->remove().ok());
}

// Run on its own, with the environment switching libsecret to its file backend.
TEST(KeyringFileSwitch, NeverWritesTheKeyIntoAFile) {
  const char* file = std::getenv("SECRET_FILE_TEST_PATH");
  const char* backend = std::getenv("SECRET_BACKEND");
  // Without the switch in the environment the test would pass and prove nothing, so it fails
  // instead.
  ASSERT_TRUE(file && backend && std::string(backend) == "file") << "runs with SECRET_BACKEND=file";
  // Removes a file left by an earlier run; one found after the write can then only come from that
  // write.
  std::remove(file);
  auto store = make_store();
  Result<Done> written = store->write("in-the-service");
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_FALSE(g_file_test(file, G_FILE_TEST_EXISTS));
  // secret_tool drops the file-backend variables from its environment, so this answer comes from
  // the service.
  EXPECT_EQ(secret_tool("lookup " + kAttributes).output, "in-the-service");
  EXPECT_TRUE(store->remove().ok());
}

TEST(Keyring, RefusesAWriteWithoutATextAndNeverEchoesTheValue) {
  auto store = make_store();
  // Three ways of having no text: the value is absent, it is a number, or the arguments are not an
  // object at all.
  for (const nlohmann::json& args :
       {nlohmann::json::object(), nlohmann::json{{"value", 12345}}, nlohmann::json("x")}) {
    Result<nlohmann::json> refused = call(*store, "credential.write", args);
    ASSERT_FALSE(refused.ok());
    // Compared in full, so neither 12345 nor "x" can appear in the message.
    EXPECT_EQ(refused.error(), "credential_write: argument value must be a text");
  }
}

// Run on its own session: the default collection is locked, and with no display its unlock
// prompt cannot be shown, as when the user dismisses it.
TEST(KeyringLocked, AKeyBehindTheLockIsAFailureNotAMissingKey) {
  ASSERT_EQ(std::getenv("DISPLAY"), nullptr) << "no display: the unlock prompt fails at once";
  // The entry has to be stored while the collection is still open; once it is locked this step
  // would fail as well.
  ASSERT_EQ(secret_tool("store --label=key " + kAttributes, "behind-the-lock").status, 0);
  ASSERT_EQ(std::system("timeout 10 gdbus call --session --dest org.freedesktop.secrets "
                        "--object-path /org/freedesktop/secrets --method "
                        "org.freedesktop.Secret.Service.Lock "
                        "\"['/org/freedesktop/secrets/collection/login']\" >/dev/null"),
            0);
  auto store = make_store();
  Result<std::optional<std::string>> read = store->read();
  // The message is built only if the check fails, that is when the read did succeed, so looking
  // into the result there is allowed.
  ASSERT_FALSE(read.ok()) << "read as " << read->value_or("no entry");
  EXPECT_EQ(read.error(), "credential store could not read the ai.apiKey entry: the keyring that holds it stayed locked");
  // Writing and deleting have to report the lock too: a false success would make the caller
  // believe that the key was replaced or gone.
  Result<Done> written = store->write("replacement");
  EXPECT_FALSE(written.ok()) << "a write behind the lock reported success";
  Result<Done> removed = store->remove();
  EXPECT_FALSE(removed.ok()) << "a delete behind the lock reported success";
}

TEST(NoSecretService, ReadsNothingDeletesFineAndRefusesToWrite) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // The address has to be set and to point to a path that does not exist. With a real bus the
  // store would work and the expectations below would be wrong.
  ASSERT_TRUE(bus && std::string(bus).find("/nonexistent/") != std::string::npos)
      << "runs only with no session bus reachable";
  ASSERT_EQ(std::getenv("DISPLAY"), nullptr) << "no display: D-Bus cannot autolaunch";
  auto store = make_store();

  Result<nlohmann::json> read = call(*store, "credential.read", nlohmann::json::object());
  ASSERT_TRUE(read.ok()) << read.error();
  // Without a service nothing can be stored, so reading finds nothing and deleting has nothing to
  // do. Only writing must fail, as the key would otherwise be lost without notice.
  EXPECT_TRUE(read->is_null());
  Result<nlohmann::json> removed = call(*store, "credential.delete", nlohmann::json::object());
  EXPECT_TRUE(removed.ok()) << removed.error();

  Result<nlohmann::json> written = call(*store, "credential.write", {{"value", kSecret}});
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().find("not available"), std::string::npos) << written.error();
  // kSecret begins with sk-test, so finding that text would mean that the value had leaked into
  // the message.
  EXPECT_EQ(written.error().find("sk-test"), std::string::npos) << "the value is never in an error";
}

}  // namespace
}  // namespace dreva::shell
