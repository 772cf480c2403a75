#pragma once
// Opening `orvane.sqlite3` and bringing its schema to version 2.
//
// The schema version lives in the pragma `user_version`: 0 runs batch 1 and
// then batch 2, 1 runs batch 2, 2 and above run nothing (a newer file is used
// as it is), and a negative value fails. Each migration is one transaction:
// a failing batch leaves the file and its version as they were.

#include <filesystem>
#include <memory>
#include <string_view>

#include "core/expected.h"
#include "persistence/database.h"

namespace orvane::persistence {

inline constexpr std::string_view kDatabaseFileName = "orvane.sqlite3";
inline constexpr int kDatabaseOpenFlags = 0x8046;  // read-write, create, URI, no engine mutex
inline constexpr int kBusyTimeoutMilliseconds = 5000;

// The CREATE statements of versions 1 and 2. The engine stores these texts in
// the file's schema table, so they are part of the file format: never edit
// them, add a new version instead.
extern const std::string_view kSchemaVersion1;
extern const std::string_view kSchemaVersion2;

// Creates `data_dir` with its missing ancestors, opens or creates
// `orvane.sqlite3` in it, sets the pragmas and the busy timeout and migrates.
// Fails with the system's text for the folder, the engine's message, or a
// description of an unreadable `user_version`; the connection is closed again
// on failure, and a migration committed before the failure stays.
Expected<std::unique_ptr<Database>> open_database(const std::filesystem::path& data_dir);

// "PRAGMA <name>='<value>'", stepped once; a row it yields is ignored.
Status<> set_text_pragma(sqlite3* connection, std::string_view name, std::string_view value);
// "PRAGMA user_version=<version>".
Status<> set_user_version(sqlite3* connection, int version);
// The pragma `user_version` as an unsigned 32-bit value.
Expected<std::uint32_t> read_user_version(sqlite3* connection);

}  // namespace orvane::persistence
