/*
 * Implements the frame for SQLite access: a lock around the one connection that poisons itself
 * when an exception escapes while it is held, single-statement preparation with typed binds and
 * checked column reads, multi-statement batches, and a deferred transaction that rolls back unless
 * committed. Callers reach the connection through lock_database and build Statements or a
 * Transaction on the raw pointer it exposes. Failures are returned as texts, mostly the engine's
 * message for the connection.
 */
#include "persistence/database.h"

#include <chrono>
#include <climits>

#include "core/utf8.h"

namespace orvane::persistence {
namespace {

constexpr std::string_view kBeginDeferred = R"(BEGIN DEFERRED)";
constexpr std::string_view kCommit = R"(COMMIT)";
constexpr std::string_view kRollback = R"(ROLLBACK)";

bool is_blank(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
  }
  return true;
}

// Prepares the first statement of `sql`; `tail` receives the rest.
Expected<sqlite3_stmt*> prepare_first(sqlite3* connection, std::string_view sql, std::string_view& tail) {
  // sqlite3_prepare_v2 takes the length as int, so longer texts are refused before the cast could
  // truncate them.
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) return fail(std::string("statement text too long"));
  sqlite3_stmt* statement = nullptr;
  const char* end = nullptr;
  const int result = sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &statement, &end);
  if (result != SQLITE_OK) {
    // sqlite3_finalize is a harmless no-op on the null statement a failed prepare leaves.
    sqlite3_finalize(statement);
    return fail(engine_message(connection));
  }
  // The end pointer lies just past the prepared statement, so "SELECT 1; SELECT 2" leaves the tail
  // " SELECT 2".
  tail = sql.substr(static_cast<std::size_t>(end - sql.data()));
  return statement;
}

}  // namespace

std::string engine_message(sqlite3* connection) {
  const char* message = connection ? sqlite3_errmsg(connection) : nullptr;
  // A null connection or a missing message falls back to the engine's generic out-of-memory text,
  // so a failure always carries a message.
  return message ? std::string(message) : std::string(sqlite3_errstr(SQLITE_NOMEM));
}

DatabaseLock::~DatabaseLock() {
  // Only an unwind that began after construction poisons, since the count is compared with the one
  // recorded then; a moved-from lock owns nothing and marks nothing.
  if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_on_entry_) database_->poisoned_ = true;
}

Expected<DatabaseLock> lock_database(Database& database) {
  std::unique_lock<std::mutex> lock(database.mutex_);
  if (database.poisoned_) return fail(std::string(kDatabaseMutexPoisoned));
  return DatabaseLock(database, std::move(lock));
}

Expected<Statement> Statement::prepare(sqlite3* connection, std::string_view sql) {
  std::string_view tail;
  auto first = prepare_first(connection, sql, tail);
  if (!first) return fail(std::move(first).error());
  Statement statement(connection, *first);
  // A text of only whitespace or comments prepares successfully to a null statement, which is
  // refused here.
  if (!statement.statement_) return fail(std::string("statement text holds no statement"));
  // Only ASCII whitespace may follow, so even a trailing comment fails this check.
  if (!is_blank(tail)) return fail(std::string("statement text holds more than one statement"));
  return statement;
}

Status<> Statement::check_bind(int result_code) {
  if (result_code == SQLITE_OK) return done;
  return fail(engine_message(connection_));
}

