#pragma once
// What the window does when the web process that draws its page ends while
// the window stays open. The page is loaded again in the same window and
// starts as it does at launch, a load like any other (PageLoadHandler in
// app_builder.h). When the process ends again soon after, the fresh page is
// bringing it down too, and loading it once more would only loop: the shell
// gives up with an error instead. Nothing here needs a display; the GTK host feeds it the engine's
// reports.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::shell {

// Why the web process ended, as the engine reports it.
enum class WebProcessEnd { kCrashed, kExceededMemoryLimit, kTerminatedByApi };

// A new web process is up about 0.3 s after the old one ends and the page
// is back and talking to the back end within about 3 s, so a page that takes
// its process down as it starts ends it again well within this time, while a
// user who reopens a folder and a note after a crash takes longer. An end
// later than this after the one before is a new, separate fault.
inline constexpr std::chrono::seconds kWebProcessRepeatWindow{10};

class WebProcessRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Action { kReload, kGiveUp };

  // Records an end of the web process at `now` and answers what the window
  // does about it: kGiveUp when the end before came less than
  // kWebProcessRepeatWindow earlier, kReload otherwise.
  Action on_end(Clock::time_point now);

 private:
  std::optional<Clock::time_point> last_end_;
};

// How the process ended, as a phrase after "the page's web process":
// "crashed", "exceeded its memory limit", "was terminated through the API".
std::string_view describe_end(WebProcessEnd end);

// The line logged when the page is loaded again.
std::string reload_notice(WebProcessEnd end);

// The error when the shell gives up: logged, and shown to the user.
std::string give_up_text(WebProcessEnd end);

}  // namespace orvane::shell
