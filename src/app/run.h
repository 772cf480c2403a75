#pragma once
// Process start-up: builds the shell application, the AppContext on an 8 MiB
// start-up thread, and runs the event loop until the window closes.

namespace orvane {

// Never returns on a start-up failure: the fatal text goes to the error
// stream and, when a display can be opened, into a message dialog; once
// that is closed the process exits with status 101.
void run();

}  // namespace orvane
