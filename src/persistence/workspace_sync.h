#pragma once
// Keeps the rows of `workspaces` and `documents` in step with the folders the
// user opens. Ids are stable: one root path keeps its workspace id and one
// relative path in one workspace keeps its document id, however often the
// file disappears and comes back. No row is ever deleted; a file that is no
// longer found is soft-deleted (`deleted_at` set).
//
// Both operations hold the `Database` lock for their whole run and report
// every failure as text (the engine's message, a failed column read, or
// "database mutex poisoned").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/expected.h"
#include "persistence/database.h"

namespace orvane::persistence {

inline constexpr std::string_view kDocumentIdentityNotFound = "document identity not found";

// One Markdown file of a scan.
struct ScannedFile {
  std::optional<std::uint64_t> modified_at;
  std::string relative_path;
  std::uint64_t size = 0;
};

struct WorkspaceSync {
  std::string workspace_id;
  std::unordered_map<std::string, std::string> document_ids;  // relative path -> document id
};

// In one transaction: finds or creates the workspace row of `root_path`,
// soft-deletes every active document of it, then upserts one row per file,
// which makes those active again with their old ids. On failure nothing is
// changed and no id made by the run survives.
Expected<WorkspaceSync> sync_workspace_documents(Database& database, std::string_view root_path,
                                                 std::string_view name, const std::vector<ScannedFile>& files);
// The same with "now" given, in seconds since 1970.
Expected<WorkspaceSync> sync_workspace_documents_at(Database& database, std::string_view root_path,
                                                    std::string_view name, const std::vector<ScannedFile>& files,
                                                    std::int64_t now);

// The id of the active document with exactly `relative_path` (compared byte
// for byte) in the workspace; "document identity not found" when none.
Expected<std::string> find_document_id(Database& database, std::string_view workspace_id,
                                       std::string_view relative_path);

// A random version-4 UUID in lower-case hyphenated form.
std::string new_uuid_v4();

}  // namespace orvane::persistence
