#pragma once
// The one SQLite connection of the process and the frame every SQL operation
// follows.
//
// - `Database` owns the connection behind a mutex. `lock_database` is the
//   only way to reach it: it answers "database mutex poisoned" once an
//   operation has been left by an exception while it held the lock, and for
//   the rest of the process after that.
// - `Statement` prepares exactly one statement from a fixed text, binds its
//   numbered parameters (texts with their explicit length, so a U+0000 inside
//   a text is kept) and finalizes itself. Nothing is cached.
// - `Transaction` issues "BEGIN DEFERRED", and "ROLLBACK" on destruction or a
//   failed "COMMIT", but only while the connection is still inside a
//   transaction (the engine may have ended it already).
// - Every failure is a text: the engine's message, or a description of a
//   failed column read that names the column.
//
// Operations are single-threaded in practice (every command runs on the main
// thread); the mutex still serialises them, because the connection is opened
// without the engine's own mutex.

#include <sqlite3.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"

namespace orvane::persistence {

inline constexpr std::string_view kDatabaseMutexPoisoned = "database mutex poisoned";

// Largest value an INTEGER column takes; unsigned values above it saturate.
inline constexpr std::int64_t kMaxStoredInteger = INT64_MAX;

// The engine's message for the latest failure on `connection`.
std::string engine_message(sqlite3* connection);

struct ConnectionCloser {
  void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

class DatabaseLock;

class Database {
 public:
  explicit Database(Connection connection) : connection_(std::move(connection)) {}
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

 private:
  friend class DatabaseLock;
  friend Expected<DatabaseLock> lock_database(Database& database);

  std::mutex mutex_;
  bool poisoned_ = false;  // guarded by mutex_; never cleared
  Connection connection_;
};

// The connection, locked while this value lives. Destroyed during stack
// unwinding (an exception left the operation), it marks the lock poisoned
// before releasing it.
class DatabaseLock {
 public:
  DatabaseLock(DatabaseLock&& other) noexcept = default;
  DatabaseLock& operator=(DatabaseLock&&) = delete;
  ~DatabaseLock();

  sqlite3* connection() const { return database_->connection_.get(); }

 private:
  friend Expected<DatabaseLock> lock_database(Database& database);
  DatabaseLock(Database& database, std::unique_lock<std::mutex> lock)
      : database_(&database), lock_(std::move(lock)), exceptions_on_entry_(std::uncaught_exceptions()) {}

  Database* database_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_on_entry_;
};

// Blocks until the lock is free. Fails with "database mutex poisoned" (the
// lock released again) when a holder was abandoned by an exception.
Expected<DatabaseLock> lock_database(Database& database);

// One prepared statement, finalized on destruction.
class Statement {
 public:
  // Prepares `sql`, which must hold exactly one statement.
  static Expected<Statement> prepare(sqlite3* connection, std::string_view sql);

  Statement(Statement&&) noexcept = default;
  Statement& operator=(Statement&&) noexcept = default;

  // Parameters are numbered from 1 (?1, ?2, ...).
  Status<> bind_text(int index, std::string_view text);
  Status<> bind_optional_text(int index, const std::optional<std::string>& text);
  Status<> bind_int64(int index, std::int64_t value);
  // An unsigned value, saturated at kMaxStoredInteger.
  Status<> bind_saturated(int index, std::uint64_t value);
  Status<> bind_null(int index);

  // Steps once: true when a row is ready, false when the statement is done.
  Expected<bool> step();
  // Steps to the end, ignoring any rows (writes and pragma batches).
  Status<> run();

  // Column readers for the current row. A required text must be valid UTF-8
  // text; an optional text reads NULL as no value; an integer must be an
  // INTEGER. Failures name the column.
  Expected<std::string> read_text(int column) const;
  Expected<std::optional<std::string>> read_optional_text(int column) const;
  Expected<std::int64_t> read_int64(int column) const;

  sqlite3_stmt* handle() const { return statement_.get(); }

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  Statement(sqlite3* connection, sqlite3_stmt* statement) : connection_(connection), statement_(statement) {}
  Status<> check_bind(int result_code);
  std::string column_label(int column) const;

  sqlite3* connection_;
  std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

// Prepares `sql` and runs it to its end.
Status<> execute(sqlite3* connection, std::string_view sql);

// Runs every statement of `batch` in turn, each stepped once to its end.
Status<> execute_batch(sqlite3* connection, std::string_view batch);

// "BEGIN DEFERRED" ... "COMMIT". Destroyed uncommitted, it runs "ROLLBACK"
// if the connection is still inside a transaction and ignores its failure.
class Transaction {
 public:
  // Fails with the engine's message when BEGIN fails; nothing to roll back then.
  static Expected<Transaction> begin(sqlite3* connection);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();

  // "COMMIT". On failure rolls back (while still inside a transaction) and
  // returns the COMMIT error.
  Status<> commit();

 private:
  explicit Transaction(sqlite3* connection) : connection_(connection) {}
  void roll_back_if_open();

  sqlite3* connection_;  // nullptr once committed or moved from
};

// Seconds since 1970 from the system clock; 0 before 1970, saturated at
// kMaxStoredInteger.
std::int64_t unix_now();

}  // namespace orvane::persistence
