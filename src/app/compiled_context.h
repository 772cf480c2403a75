#pragma once
// Building the compiled-in AppContext, on a start-up thread of its own.

#include "core/expected.h"
#include "shell/app_context.h"

namespace orvane {

// Assembles the context from the compiled-in configuration, the embedded
// page files and their script hashes. Fails only if a constant is malformed.
Expected<shell::AppContext> build_app_context(const shell::EmbeddedAssets& assets);

// The page files and the default window icon embedded in this binary.
shell::EmbeddedAssets embedded_page_assets();
shell::WindowIcon embedded_window_icon();

}  // namespace orvane
