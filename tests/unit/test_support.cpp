#include "test_support.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace orvane::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
  const char* made = mkdtemp(pattern.data());
  path_ = made ? std::filesystem::path(made) : std::filesystem::path();
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& content) const {
  const auto target = path_ / relative;
  std::filesystem::create_directories(target.parent_path());
  std::ofstream(target, std::ios::binary) << content;
  return target;
}

std::string run_as_unprivileged_user(const std::function<std::string()>& work) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    const std::string answer = work();
    if (write(pipe_fds[1], answer.data(), answer.size()) < 0) _exit(3);
    _exit(0);
  }
  close(pipe_fds[1]);
  char buffer[64] = {};
  const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : "child failed";
}

Invoke make_call(std::string command, Payload payload, std::optional<CapturedAnswer>& answer) {
  Invoke call;
  call.command = std::move(command);
  call.payload = std::move(payload);
  call.responder = Responder([&answer](std::string envelope) {
    auto parsed = nlohmann::json::parse(envelope);
    CapturedAnswer captured;
    captured.ok = parsed.at("ok").get<bool>();
    captured.value = captured.ok ? parsed.at("value") : parsed.at("error");
    captured.envelope = std::move(envelope);
    answer = std::move(captured);
  });
  return call;
}

}  // namespace orvane::testing
