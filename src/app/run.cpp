#include "app/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/compiled_context.h"
#include "app/dispatcher.h"
#include "app/setup.h"
#include "config/app_config.h"
#include "core/os_error.h"
#include "shell/app_builder.h"

namespace orvane {
namespace {

constexpr std::size_t kStartupStackBytes = 8 * 1024 * 1024;
constexpr int kFatalExitStatus = 101;

// A program started from a launcher has no visible error stream, so the
// same text is also shown in a message dialog when a display can be opened.
// Nothing is repaired or removed: the user decides what to do.
[[noreturn]] void exit_fatal(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  shell::show_fatal_error(config::kWindowTitle, text);
  std::_Exit(kFatalExitStatus);
}

struct StartupJob {
  shell::EmbeddedAssets assets;
  std::optional<Expected<shell::AppContext>> result;
};

// An exception must not leave the thread, where it would end the process
// without a word: it is this thread's failure like any other.
Expected<shell::AppContext> build_app_context_guarded(const shell::EmbeddedAssets& assets) {
  try {
#ifdef ORVANE_TEST_BUILD
    if (std::getenv("ORVANE_TEST_CONTEXT_THROWS")) throw std::runtime_error("thrown on request of the test");
#endif
    return build_app_context(assets);
  } catch (const std::exception& error) {
    return fail(std::string(error.what()));
  } catch (...) {
    return fail(std::string("unknown exception"));
  }
}

void* run_app_context_builder(void* data) {
  auto* job = static_cast<StartupJob*>(data);
  job->result.emplace(build_app_context_guarded(job->assets));
  return nullptr;
}

shell::AppContext build_context_on_startup_thread() {
  StartupJob job{embedded_page_assets(), std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStartupStackBytes);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, run_app_context_builder, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) exit_fatal("unable to create thread with 8MiB stack: " + os_error_text(created));
  pthread_setname_np(thread, "app-context");
  pthread_join(thread, nullptr);
  if (!job.result || !*job.result) {
    const std::string reason = job.result ? job.result->error() : "no result";
    exit_fatal("the generated application context failed during its creation: " + reason);
  }
  return std::move(**job.result);
}

}  // namespace

void run() {
  shell::AppBuilder builder;
  builder.plugin(shell::create_dialog_plugin());
  register_startup_states(builder);
  builder.setup(app_setup);
  builder.invoke_handler(dispatch_command);
  builder.page_load_handler(on_page_loaded);
  shell::AppContext context = build_context_on_startup_thread();

  auto outcome = builder.run(std::move(context));
  if (!outcome) {
    const shell::RunError& error = outcome.error();
    if (error.kind == shell::RunError::Kind::kSetup) exit_fatal("Failed to setup app: " + error.text);
    exit_fatal("failed to run Orvane Markdown Browser: " + error.text);
  }
}

}  // namespace orvane
