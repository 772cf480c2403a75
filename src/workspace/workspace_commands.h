#pragma once
// The two workspace commands and the walks that connect the scan with the
// database. Neither command holds a lock across its steps: each operation
// takes and releases its own.

#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "persistence/database.h"
#include "persistence/workspace_sync.h"
#include "workspace/file_tree.h"
#include "workspace/folder_scan.h"
#include "workspace/markdown_file.h"
#include "workspace/workspace_state.h"

namespace orvane {

// Opens `path` as the workspace: scan, synchronisation of the rows, the
// index rebuild, then the folder becomes current. A failure leaves the
// current workspace as it was. Errors: those of open_workspace_dir,
// DATABASE_ERROR / INDEX_ERROR with the lower layer's text, INTERNAL_ERROR.
CommandResult<WorkspaceInfo> open_workspace(std::string_view path, WorkspaceState& state,
                                            persistence::Database& persistence);

// One document of the current workspace, with its id. The state is read
// before the path is looked at.
CommandResult<MarkdownDocument> read_markdown(std::string_view relative_path, WorkspaceState& state,
                                              persistence::Database& persistence);

// Appends one ScannedFile per file node of `nodes`, depth first in tree order.
void collect_scanned_files(const std::vector<FileNode>& nodes, std::vector<persistence::ScannedFile>& files);

// Sets every node's documentId from the map (absent for folders).
void assign_document_ids(std::vector<FileNode>& nodes, const persistence::WorkspaceSync& sync);

}  // namespace orvane
