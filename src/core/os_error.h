#pragma once
// Turns an errno value into the text Orvane shows for a file-system failure:
// the system's description in the C locale followed by " (os error N)".
// The C locale is used on purpose: GTK switches the process locale at start,
// and messages must not change language with it.

#include <string>

namespace orvane {

std::string os_error_text(int error_number);

}  // namespace orvane
