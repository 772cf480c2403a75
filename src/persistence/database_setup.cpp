#include "persistence/database_setup.h"

#include <string>
#include <system_error>

#include "core/os_error.h"
#include "core/utf8.h"

namespace orvane::persistence {

// Version 1 tables: a document belongs to one workspace and is unique per (workspace_id,
// relative_path), and a NULL deleted_at marks it active, which is the pair the first index covers.
const std::string_view kSchemaVersion1 = R"(CREATE TABLE workspaces (
    id TEXT PRIMARY KEY NOT NULL,
    root_path TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    last_opened_at INTEGER NOT NULL
);

CREATE TABLE documents (
    id TEXT PRIMARY KEY NOT NULL,
    workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
    relative_path TEXT NOT NULL,
    size INTEGER NOT NULL,
    modified_at INTEGER,
    created_at INTEGER NOT NULL,
    last_seen_at INTEGER NOT NULL,
    deleted_at INTEGER,
    UNIQUE(workspace_id, relative_path)
);

CREATE INDEX idx_documents_workspace_active ON documents(workspace_id, deleted_at);
CREATE INDEX idx_documents_workspace_path ON documents(workspace_id, relative_path);
)";

const std::string_view kSchemaVersion2 = R"(CREATE TABLE document_headings (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    slug TEXT NOT NULL,
    title TEXT NOT NULL,
    level INTEGER NOT NULL CHECK(level BETWEEN 1 AND 6),
    line INTEGER NOT NULL
);

CREATE INDEX idx_document_headings_document ON document_headings(document_id);

CREATE TABLE document_references (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    source_document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    target_document_id TEXT REFERENCES documents(id) ON DELETE SET NULL,
    raw_target TEXT NOT NULL,
    heading TEXT,
    display_text TEXT,
    line INTEGER NOT NULL,
    context TEXT NOT NULL,
    resolution_status TEXT NOT NULL CHECK(resolution_status IN ('resolved', 'unresolved', 'ambiguous'))
);

CREATE INDEX idx_document_references_source ON document_references(source_document_id);
CREATE INDEX idx_document_references_target ON document_references(target_document_id);
CREATE INDEX idx_document_references_status ON document_references(resolution_status);
)";

namespace {

constexpr std::string_view kReadUserVersion = R"(PRAGMA user_version)";

Status<> create_data_dir(const std::filesystem::path& data_dir) {
  std::error_code error;
  // The error_code overload reports failure through `error` instead of throwing, and a folder that
  // already exists is not an error.
  std::filesystem::create_directories(data_dir, error);
  if (error) return fail(os_error_text(error.value()));
  return done;
}

Expected<Connection> open_connection(const std::filesystem::path& file) {
  const std::string& name = file.native();
  // Both checks run before the engine sees the path, since c_str() would end a name with an
  // embedded NUL early.
  if (!is_valid_utf8(name)) return fail(std::string("database path is not valid UTF-8 text"));
  if (name.find('\0') != std::string::npos) return fail(std::string("database path holds a NUL character"));
  sqlite3* handle = nullptr;
  const int result = sqlite3_open_v2(name.c_str(), &handle, kDatabaseOpenFlags, nullptr);
  // The handle is wrapped before the result is checked, so a handle the engine allocated on a
  // failed open is also held by Connection on the error path. When no handle was allocated,
  // sqlite3_errstr turns the bare result code into text.
  Connection connection(handle);
  if (result != SQLITE_OK) {
    return fail(handle ? engine_message(handle) : std::string(sqlite3_errstr(result)));
  }
  return connection;
}

Status<> configure_connection(sqlite3* connection) {
  // Foreign keys are switched on per connection, and the schema's cascades depend on it. WAL
  // journaling follows, then the busy timeout makes a call wait up to kBusyTimeoutMilliseconds for
  // another connection's lock instead of failing at once.
  if (auto set = set_text_pragma(connection, "foreign_keys", "ON"); !set) return set;
  if (auto set = set_text_pragma(connection, "journal_mode", "WAL"); !set) return set;
  if (sqlite3_busy_timeout(connection, kBusyTimeoutMilliseconds) != SQLITE_OK) {
    return fail(engine_message(connection));
  }
  return done;
}

Status<> migrate_to(sqlite3* connection, int version, std::string_view batch) {
  // Any failing step returns before commit, so neither the batch's tables nor the new version are
  // committed.
  auto transaction = Transaction::begin(connection);
  if (!transaction) return fail(std::move(transaction).error());
  if (auto ran = execute_batch(connection, batch); !ran) return ran;
  if (auto set = set_user_version(connection, version); !set) return set;
  return transaction->commit();
}

Status<> migrate(Database& database) {
  auto lock = lock_database(database);
  if (!lock) return fail(std::move(lock).error());
  sqlite3* connection = lock->connection();
  // Example: a new file reads 0, gets batch 1 and version 1, then the re-read sees 1 and batch 2
  // sets 2. A file at 1 goes straight to batch 2, and a file at 2 or above is left as it is. The
  // re-read uses the committed value rather than assuming batch 1 ran.
  auto version = read_user_version(connection);
  if (!version) return fail(std::move(version).error());
  if (*version == 0) {
    if (auto migrated = migrate_to(connection, 1, kSchemaVersion1); !migrated) return migrated;
  }
  version = read_user_version(connection);
  if (!version) return fail(std::move(version).error());
  if (*version < 2) return migrate_to(connection, 2, kSchemaVersion2);
  return done;
}

}  // namespace

Status<> set_text_pragma(sqlite3* connection, std::string_view name, std::string_view value) {
  std::string sql = "PRAGMA ";
  sql.append(name).append("='").append(value).append("'");
  return execute_batch(connection, sql);
}

Status<> set_user_version(sqlite3* connection, int version) {
  return execute_batch(connection, "PRAGMA user_version=" + std::to_string(version));
}

Expected<std::uint32_t> read_user_version(sqlite3* connection) {
  auto statement = Statement::prepare(connection, kReadUserVersion);
  if (!statement) return fail(std::move(statement).error());
  auto row = statement->step();
  if (!row) return fail(std::move(row).error());
  // A missing row is reported as a failure rather than read as 0.
  if (!*row) return fail(std::string("user_version returned no row"));
  auto value = statement->read_int64(0);
  if (!value) return fail("user_version: " + value.error());
  // Values below 0 or above UINT32_MAX are rejected, so -1 fails with "user_version -1 is out of
  // range for an unsigned 32-bit integer".
  if (*value < 0 || *value > static_cast<std::int64_t>(UINT32_MAX)) {
    return fail("user_version " + std::to_string(*value) + " is out of range for an unsigned 32-bit integer");
  }
  return static_cast<std::uint32_t>(*value);
}

Expected<std::unique_ptr<Database>> open_database(const std::filesystem::path& data_dir) {
  if (auto created = create_data_dir(data_dir); !created) return fail(std::move(created).error());
  auto connection = open_connection(data_dir / kDatabaseFileName);
  if (!connection) return fail(std::move(connection).error());
  if (auto configured = configure_connection(connection->get()); !configured) {
    return fail(std::move(configured).error());
  }
  auto database = std::make_unique<Database>(std::move(*connection));
  if (auto migrated = migrate(*database); !migrated) return fail(std::move(migrated).error());
  return database;
}

}  // namespace orvane::persistence
