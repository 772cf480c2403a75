#pragma once
// Shared helpers for the unit tests: temporary folders and calls captured
// without a window.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/ipc.h"

namespace orvane::testing {

// A fresh folder under the system's temporary folder, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes `content` to `relative` (creating parent folders) and returns its path.
  std::filesystem::path write(const std::string& relative, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

// A chain of folders below `parent`, one inside the other, nested beyond the
// system's path length, with one file at the bottom. Made and removed one
// name at a time from each folder's descriptor, since no full path reaches
// the bottom; removed on destruction.
class DeepChain {
 public:
  // `names` from the top folder down; `file` and `content` at the bottom.
  DeepChain(const std::filesystem::path& parent, std::vector<std::string> names, std::string file,
            const std::string& content);
  ~DeepChain();
  DeepChain(const DeepChain&) = delete;
  DeepChain& operator=(const DeepChain&) = delete;
  bool made() const { return made_; }
  // The bottom file's path below `parent`, '/'-separated.
  std::string relative_file() const;

 private:
  std::filesystem::path parent_;
  std::vector<std::string> names_;
  std::string file_;
  bool made_ = false;
};

// Runs `work` in a forked child once `restrict_child` has narrowed what the
// child may do (false ends it), and returns the text `work` produced, or how
// the child ended when it did not finish: "child ended by signal N" or
// "child failed". A child keeps a limit away from the test process itself.
std::string run_in_child(const std::function<bool()>& restrict_child, const std::function<std::string()>& work);

// Runs `work` in a forked child that has dropped root's power to read any
// file or folder (uid and gid 65534), and returns the text it produced, or
// "child failed". Used where a chmod alone would not stop root.
std::string run_as_unprivileged_user(const std::function<std::string()>& work);

// The answer a call received, decoded from the bridge envelope.
struct CapturedAnswer {
  bool ok = false;
  nlohmann::json value;  // the result or the rejection value
  std::string envelope;
};

// Builds a call whose answer lands in `answer`.
Invoke make_call(std::string command, Payload payload, std::optional<CapturedAnswer>& answer);

// A valid theme record ("ocean") and a valid plugin record ("notes") with no
// callouts, for tests that need a record file of each kind.
inline constexpr const char* kOceanThemeJson =
    R"({"schemaVersion": 1, "id": "ocean", "name": "Ocean", "appearance": "dark", "tokens": {"canvas": [1, 2, 3], )"
    R"("panel": [1, 2, 3], "surface": [1, 2, 3], "border": [1, 2, 3], "primary": [1, 2, 3], "muted": [1, 2, 3], )"
    R"("foreground": [1, 2, 3]}})";
inline constexpr const char* kNotesPluginJson =
    R"({"schemaVersion": 1, "id": "notes", "name": "Notes", "version": "1.0.0", "description": "Notes", )"
    R"("author": "Someone"})";

}  // namespace orvane::testing
