#pragma once
// Hooks that exist only in the test build of the program (ORVANE_TEST_BUILD):
// WebDriver automation, and answers for the native dialogs taken from a
// queue file the test controls instead of showing the GTK chooser. The
// release binary contains none of this.

#include <optional>
#include <string>

namespace orvane::shell::gtk {

// Whether this binary was built for the end-to-end tests.
constexpr bool kTestBuild =
#ifdef ORVANE_TEST_BUILD
    true;
#else
    false;
#endif

// Test build: the next scripted dialog answer (a path, or "" for cancel),
// or nullopt when no queue is configured.
std::optional<std::string> take_scripted_dialog_answer();

// Test build: records an address the page asked to open in the system browser.
bool record_external_open(const std::string& uri);

// Test build: records the title and text of the start-up failure dialog,
// as it shows them, to $ORVANE_TEST_FATAL_DIALOG_LOG; true when it did, and
// the test then has the dialog answered as a user would close it.
bool record_fatal_dialog(const std::string& title, const std::string& text);

}  // namespace orvane::shell::gtk
