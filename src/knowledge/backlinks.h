#pragma once
// get_document_backlinks: every stored reference resolved to one document,
// from sources that are not soft-deleted, as the last rebuild stored them.
// Needs no open workspace: the id alone selects, so an id from an earlier
// run still gets that run's backlinks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "persistence/knowledge_queries.h"

namespace orvane {

class JsonWriter;

struct Backlink {
  std::string source_document_id;
  std::string source_relative_path;
  std::string source_name;  // last component of the source path, extension included
  std::string raw_target;
  std::optional<std::string> heading;
  std::optional<std::string> display_text;
  std::uint64_t line = 0;
  std::string context;

  friend bool operator==(const Backlink&, const Backlink&) = default;
};

// {"sourceDocumentId","sourceRelativePath","sourceName","rawTarget","heading","displayText","line","context"}
void write_json(JsonWriter& out, const Backlink& backlink);

Backlink make_backlink(BacklinkRow row);
std::vector<Backlink> collect_backlinks(std::vector<BacklinkRow> rows);

// The command: BACKLINKS_ERROR with the query's failure text unchanged; an
// unknown id gives an empty list.
CommandResult<std::vector<Backlink>> get_document_backlinks(std::string_view document_id,
                                                            persistence::Database& persistence);

}  // namespace orvane
