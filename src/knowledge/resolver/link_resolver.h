#pragma once
// The link index of one workspace and the resolver of link targets against
// it. Both callers (the index rebuild and resolve_wiki_link) build a fresh
// index from the active document rows for one operation; the index is then
// only read, so resolving never re-lower-cases or rebuilds anything of it.
// Nothing here fails: a target that names nothing is simply unresolved.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "knowledge/knowledge_records.h"
#include "persistence/knowledge_queries.h"

namespace orvane {

struct LinkIndex {
  // normalize_link_key(relative_path) → id; a later row replaces an earlier one.
  std::unordered_map<std::string, std::string> by_path;
  // the lower-cased file stem → every id with that stem, in row order.
  std::unordered_map<std::string, std::vector<std::string>> by_stem;
};

struct TargetResolution {
  std::vector<std::string> candidates;  // resolved: the target alone; ambiguous: ≥2 ids, byte order
  std::optional<std::string> target;    // present only when resolved
  ResolutionStatus status = ResolutionStatus::kUnresolved;

  friend bool operator==(const TargetResolution&, const TargetResolution&) = default;
};

// '\' → '/', leading "./" and then "/" removed as often as they occur,
// trailing ".md" (lower case only) removed as often as it occurs, then the
// whole text lower-cased with the root locale.
std::string normalize_link_key(std::string_view path);

// Rows as list_active_documents gives them (byte order of relative_path).
LinkIndex build_link_index(const std::vector<DocumentRow>& rows);

// Resolves `target` (a link target without heading or display text) written
// in `source`.
TargetResolution resolve_wiki_target(const LinkIndex& index, const DocumentRow& source, std::string_view target);

TargetResolution resolve_to_document(std::string id);

// The outcome of resolve_wiki_target without its candidate list, for the
// rebuild, which stores no candidates: costs no copy and no sort however
// many documents share a name. `target` points into the index or at the
// source's id, and is set only when resolved.
struct TargetStatus {
  ResolutionStatus status = ResolutionStatus::kUnresolved;
  const std::string* target = nullptr;
};
TargetStatus classify_wiki_target(const LinkIndex& index, const DocumentRow& source, std::string_view target);

// The file stem of a '/'-separated path: the last component without its last
// '.' and what follows; a name whose only '.' leads it is its own stem.
// nullopt when the path has no last component.
std::optional<std::string_view> file_stem(std::string_view relative_path);

// The last component of a '/'-separated path, or the whole path when it has none.
std::string_view file_name_or_path(std::string_view relative_path);

}  // namespace orvane
