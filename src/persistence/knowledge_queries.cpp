/*
 * Reads and rewrites the knowledge index kept in document_headings and document_references, always
 * scoped through the documents table. Every public function takes the Database lock first. Reads
 * go through read_list, which prepares one fixed query, binds a single text parameter as ?1 and
 * turns each row into a struct with a row reader, with integer columns checked by read_unsigned.
 * replace_knowledge_index instead deletes the workspace's index rows and inserts the new ones, one
 * statement per row, inside a single transaction. Soft-deleted documents (non-NULL deleted_at) are
 * left out of every read here, yet their index rows are still deleted on replacement.
 */
#include "persistence/knowledge_queries.h"

#include <algorithm>

#include "persistence/database.h"

namespace orvane::persistence {
namespace {

// With no COLLATE clause the column's default binary collation applies, so "B.md" sorts before
// "a.md". kGraphDocuments below sorts case-insensitively and puts "a.md" first.
constexpr std::string_view kActiveDocumentsByPath = R"(SELECT id, relative_path FROM documents
             WHERE workspace_id = ?1 AND deleted_at IS NULL ORDER BY relative_path)";

constexpr std::string_view kGraphDocuments = R"(SELECT id, relative_path FROM documents
             WHERE workspace_id = ?1 AND deleted_at IS NULL
             ORDER BY relative_path COLLATE NOCASE)";

// Inner joins on both ends drop references with a NULL target and references touching a
// soft-deleted document. Grouping by the ordered pair gives one row per direction: three links
// from A to B and one from B to A give (A,B,3) and (B,A,1).
constexpr std::string_view kGraphEdges =
    R"(SELECT reference.source_document_id, reference.target_document_id, COUNT(*)
             FROM document_references reference
             JOIN documents source ON source.id = reference.source_document_id
             JOIN documents target ON target.id = reference.target_document_id
             WHERE source.workspace_id = ?1
               AND source.deleted_at IS NULL
               AND target.deleted_at IS NULL
               AND reference.resolution_status = 'resolved'
             GROUP BY reference.source_document_id, reference.target_document_id)";

// The subquery has no deleted_at filter, so rows of soft-deleted documents go too. Only the source
// is matched, so references from other workspaces pointing into this one stay.
constexpr std::string_view kReferenceDeletion = R"(DELETE FROM document_references WHERE source_document_id IN
             (SELECT id FROM documents WHERE workspace_id = ?1))";

constexpr std::string_view kHeadingDeletion = R"(DELETE FROM document_headings WHERE document_id IN
             (SELECT id FROM documents WHERE workspace_id = ?1))";

constexpr std::string_view kHeadingInsertion = R"(INSERT INTO document_headings (document_id, slug, title, level, line)
                     VALUES (?1, ?2, ?3, ?4, ?5))";

constexpr std::string_view kReferenceInsertion = R"(INSERT INTO document_references
                        (source_document_id, target_document_id, raw_target, heading,
                         display_text, line, context, resolution_status)
                     VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8))";

constexpr std::string_view kBacklinks =
    R"(SELECT source.id, source.relative_path, reference.raw_target, reference.heading,
                    reference.display_text, reference.line, reference.context
             FROM document_references reference
             JOIN documents source ON source.id = reference.source_document_id
             WHERE reference.target_document_id = ?1 AND source.deleted_at IS NULL
             ORDER BY source.relative_path COLLATE NOCASE, reference.line)";

// An integer column that must not be negative (a count or a line).
Expected<std::uint64_t> read_unsigned(const Statement& statement, int column) {
  auto value = statement.read_int64(column);
  if (!value) return fail(std::move(value).error());
  // The error names the column, or its index when the engine gives no name: a value of -3 in
  // column `line` fails with "column `line` holds the negative integer -3".
  if (*value < 0) {
    const char* name = sqlite3_column_name(statement.handle(), column);
    return fail("column `" + std::string(name ? name : std::to_string(column)) + "` holds the negative integer " +
                std::to_string(*value));
  }
  return static_cast<std::uint64_t>(*value);
}

Expected<DocumentRow> read_document_row(const Statement& statement) {
  auto id = statement.read_text(0);
  if (!id) return fail(std::move(id).error());
  auto path = statement.read_text(1);
  if (!path) return fail(std::move(path).error());
  return DocumentRow{std::move(*id), std::move(*path)};
}

