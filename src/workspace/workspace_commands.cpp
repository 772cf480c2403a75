/*
 * Connects the folder scan, the database rows and the workspace state. open_workspace scans the
 * folder and flattens the scanned tree into ScannedFile rows for the synchronisation. It writes
 * the returned document ids back into the tree, rebuilds the index from the opened root, and only
 * then records the workspace as current, so any failing step returns before the state is touched.
 * read_markdown takes the current root from the state, reads the file below it, and attaches the
 * id the database holds for the document's relative path.
 */
#include "workspace/workspace_commands.h"

#include "knowledge/index_rebuild.h"

namespace orvane {

void collect_scanned_files(const std::vector<FileNode>& nodes, std::vector<persistence::ScannedFile>& files) {
  // An explicit list keeps deep trees off the call stack.
  std::vector<std::pair<const std::vector<FileNode>*, std::size_t>> pending{{&nodes, 0}};
  while (!pending.empty()) {
    auto& [list, next] = pending.back();
    if (next == list->size()) {
      pending.pop_back();
      continue;
    }
    // The index is advanced before a child list is pushed, so the parent list resumes at the next
    // sibling once the children are done. For [folder A holding x, file y] the rows come out as x,
    // then y.
    const FileNode& node = (*list)[next++];
    if (node.kind == FileKind::kFile) {
      // Folders add no row; a file node without a size is recorded with size 0.
      files.push_back(persistence::ScannedFile{node.modified_at, node.relative_path, node.size.value_or(0)});
    }
    if (!node.children.empty()) pending.emplace_back(&node.children, 0);
  }
}

void assign_document_ids(std::vector<FileNode>& nodes, const persistence::WorkspaceSync& sync) {
  std::vector<std::vector<FileNode>*> pending{&nodes};
  while (!pending.empty()) {
    std::vector<FileNode>* list = pending.back();
    pending.pop_back();
    for (FileNode& node : *list) {
      const auto found = sync.document_ids.find(node.relative_path);
      // Every node is overwritten, found or not, so an id left from earlier is cleared; each node
      // is set on its own, so the visiting order does not matter.
      node.document_id = found == sync.document_ids.end() ? std::nullopt : std::optional(found->second);
      if (!node.children.empty()) pending.push_back(&node.children);
    }
  }
}

CommandResult<WorkspaceInfo> open_workspace(std::string_view path, WorkspaceState& state,
                                            persistence::Database& persistence) {
  auto opened = open_workspace_dir(path);
  if (!opened) return fail(std::move(opened).error());
  WorkspaceInfo& info = opened->info;

  std::vector<persistence::ScannedFile> files;
  files.reserve(static_cast<std::size_t>(info.markdown_count));
  collect_scanned_files(info.files, files);

  auto sync = persistence::sync_workspace_documents(persistence, info.path, info.name, files);
  if (!sync) return fail(make_app_error(error_code::kDatabaseError, std::move(sync).error()));
  info.id = sync->workspace_id;
  assign_document_ids(info.files, *sync);

  // After the rows are in step and before the folder becomes current, so
  // that a failed rebuild (INDEX_ERROR) leaves the previous workspace current.
  if (auto rebuilt = rebuild_workspace_index(opened->root, opened->root_identity, info.id, persistence); !rebuilt) {
    return fail(make_app_error(error_code::kIndexError, std::move(rebuilt).error()));
  }

  if (auto made_current = set_current_workspace(state, info.id, opened->root, opened->root_identity);
      !made_current) {
    return fail(std::move(made_current).error());
  }
  // info refers into opened, so moving avoids copying the whole tree into the result.
  return std::move(info);
}

CommandResult<MarkdownDocument> read_markdown(std::string_view relative_path, WorkspaceState& state,
                                              persistence::Database& persistence) {
  auto root = current_workspace_root(state);
  if (!root) return fail(std::move(root).error());
  auto document = read_markdown_file(*root, relative_path);
  if (!document) return document;
  auto workspace_id = current_workspace_id(state);
  if (!workspace_id) return fail(std::move(workspace_id).error());
  // The lookup uses the relative path as the reader returned it, not the argument as the caller
  // wrote it.
  auto id = persistence::find_document_id(persistence, *workspace_id, document->relative_path);
  if (!id) return fail(make_app_error(error_code::kDatabaseError, std::move(id).error()));
  document->document_id = std::move(*id);
  return document;
}

}  // namespace orvane
