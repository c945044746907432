/*
 * Runs the built service as a child process and tests what only the real executable shows: its
 * options, printed output, ready file, signals and exit codes. ServiceProcess starts it with both
 * output streams on one pipe and collects the text as tests wait for it. The first test reads the
 * port from that text, talks to the service over HTTPS and then stops it before searching the
 * complete output for secrets.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_accounts.h"
#include "support/https_client.h"

// Handed to posix_spawn so that the child inherits the test's environment; POSIX leaves this
// declaration to the program.
extern char** environ;

namespace quarrow::demo::testing {
namespace {

// The service executable with its standard output and error on one pipe.
class ServiceProcess {
 public:
  // Taken by value because argv points into these strings, which must stay in place until the
  // spawn returns.
  explicit ServiceProcess(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), QUARROW_DEMO_SERVICE_BINARY);
    // Built only after the program path is inserted, as inserting can move the strings and leave
    // the pointers dangling.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    // The argument array must end with a null pointer.
    argv.push_back(nullptr);

    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    // Returns an error number instead of setting errno, so zero means success.
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its copy of the write end; while it stays open, reading would not
    // see the end of output after the child exits.
    close(pipe_ends[1]);
    output_fd_ = pipe_ends[0];
    if (spawned != 0) throw std::runtime_error("could not start the service");
  }

  ~ServiceProcess() {
    // Covers a test that stops early at a failed ASSERT. After wait_for_exit the pid is -1, which
    // must not reach kill, where it means every process that may be signalled.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(output_fd_);
  }

  // Reads output until it contains `text` or the output ends; false after 30 seconds without it.
  bool read_until(const std::string& text) {
    // Searches everything collected so far, so text that arrived during an earlier wait is found
    // at once.
    while (output_.find(text) == std::string::npos) {
      if (!read_some()) return false;
    }
    return true;
  }

  // Sends SIGTERM, collects the remaining output and gives the exit status.
  int terminate() {
    kill(pid_, SIGTERM);
    return wait_for_exit();
  }

  int wait_for_exit() {
    // The pipe is drained before waiting, because a child blocked on a full pipe could not exit.
    while (read_some()) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child ended by a signal has no exit status and gives -1, which differs from every real
    // exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& output() const { return output_; }

 private:
  bool read_some() {
    pollfd ready{output_fd_, POLLIN, 0};
    // The 30 seconds apply to each wait for more data and start anew with every chunk.
    if (poll(&ready, 1, 30'000) <= 0) return false;
    char buffer[4096];
    const ssize_t count = read(output_fd_, buffer, sizeof buffer);
    // Zero means that the write end is closed, a negative count that the read failed; both end the
    // collecting.
    if (count <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(count));
    return true;
  }

  pid_t pid_ = -1;
  int output_fd_ = -1;
  std::string output_;
};

std::string file_text(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(ServiceBinary, AnnouncesItsOriginAndPortServesAndNeverPrintsSecrets) {
  const std::filesystem::path ready_file =
      std::filesystem::path(::testing::TempDir()) / "quarrow-demo-binary-test.ready";
  // Port 0 lets the system choose a free port, which the test then learns from the output.
  ServiceProcess process({"--cert", test_ca_file("server.pem"), "--key", test_ca_file("server-key.pem"), "--port", "0",
                          "--ready-file", ready_file.string(), "--access-token-lifetime", "120"});
  const std::string origin_prefix = "listening on https://127.0.0.1:";
  ASSERT_TRUE(process.read_until(origin_prefix)) << process.output();
  // A chunk could end right after the prefix, before the port digits, so the test waits for later
  // text before parsing.
  ASSERT_TRUE(process.read_until("viewer@demo.quarrow.test")) << process.output();
  const std::string announced = process.output().substr(process.output().find(origin_prefix) + origin_prefix.size());
  const int port = std::stoi(announced);
  ASSERT_GT(port, 0);
  EXPECT_EQ(file_text(ready_file), std::to_string(port) + "\n");
  for (const DemoAccount& account : demo_accounts()) {
    EXPECT_NE(process.output().find(std::string(account.email) + " / " + std::string(account.password)),
              std::string::npos);
  }

  const HttpsClient client(port);
  // The process runs on the real clock, so the expiry is bracketed: a login between 1000 and 1001
  // must expire between 1120 and 1121.
  const std::int64_t before_login = std::time(nullptr);
  const HttpReply login =
      client.post("/v1/auth/login", {{"email", "admin@demo.quarrow.test"}, {"password", "demo-admin-password"}});
  const std::int64_t after_login = std::time(nullptr);
  ASSERT_EQ(login.status, 200) << login.body;
  const std::string admin_token = login.json()["accessToken"];
  EXPECT_GE(login.json()["accessTokenExpiresAt"].get<std::int64_t>(), before_login + 120);
  EXPECT_LE(login.json()["accessTokenExpiresAt"].get<std::int64_t>(), after_login + 120);
  const std::string code = client.post("/v1/invites", {{"role", "viewer"}}, admin_token).json()["code"];
  const std::string new_password = "binary-test-secret-77";
  const HttpReply registered = client.post(
      "/v1/auth/register",
      {{"email", "fresh@example.com"}, {"password", new_password}, {"displayName", "Fresh"}, {"inviteCode", code}});
  ASSERT_EQ(registered.status, 201) << registered.body;
  const HttpReply rotated = client.post("/v1/auth/refresh", {{"refreshToken", registered.json()["refreshToken"]}});
  ASSERT_EQ(rotated.status, 200);
  EXPECT_EQ(client.get("/_test/requests").status, 404);

  // Comes before the search because it collects the last output; SIGTERM must also lead to a
  // normal exit with status 0.
  EXPECT_EQ(process.terminate(), 0) << process.output();
  for (const std::string& secret :
       {admin_token, login.json()["refreshToken"].get<std::string>(), new_password,
        registered.json()["accessToken"].get<std::string>(), rotated.json()["refreshToken"].get<std::string>()}) {
    EXPECT_EQ(process.output().find(secret), std::string::npos);
  }
  // The ready file must be gone after an orderly stop, so its presence marks a running service.
  EXPECT_FALSE(std::filesystem::exists(ready_file));
}

TEST(ServiceBinary, RefusesToStartWithoutUsableOptions) {
  // Missing options exit with 2, while complete options whose files cannot be used exit with 1.
  ServiceProcess missing_key({"--cert", test_ca_file("server.pem")});
  EXPECT_EQ(missing_key.wait_for_exit(), 2);
  EXPECT_NE(missing_key.output().find("--cert and --key are required"), std::string::npos) << missing_key.output();

  // The certificate is the one that worked above, but the key comes from a different file.
  ServiceProcess wrong_key({"--cert", test_ca_file("server.pem"), "--key", test_ca_file("ca-key.pem")});
  EXPECT_EQ(wrong_key.wait_for_exit(), 1);
  EXPECT_NE(wrong_key.output().find("Could not load the TLS certificate"), std::string::npos) << wrong_key.output();
}

}  // namespace
}  // namespace quarrow::demo::testing
