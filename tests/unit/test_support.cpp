/*
 * Implements the shared test helpers. TempDir creates a unique folder through mkdtemp and removes
 * it along with its contents. DeepChain builds and tears down a chain of folders one name at a
 * time through descriptors, so no long path is ever needed. run_in_child forks, lets the child
 * restrict itself and run the work, and reads the child's text back through a pipe. make_call
 * builds an Invoke whose responder stores the decoded answer in the caller's optional.
 */
#include "test_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace orvane::testing {

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer, which the
  // string's data() provides.
  std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
  const char* made = mkdtemp(pattern.data());
  // If mkdtemp fails, path_ stays empty.
  path_ = made ? std::filesystem::path(made) : std::filesystem::path();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Owner permissions are restored on the top folder first, so a test that locked it down still
  // leaves it removable; errors are ignored so the destructor never throws.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& content) const {
  const auto target = path_ / relative;
  std::filesystem::create_directories(target.parent_path());
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete when its path is returned.
  std::ofstream(target, std::ios::binary) << content;
  return target;
}

DeepChain::DeepChain(const std::filesystem::path& parent, std::vector<std::string> names, std::string file,
                     const std::string& content)
    : parent_(parent), names_(std::move(names)), file_(std::move(file)) {
  // Each step opens the next folder relative to the last descriptor, so the system never sees more
  // than one name at a time.
  int current = open(parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const std::string& name : names_) {
    if (current < 0) return;
    // mkdirat fails if the name already exists, which ends the chain with made_ still false;
    // O_NOFOLLOW refuses to descend through a symlink.
    const int next = mkdirat(current, name.c_str(), 0755) == 0
                         ? openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                         : -1;
    close(current);
    current = next;
  }
  if (current < 0) return;
  // O_EXCL refuses a file that already exists.
  const int fd = openat(current, file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  close(current);
  if (fd < 0) return;
  // made_ is true only when a single write delivered every byte.
  made_ = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  close(fd);
}

DeepChain::~DeepChain() {
  // Down to the deepest folder that exists, then up through "..", removing
  // each folder from its parent.
  int current = open(parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::size_t depth = 0;
  // Descends only as far as the names exist, so a chain that was built only partway is still
  // removed.
  while (current >= 0 && depth < names_.size()) {
    const int next = openat(current, names_[depth].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) break;
    close(current);
    current = next;
    ++depth;
  }
  if (current < 0) return;
  // The file is unlinked only at full depth, where it was created.
  if (depth == names_.size()) unlinkat(current, file_.c_str(), 0);
  // For names {"a","b"}: remove the file in b, go up to a and remove b, then go up to parent and
  // remove a.
  while (depth > 0) {
    const int up = openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(current);
    current = up;
    --depth;
    if (current < 0) return;
    unlinkat(current, names_[depth].c_str(), AT_REMOVEDIR);
  }
  close(current);
}

// For names {"a","b"} and file "f", the result is "a/b/f".
std::string DeepChain::relative_file() const {
  std::string relative;
  for (const std::string& name : names_) relative += name + "/";
  return relative + file_;
}

std::string run_in_child(const std::function<bool()>& restrict_child, const std::function<std::string()>& work) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    // A failed restriction ends the child with status 2, which the parent reports as "child
    // failed".
    if (!restrict_child()) _exit(2);
    const std::string answer = work();
    std::size_t written = 0;
    // Writing loops because the pipe may accept fewer bytes than asked; a failed write ends the
    // child with status 3.
    while (written < answer.size()) {
      const ssize_t count = write(pipe_fds[1], answer.data() + written, answer.size() - written);
      if (count <= 0) _exit(3);
      written += static_cast<std::size_t>(count);
    }
    // _exit skips the exit handlers and stream flushes the child inherited from the test process.
    _exit(0);
  }
  // The parent closes its write end so that read sees end of file once the child closes its own.
  close(pipe_fds[1]);
  std::string answer;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<std::size_t>(got));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A signal is reported before the exit status is examined.
  if (WIFSIGNALED(status)) return "child ended by signal " + std::to_string(WTERMSIG(status));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return answer;
}

std::string run_as_unprivileged_user(const std::function<std::string()>& work) {
  // A non-root process is already limited and runs as it is. As root, the group is dropped before
  // the user, because after setuid the process can no longer change its group.
  return run_in_child([] { return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0); }, work);
}

Invoke make_call(std::string command, Payload payload, std::optional<CapturedAnswer>& answer) {
  Invoke call;
  call.command = std::move(command);
  call.payload = std::move(payload);
  // The callback writes into `answer` by reference, so that optional must outlive the call's
  // responder.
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
