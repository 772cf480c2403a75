/*
 * Records one scan of a workspace folder in the workspaces and documents tables and returns the
 * ids the rest of the program uses. Under the Database lock and one transaction, it finds or
 * creates the workspace by root_path and upserts it. It then marks all that workspace's active
 * documents deleted at `now` and upserts each scanned file, which clears deleted_at again, so
 * files missing from the scan stay soft-deleted with the scan's time. Existing rows keep their
 * ids, new rows get fresh random UUIDs, and the returned map links each scanned relative_path to
 * its document id.
 */
#include "persistence/workspace_sync.h"

#include <uuid/uuid.h>

namespace orvane::persistence {
namespace {

constexpr std::string_view kWorkspaceLookup = R"(SELECT id FROM workspaces WHERE root_path = ?1)";

// ?4 fills both created_at and last_opened_at on insert. On a root_path conflict only name and
// last_opened_at change, so the stored id and created_at survive.
constexpr std::string_view kWorkspaceUpsert =
    R"(INSERT INTO workspaces (id, root_path, name, created_at, last_opened_at)
         VALUES (?1, ?2, ?3, ?4, ?4)
         ON CONFLICT(root_path) DO UPDATE SET name = excluded.name, last_opened_at = excluded.last_opened_at)";

constexpr std::string_view kSoftDeletion =
    R"(UPDATE documents SET deleted_at = ?1 WHERE workspace_id = ?2 AND deleted_at IS NULL)";

constexpr std::string_view kDocumentLookup =
    R"(SELECT id FROM documents WHERE workspace_id = ?1 AND relative_path = ?2)";

// On an existing (workspace_id, relative_path) the row keeps its id and created_at while size and
// times are refreshed. Setting deleted_at to NULL undoes the soft deletion made earlier in the
// same run.
constexpr std::string_view kDocumentUpsert = R"(INSERT INTO documents
            (id, workspace_id, relative_path, size, modified_at, created_at, last_seen_at, deleted_at)
         VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, NULL)
         ON CONFLICT(workspace_id, relative_path) DO UPDATE SET
            size = excluded.size,
            modified_at = excluded.modified_at,
            last_seen_at = excluded.last_seen_at,
            deleted_at = NULL)";

constexpr std::string_view kActiveDocumentLookup = R"(SELECT id FROM documents
                 WHERE workspace_id = ?1 AND relative_path = ?2 AND deleted_at IS NULL)";

// The `id` of the first row of a one-parameter-pair lookup, or no value when
// there is no row.
Expected<std::optional<std::string>> look_up_id(sqlite3* connection, std::string_view sql,
                                                std::string_view first, std::optional<std::string_view> second) {
  auto statement = Statement::prepare(connection, sql);
  if (!statement) return fail(std::move(statement).error());
  if (auto bound = statement->bind_text(1, first); !bound) return fail(std::move(bound).error());
  // ?2 is bound only when `second` has a value, since kWorkspaceLookup takes a single parameter.
  if (second) {
    if (auto bound = statement->bind_text(2, *second); !bound) return fail(std::move(bound).error());
  }
  auto row = statement->step();
  if (!row) return fail(std::move(row).error());
  // Only the first row is read. No row is a success with an empty optional, kept apart from a
  // failure.
  if (!*row) return std::optional<std::string>();
  auto id = statement->read_text(0);
  if (!id) return fail(std::move(id).error());
  return std::optional<std::string>(std::move(*id));
}

Status<> upsert_workspace(sqlite3* connection, std::string_view id, std::string_view root_path,
                          std::string_view name, std::int64_t now) {
  auto statement = Statement::prepare(connection, kWorkspaceUpsert);
  if (!statement) return fail(std::move(statement).error());
  for (auto bound : {statement->bind_text(1, id), statement->bind_text(2, root_path), statement->bind_text(3, name),
                     statement->bind_int64(4, now)}) {
    if (!bound) return bound;
  }
  return statement->run();
}

Status<> soft_delete_documents(sqlite3* connection, std::string_view workspace_id, std::int64_t now) {
  auto statement = Statement::prepare(connection, kSoftDeletion);
  if (!statement) return fail(std::move(statement).error());
  for (auto bound : {statement->bind_int64(1, now), statement->bind_text(2, workspace_id)}) {
    if (!bound) return bound;
  }
  return statement->run();
}