Expected<EdgeCountRow> read_edge_row(const Statement& statement) {
  auto source = statement.read_text(0);
  if (!source) return fail(std::move(source).error());
  auto target = statement.read_text(1);
  if (!target) return fail(std::move(target).error());
  auto count = read_unsigned(statement, 2);
  if (!count) return fail(std::move(count).error());
  return EdgeCountRow{std::move(*source), std::move(*target), *count};
}

// The column indices follow the select list of kBacklinks. Only heading and display_text, columns
// 3 and 4, go through read_optional_text, matching the two optional fields of BacklinkRow.
Expected<BacklinkRow> read_backlink_row(const Statement& statement) {
  BacklinkRow row;
  auto source_id = statement.read_text(0);
  if (!source_id) return fail(std::move(source_id).error());
  row.source_id = std::move(*source_id);
  auto source_path = statement.read_text(1);
  if (!source_path) return fail(std::move(source_path).error());
  row.source_relative_path = std::move(*source_path);
  auto raw_target = statement.read_text(2);
  if (!raw_target) return fail(std::move(raw_target).error());
  row.raw_target = std::move(*raw_target);
  auto heading = statement.read_optional_text(3);
  if (!heading) return fail(std::move(heading).error());
  row.heading = std::move(*heading);
  auto display_text = statement.read_optional_text(4);
  if (!display_text) return fail(std::move(display_text).error());
  row.display_text = std::move(*display_text);
  auto line = read_unsigned(statement, 5);
  if (!line) return fail(std::move(line).error());
  row.line = *line;
  auto context = statement.read_text(6);
  if (!context) return fail(std::move(context).error());
  row.context = std::move(*context);
  return row;
}

// Runs a one-parameter query and reads every row, or fails with the first
// failure and no rows at all.
template <class Row, class ReadRow>
Expected<std::vector<Row>> read_list(sqlite3* connection, std::string_view sql, std::string_view parameter,
                                     ReadRow read_row) {
  // Row must be given at each call, because it cannot be deduced from read_row.
  auto statement = Statement::prepare(connection, sql);
  if (!statement) return fail(std::move(statement).error());
  if (auto bound = statement->bind_text(1, parameter); !bound) return fail(std::move(bound).error());
  std::vector<Row> rows;
  // A false step result ends the loop and returns the rows. Each row is read before the next step,
  // since stepping moves the statement's columns on to the next row.
  for (;;) {
    auto stepped = statement->step();
    if (!stepped) return fail(std::move(stepped).error());
    if (!*stepped) return rows;
    auto row = read_row(*statement);
    if (!row) return fail(std::move(row).error());
    rows.push_back(std::move(*row));
  }
}

// Serves the two deletions, which bind the workspace id as ?1 and return no rows, so run() is
// enough.
Status<> run_with_workspace(sqlite3* connection, std::string_view sql, std::string_view workspace_id) {
  auto statement = Statement::prepare(connection, sql);
  if (!statement) return fail(std::move(statement).error());
  if (auto bound = statement->bind_text(1, workspace_id); !bound) return bound;
  return statement->run();
}

// The rows are written one statement each, prepared afresh: the schema's
// contract is that no statement is cached or reused between rows.
Status<> insert_heading(sqlite3* connection, std::string_view document_id, const DocumentHeading& heading) {
  auto statement = Statement::prepare(connection, kHeadingInsertion);
  if (!statement) return fail(std::move(statement).error());
  // A braced list is evaluated left to right, so every bind is attempted before any result is
  // checked, and the loop returns the first failure in parameter order. A level outside 1 to 6
  // binds without error but makes run() fail on the table's CHECK.
  for (auto bound : {statement->bind_text(1, document_id), statement->bind_text(2, heading.slug),
                     statement->bind_text(3, heading.title), statement->bind_int64(4, heading.level),
                     statement->bind_saturated(5, heading.line)}) {
    if (!bound) return bound;
  }
  return statement->run();
}

