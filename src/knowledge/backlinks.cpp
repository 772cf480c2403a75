/*
 * Turns stored backlink rows into Backlink records for the command result. get_document_backlinks
 * runs query_backlinks and wraps any failure as a backlinks error. Otherwise it hands the rows to
 * collect_backlinks, which converts each one with make_backlink, keeping row order. write_json
 * emits each record's fields under camelCase keys.
 */
#include "knowledge/backlinks.h"

#include "core/json_writer.h"
#include "knowledge/resolver/link_resolver.h"

namespace orvane {

void write_json(JsonWriter& out, const Backlink& backlink) {
  out.begin_object();
  write_member(out, "sourceDocumentId", backlink.source_document_id);
  write_member(out, "sourceRelativePath", backlink.source_relative_path);
  write_member(out, "sourceName", backlink.source_name);
  write_member(out, "rawTarget", backlink.raw_target);
  write_member(out, "heading", backlink.heading);
  write_member(out, "displayText", backlink.display_text);
  write_member(out, "line", backlink.line);
  write_member(out, "context", backlink.context);
  out.end_object();
}

Backlink make_backlink(BacklinkRow row) {
  Backlink backlink;
  // source_name is taken from the path before the path is moved out of the row just below; doing
  // it after the move would read a moved-from string.
  backlink.source_name = std::string(file_name_or_path(row.source_relative_path));
  backlink.source_document_id = std::move(row.source_id);
  backlink.source_relative_path = std::move(row.source_relative_path);
  backlink.raw_target = std::move(row.raw_target);
  backlink.heading = std::move(row.heading);
  backlink.display_text = std::move(row.display_text);
  backlink.line = row.line;
  backlink.context = std::move(row.context);
  return backlink;
}

std::vector<Backlink> collect_backlinks(std::vector<BacklinkRow> rows) {
  std::vector<Backlink> backlinks;
  backlinks.reserve(rows.size());
  // Each row is moved from, which is possible because collect_backlinks takes the rows by value.
  for (BacklinkRow& row : rows) backlinks.push_back(make_backlink(std::move(row)));
  return backlinks;
}

CommandResult<std::vector<Backlink>> get_document_backlinks(std::string_view document_id,
                                                            persistence::Database& persistence) {
  auto rows = persistence::query_backlinks(persistence, document_id);
  if (!rows) return fail(make_app_error(error_code::kBacklinksError, std::move(rows).error()));
  return collect_backlinks(std::move(*rows));
}

}  // namespace orvane
