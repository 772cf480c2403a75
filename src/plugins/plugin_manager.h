#pragma once
// The plugin manager: one validated manifest file "{id}.json" per installed
// plugin in the plugins folder, plus preferences.json. Nothing is cached;
// every operation reads what it needs from disk.
//
// Every public operation runs whole under the manager's lock. An operation
// that ends abnormally (an exception unwinding through it) poisons the lock
// for the life of the process; from then on every operation fails with
// "plugin manager lock is poisoned". The building blocks below the public
// operations never take the lock, and the lock is not re-entrant.

#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/expected.h"
#include "plugins/plugin_records.h"

namespace orvane {

inline constexpr std::string_view kPluginTooLarge = "plugin must be a JSON file smaller than 128 KB";
inline constexpr std::size_t kMaxPluginFileBytes = 131072;
inline constexpr std::size_t kMaxInstalledPlugins = 64;

std::string build_poisoned_lock_error();

class PluginManager {
 public:
  explicit PluginManager(std::filesystem::path plugins_dir) : plugins_dir_(std::move(plugins_dir)) {}
  PluginManager(const PluginManager&) = delete;
  PluginManager& operator=(const PluginManager&) = delete;

  const std::filesystem::path& plugins_dir() const { return plugins_dir_; }

  // Runs `operation` (returning Expected<T, std::string>) under the lock.
  template <class Operation>
  auto locked(Operation&& operation) -> decltype(operation()) {
    std::lock_guard lock(mutex_);
    if (poisoned_) return fail(build_poisoned_lock_error());
    PoisonOnUnwind guard(poisoned_);
    return operation();
  }

 private:
  // Declared after the lock guard, so it marks the lock poisoned before the
  // lock is released.
  class PoisonOnUnwind {
   public:
    explicit PoisonOnUnwind(bool& poisoned) : poisoned_(poisoned), exceptions_(std::uncaught_exceptions()) {}
    ~PoisonOnUnwind() {
      if (std::uncaught_exceptions() > exceptions_) poisoned_ = true;
    }
    PoisonOnUnwind(const PoisonOnUnwind&) = delete;
    PoisonOnUnwind& operator=(const PoisonOnUnwind&) = delete;

   private:
    bool& poisoned_;
    int exceptions_;
  };

  std::filesystem::path plugins_dir_;
  std::mutex mutex_;
  bool poisoned_ = false;
};

// Creates the folder with its missing parents and a fresh manager for it.
Expected<std::unique_ptr<PluginManager>> create_plugin_manager(const std::filesystem::path& plugins_dir);

// Building blocks (no lock).
// Reads and validates one manifest file (any name, links followed).
Expected<PluginManifest> read_plugin_file(const std::filesystem::path& path);
// The valid plugins of the folder in display order, each marked enabled by
// the preferences; invalid files are skipped silently.
Expected<std::vector<InstalledPlugin>> load_installed_plugins(const std::filesystem::path& plugins_dir);
// Succeeds when `id` is a valid plugin id and "{id}.json" holds a valid
// manifest with that id. The id is checked before any path is built.
Status<> require_installed_plugin(const std::filesystem::path& plugins_dir, std::string_view id);

// Public operations (under the lock).
Expected<std::vector<InstalledPlugin>> list_installed_plugins(PluginManager& manager);
Expected<InstalledPlugin> install_plugin_file(PluginManager& manager, const std::filesystem::path& source);
Status<> set_plugin_enabled_in_store(PluginManager& manager, std::string_view id, bool enabled);
Status<> uninstall_plugin_file(PluginManager& manager, std::string_view id);

}  // namespace orvane
