/*
 * Checks the choice WebProcessRecovery makes after each end of the page's web process, and the
 * texts that name the reason. on_end takes the moment of each end and keeps the previous one. It
 * answers reload unless that previous end came less than 10 seconds before, in which case it gives
 * up. Each case feeds offsets from a fixed start to one recovery object, in order.
 */
#include "shell/web_process_recovery.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane::shell {
namespace {

using namespace std::chrono_literals;
using Action = WebProcessRecovery::Action;

struct EndsCase {
  const char* name;
  std::vector<std::chrono::milliseconds> ends;  // since the first end
  std::vector<Action> actions;
};

class WebProcessEnds : public ::testing::TestWithParam<EndsCase> {};

TEST_P(WebProcessEnds, ReloadsUnlessTheEndBeforeWasWithinTheWindow) {
  const EndsCase& c = GetParam();
  WebProcessRecovery recovery;
  // A start far from the clock's epoch: a fresh watch must not read time
  // zero as an earlier end.
  const auto start = WebProcessRecovery::Clock::time_point{} + 1h;
  std::vector<Action> actions;
  // One recovery object sees every end, so each answer depends on the end before it.
  for (auto offset : c.ends) actions.push_back(recovery.on_end(start + offset));
  EXPECT_EQ(actions, c.actions);
}

// An end exactly 10000 ms after the last one reloads, while 9999 ms gives up. In the last case,
// ends 15 seconds apart each reload. The end at 35000 ms comes only 5 seconds after the one at
// 30000 ms, so it gives up.
INSTANTIATE_TEST_SUITE_P(
    Shell, WebProcessEnds,
    ::testing::Values(EndsCase{"first", {0ms}, {Action::kReload}},
                      EndsCase{"again_at_once", {0ms, 0ms}, {Action::kReload, Action::kGiveUp}},
                      EndsCase{"again_just_inside", {0ms, 9999ms}, {Action::kReload, Action::kGiveUp}},
                      EndsCase{"again_at_the_window", {0ms, 10000ms}, {Action::kReload, Action::kReload}},
                      // The window runs from the end before, not from the first one.
                      EndsCase{"three_spread_then_close",
                               {0ms, 15000ms, 30000ms, 35000ms},
                               {Action::kReload, Action::kReload, Action::kReload, Action::kGiveUp}}),
    [](const ::testing::TestParamInfo<EndsCase>& info) { return std::string(info.param.name); });

TEST(WebProcessRecoveryText, NamesTheReasonInTheNoticeAndTheError) {
  struct Case {
    WebProcessEnd end;
    const char* reason;
  };
  for (const Case& c : {Case{WebProcessEnd::kCrashed, "crashed"},
                        Case{WebProcessEnd::kExceededMemoryLimit, "exceeded its memory limit"},
                        Case{WebProcessEnd::kTerminatedByApi, "was terminated through the API"}}) {
    const std::string reason(c.reason);
    // The notice and the give-up text both embed describe_end's wording, and the give-up text
    // names the same 10-second window.
    EXPECT_EQ(describe_end(c.end), reason);
    EXPECT_EQ(reload_notice(c.end), "the page's web process " + reason + "; loading the page again");
    EXPECT_EQ(give_up_text(c.end), "the page's web process " + reason +
                                       " again within 10 seconds of the last restart; the page cannot be shown");
  }
}

}  // namespace
}  // namespace orvane::shell
