/*
 * Decides whether a window reloads or gives up after its web process ends, and words the log and
 * error texts for each cause.
 */
#include "shell/web_process_recovery.h"

namespace orvane::shell {

// The window is measured from the previous end, not the previous reload, and is strict. Ends 4 s
// apart give up, ends 10 s apart reload, and the first end reloads.
WebProcessRecovery::Action WebProcessRecovery::on_end(Clock::time_point now) {
  const bool repeated = last_end_ && now - *last_end_ < kWebProcessRepeatWindow;
  last_end_ = now;
  return repeated ? Action::kGiveUp : Action::kReload;
}

std::string_view describe_end(WebProcessEnd end) {
  switch (end) {
    case WebProcessEnd::kCrashed:
      return "crashed";
    case WebProcessEnd::kExceededMemoryLimit:
      return "exceeded its memory limit";
    case WebProcessEnd::kTerminatedByApi:
      return "was terminated through the API";
  }
  return "ended";
}

std::string reload_notice(WebProcessEnd end) {
  return "the page's web process " + std::string(describe_end(end)) + "; loading the page again";
}

std::string give_up_text(WebProcessEnd end) {
  return "the page's web process " + std::string(describe_end(end)) + " again within " +
         std::to_string(kWebProcessRepeatWindow.count()) + " seconds of the last restart; the page cannot be shown";
}

}  // namespace orvane::shell