Status<> upsert_document(sqlite3* connection, std::string_view id, std::string_view workspace_id,
                         const ScannedFile& file, std::int64_t now) {
  auto statement = Statement::prepare(connection, kDocumentUpsert);
  if (!statement) return fail(std::move(statement).error());
  // A time that does not fit a stored integer is unknown rather than wrong.
  const bool modified_fits =
      file.modified_at && *file.modified_at <= static_cast<std::uint64_t>(kMaxStoredInteger);
  // A missing modification time and one above kMaxStoredInteger both bind NULL to ?5, so only
  // values that pass the check are cast to int64.
  for (auto bound : {statement->bind_text(1, id), statement->bind_text(2, workspace_id),
                     statement->bind_text(3, file.relative_path), statement->bind_saturated(4, file.size),
                     modified_fits ? statement->bind_int64(5, static_cast<std::int64_t>(*file.modified_at))
                                   : statement->bind_null(5),
                     statement->bind_int64(6, now)}) {
    if (!bound) return bound;
  }
  return statement->run();
}

Expected<std::string> sync_document(sqlite3* connection, std::string_view workspace_id, const ScannedFile& file,
                                    std::int64_t now) {
  // The lookup ignores deleted_at, so a file that vanished and came back gets its old id. The id
  // has to be known before the upsert, because the upsert's conflict branch keeps the stored id
  // and returns nothing.
  auto found = look_up_id(connection, kDocumentLookup, workspace_id, file.relative_path);
  if (!found) return fail(std::move(found).error());
  std::string id = *found ? std::move(**found) : new_uuid_v4();
  if (auto written = upsert_document(connection, id, workspace_id, file, now); !written) {
    return fail(std::move(written).error());
  }
  return id;
}

// Steps 4 to 8 of a run, inside the open transaction.
Expected<WorkspaceSync> sync_rows(sqlite3* connection, std::string_view root_path, std::string_view name,
                                  const std::vector<ScannedFile>& files, std::int64_t now) {
  auto found = look_up_id(connection, kWorkspaceLookup, root_path, std::nullopt);
  if (!found) return fail(std::move(found).error());
  WorkspaceSync sync;
  // As for documents, an existing workspace keeps its id and a fresh UUID is made only when
  // root_path is unknown.
  sync.workspace_id = *found ? std::move(**found) : new_uuid_v4();
  if (auto written = upsert_workspace(connection, sync.workspace_id, root_path, name, now); !written) {
    return fail(std::move(written).error());
  }
  // Soft deletion runs after the workspace upsert and before any document upsert. Run after the
  // documents, it would also mark the files just scanned as deleted.
  if (auto deleted = soft_delete_documents(connection, sync.workspace_id, now); !deleted) {
    return fail(std::move(deleted).error());
  }
  sync.document_ids.reserve(files.size());
  for (const ScannedFile& file : files) {
    auto id = sync_document(connection, sync.workspace_id, file, now);
    if (!id) return fail(std::move(id).error());
    // When two scanned files share a relative_path, the second lookup finds the row the first just
    // wrote, so both map to the same id and the later file's size and times are stored.
    sync.document_ids.insert_or_assign(file.relative_path, std::move(*id));
  }
  return sync;
}

}  // namespace

std::string new_uuid_v4() {
  uuid_t bytes;
  uuid_generate_random(bytes);
  // The buffer holds the 36 characters of lowercase hex and hyphens that uuid_unparse_lower
  // writes, plus its terminating NUL, which the string leaves out.
  char text[37];
  uuid_unparse_lower(bytes, text);
  return std::string(text, 36);
}

Expected<WorkspaceSync> sync_workspace_documents(Database& database, std::string_view root_path,
                                                 std::string_view name, const std::vector<ScannedFile>& files) {
  // Takes the current Unix time, and sync_workspace_documents_at does the work with that explicit
  // time.
  return sync_workspace_documents_at(database, root_path, name, files, unix_now());
}

Expected<WorkspaceSync> sync_workspace_documents_at(Database& database, std::string_view root_path,
                                                    std::string_view name, const std::vector<ScannedFile>& files,
                                                    std::int64_t now) {
  auto lock = lock_database(database);
  if (!lock) return fail(std::move(lock).error());
  sqlite3* connection = lock->connection();
  auto transaction = Transaction::begin(connection);
  if (!transaction) return fail(std::move(transaction).error());
  auto sync = sync_rows(connection, root_path, name, files, now);
  if (!sync) return sync;  // the transaction rolls back
  // A failed commit also turns the result into an error, so callers never get ids from an
  // uncommitted run.
  if (auto committed = transaction->commit(); !committed) return fail(std::move(committed).error());
  return sync;
}

Expected<std::string> find_document_id(Database& database, std::string_view workspace_id,
                                       std::string_view relative_path) {
  auto lock = lock_database(database);
  if (!lock) return fail(std::move(lock).error());
  auto found = look_up_id(lock->connection(), kActiveDocumentLookup, workspace_id, relative_path);
  if (!found) return fail(std::move(found).error());
  // Only active rows match, so a soft-deleted path fails with kDocumentIdentityNotFound just like
  // a path never seen.
  if (!*found) return fail(std::string(kDocumentIdentityNotFound));
  return std::move(**found);
}

}  // namespace orvane::persistence