Status<> insert_reference(sqlite3* connection, std::string_view document_id, const DocumentReference& reference) {
  auto statement = Statement::prepare(connection, kReferenceInsertion);
  if (!statement) return fail(std::move(statement).error());
  // The target, heading and display_text fields go through bind_optional_text, matching the
  // table's nullable columns. The status text must be one of the three values in the table's
  // CHECK, or run() fails.
  for (auto bound : {statement->bind_text(1, document_id), statement->bind_optional_text(2, reference.target_document_id),
                     statement->bind_text(3, reference.raw_target), statement->bind_optional_text(4, reference.heading),
                     statement->bind_optional_text(5, reference.display_text),
                     statement->bind_saturated(6, reference.line), statement->bind_text(7, reference.context),
                     statement->bind_text(8, resolution_status_text(reference.status))}) {
    if (!bound) return bound;
  }
  return statement->run();
}

Status<> replace_rows(sqlite3* connection, std::string_view workspace_id, const std::vector<IndexedDocument>& documents) {
  // The old rows are deleted before any insert, so nothing inserted meets the previous index. With
  // foreign keys on, every document id and target id inserted must already exist in documents, or
  // the insert fails and the caller's uncommitted transaction keeps the old rows.
  if (auto deleted = run_with_workspace(connection, kReferenceDeletion, workspace_id); !deleted) return deleted;
  if (auto deleted = run_with_workspace(connection, kHeadingDeletion, workspace_id); !deleted) return deleted;
  for (const IndexedDocument& document : documents) {
    for (const DocumentHeading& heading : document.headings) {
      if (auto inserted = insert_heading(connection, document.document_id, heading); !inserted) return inserted;
    }
    for (const DocumentReference& reference : document.references) {
      if (auto inserted = insert_reference(connection, document.document_id, reference); !inserted) return inserted;
    }
  }
  return done;
}

// Compares with std::string's operator<, byte by byte, source first and then target, so ("a","z")
// sorts before ("b","a").
bool edge_order(const EdgeCountRow& a, const EdgeCountRow& b) {
  if (a.source_document_id != b.source_document_id) return a.source_document_id < b.source_document_id;
  return a.target_document_id < b.target_document_id;
}

}  // namespace

Expected<std::vector<DocumentRow>> list_active_documents(Database& database, std::string_view workspace_id) {
  auto lock = lock_database(database);
  if (!lock) return fail(std::move(lock).error());
  return read_list<DocumentRow>(lock->connection(), kActiveDocumentsByPath, workspace_id, read_document_row);
}

Expected<GraphData> load_graph_data(Database& database, std::string_view workspace_id) {
  auto lock = lock_database(database);
  if (!lock) return fail(std::move(lock).error());
  // Both reads happen under the same lock, so no other call holding this Database's lock runs
  // between them.
  auto documents = read_list<DocumentRow>(lock->connection(), kGraphDocuments, workspace_id, read_document_row);
  if (!documents) return fail(std::move(documents).error());
  auto edges = read_list<EdgeCountRow>(lock->connection(), kGraphEdges, workspace_id, read_edge_row);
  if (!edges) return fail(std::move(edges).error());
  // The graph's edge order and walk follow this order; sorting keeps it from
  // resting on how the engine happens to plan the grouping.
  std::sort(edges->begin(), edges->end(), edge_order);
  return GraphData{std::move(*documents), std::move(*edges)};
}

Status<> replace_knowledge_index(Database& database, std::string_view workspace_id,
                                 const std::vector<IndexedDocument>& documents) {
  auto lock = lock_database(database);
  if (!lock) return fail(std::move(lock).error());
  sqlite3* connection = lock->connection();
  auto transaction = Transaction::begin(connection);
  if (!transaction) return fail(std::move(transaction).error());
  // A failing delete or insert returns before commit, leaving the transaction uncommitted so the
  // previous index rows remain.
  if (auto replaced = replace_rows(connection, workspace_id, documents); !replaced) return replaced;
  return transaction->commit();
}

Expected<std::vector<BacklinkRow>> query_backlinks(Database& database, std::string_view document_id) {
  auto lock = lock_database(database);
  if (!lock) return fail(std::move(lock).error());
  // Rows are matched on target_document_id alone, so sources from any workspace count, and the
  // join filter drops only soft-deleted sources.
  return read_list<BacklinkRow>(lock->connection(), kBacklinks, document_id, read_backlink_row);
}

}  // namespace orvane::persistence
