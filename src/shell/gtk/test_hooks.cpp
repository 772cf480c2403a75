/*
 * Test-build hooks driven by environment variables: a queue file of scripted dialog answers, and
 * append-only logs of external opens and fatal dialogs. When its variable is unset, or outside a
 * test build, each hook returns nothing or false so callers take the real path.
 */
#include "shell/gtk/test_hooks.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace orvane::shell::gtk {

#ifdef ORVANE_TEST_BUILD

std::optional<std::string> take_scripted_dialog_answer() {
  const char* queue_path = std::getenv("ORVANE_TEST_DIALOG_QUEUE");
  if (!queue_path) return std::nullopt;
  std::ifstream in(queue_path);
  std::stringstream all;
  all << in.rdbuf();
  std::string content = all.str();
  // Pops the first line and rewrites the file with the rest. An empty or missing queue answers ""
  // (cancel), and a last line without a newline leaves the file empty.
  const auto end = content.find('\n');
  std::string answer = content.substr(0, end);
  std::ofstream out(queue_path, std::ios::trunc);
  if (end != std::string::npos) out << content.substr(end + 1);
  return answer;
}

bool record_external_open(const std::string& uri) {
  const char* log_path = std::getenv("ORVANE_TEST_EXTERNAL_LOG");
  if (!log_path) return false;
  std::ofstream(log_path, std::ios::app) << uri << '\n';
  return true;
}

bool record_fatal_dialog(const std::string& title, const std::string& text) {
  const char* log_path = std::getenv("ORVANE_TEST_FATAL_DIALOG_LOG");
  if (!log_path) return false;
  std::ofstream(log_path, std::ios::app) << title << '\n' << text << '\n';
  return true;
}

#else

std::optional<std::string> take_scripted_dialog_answer() { return std::nullopt; }
bool record_external_open(const std::string&) { return false; }
bool record_fatal_dialog(const std::string&, const std::string&) { return false; }

#endif

}  // namespace orvane::shell::gtk