Status<> Statement::bind_text(int index, std::string_view text) {
  // A null data pointer would bind NULL instead of an empty text.
  const char* data = text.data() ? text.data() : "";
  return check_bind(
      sqlite3_bind_text64(statement_.get(), index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status<> Statement::bind_optional_text(int index, const std::optional<std::string>& text) {
  return text ? bind_text(index, *text) : bind_null(index);
}

Status<> Statement::bind_int64(int index, std::int64_t value) {
  return check_bind(sqlite3_bind_int64(statement_.get(), index, value));
}

Status<> Statement::bind_saturated(int index, std::uint64_t value) {
  const std::uint64_t limit = static_cast<std::uint64_t>(kMaxStoredInteger);
  // Clamping before the signed cast makes 2^64-1 bind as 9223372036854775807 rather than -1.
  return bind_int64(index, static_cast<std::int64_t>(value > limit ? limit : value));
}

Status<> Statement::bind_null(int index) { return check_bind(sqlite3_bind_null(statement_.get(), index)); }

Expected<bool> Statement::step() {
  const int result = sqlite3_step(statement_.get());
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  return fail(engine_message(connection_));
}

Status<> Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return fail(std::move(row).error());
    if (!*row) return done;
  }
}

std::string Statement::column_label(int column) const {
  const char* name = sqlite3_column_name(statement_.get(), column);
  // Without an engine name, the label shows the column number instead.
  return "column `" + std::string(name ? name : std::to_string(column)) + "`";
}

Expected<std::string> Statement::read_text(int column) const {
  sqlite3_stmt* statement = statement_.get();
  // Checking the type first refuses an integer or blob instead of letting the engine convert it to
  // text.
  if (sqlite3_column_type(statement, column) != SQLITE_TEXT) {
    return fail(column_label(column) + " does not hold text");
  }
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  // The length is read after the text pointer, the order the engine's rules require for the two
  // calls.
  const int length = sqlite3_column_bytes(statement, column);
  if (!data) return fail(engine_message(connection_));
  std::string text(data, static_cast<std::size_t>(length));
  if (!is_valid_utf8(text)) return fail(column_label(column) + " does not hold valid UTF-8");
  return text;
}

Expected<std::optional<std::string>> Statement::read_optional_text(int column) const {
  if (sqlite3_column_type(statement_.get(), column) == SQLITE_NULL) return std::optional<std::string>();
  auto text = read_text(column);
  if (!text) return fail(std::move(text).error());
  return std::optional<std::string>(std::move(*text));
}

Expected<std::int64_t> Statement::read_int64(int column) const {
  if (sqlite3_column_type(statement_.get(), column) != SQLITE_INTEGER) {
    return fail(column_label(column) + " does not hold an integer");
  }
  return static_cast<std::int64_t>(sqlite3_column_int64(statement_.get(), column));
}

Status<> execute(sqlite3* connection, std::string_view sql) {
  auto statement = Statement::prepare(connection, sql);
  if (!statement) return fail(std::move(statement).error());
  return statement->run();
}

Status<> execute_batch(sqlite3* connection, std::string_view batch) {
  std::string_view rest = batch;
  // Statements run in order, each to its end, so a failure stops the batch with the earlier ones
  // already executed.
  while (!is_blank(rest)) {
    std::string_view tail;
    auto first = prepare_first(connection, rest, tail);
    if (!first) return fail(std::move(first).error());
    // Owning the handle finalizes it on every exit from this pass, the failure return included.
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(*first, &sqlite3_finalize);
    rest = tail;
    if (!statement) continue;  // a comment or a lone ';'
    for (;;) {
      const int result = sqlite3_step(statement.get());
      if (result == SQLITE_DONE) break;
      if (result != SQLITE_ROW) return fail(engine_message(connection));
    }
  }
  return done;
}

Expected<Transaction> Transaction::begin(sqlite3* connection) {
  // DEFERRED takes no database lock until the first read or write inside the transaction.
  if (auto begun = execute(connection, kBeginDeferred); !begun) return fail(std::move(begun).error());
  return Transaction(connection);
}

Transaction::Transaction(Transaction&& other) noexcept : connection_(other.connection_) {
  // The moved-from transaction forgets the connection, so its destructor rolls nothing back.
  other.connection_ = nullptr;
}

Transaction::~Transaction() { roll_back_if_open(); }

void Transaction::roll_back_if_open() {
  if (connection_ && !sqlite3_get_autocommit(connection_)) {
    // A failing ROLLBACK is ignored: the first error is what the caller reports.
    (void)execute(connection_, kRollback);
  }
  connection_ = nullptr;
}

Status<> Transaction::commit() {
  auto committed = execute(connection_, kCommit);
  if (!committed) {
    roll_back_if_open();
    return committed;
  }
  // Cleared on success so the destructor skips ROLLBACK; after a failed COMMIT, roll_back_if_open
  // has already cleared it.
  connection_ = nullptr;
  return done;
}

std::int64_t unix_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

}  // namespace orvane::persistence
