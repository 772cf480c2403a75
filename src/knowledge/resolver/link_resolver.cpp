/*
 * Builds a read-only index of a workspace's documents, keyed by normalized path and by lower-cased
 * file stem, and resolves a link target written in one source document against it. look_up_target
 * collects the raw hits into a Lookup of pointers, classify turns them into a status and an id,
 * and resolve_wiki_target also copies the candidate ids when the answer is ambiguous. A
 * TargetStatus points into the index or at the source row, so both must outlive it.
 */
#include "knowledge/resolver/link_resolver.h"

#include <algorithm>
#include <cstddef>

#include "knowledge/unicode_text.h"

namespace orvane {
namespace {

constexpr std::size_t npos = std::string_view::npos;

void replace_backslashes(std::string& text) { std::replace(text.begin(), text.end(), '\\', '/'); }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A root, a network path (two slashes) or a Windows drive.
bool is_absolute_target(std::string_view t) {
  // A single leading '/' already covers the network form, and a drive needs no slash after its
  // colon, so "c:notes" counts as absolute.
  return t.starts_with('/') || (t.size() >= 2 && is_ascii_letter(t[0]) && t[1] == ':');
}

std::string_view parent_folder(std::string_view relative_path) {
  const std::size_t slash = relative_path.rfind('/');
  return slash == npos ? std::string_view() : relative_path.substr(0, slash);
}

// Walks the components of `path`: empty ones and "." are skipped, ".."
// removes the last name. nullopt when ".." would climb above the root.
std::optional<std::string> collapse_components(std::string_view path) {
  std::vector<std::string_view> names;
  std::size_t start = 0;
  // Using <= lets an empty path or a trailing '/' yield one last empty component, which is
  // skipped. Example: "a/./b/../c" keeps "a", pushes and pops "b", and joins "a/c".
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == npos ? path.size() : slash;
    const std::string_view component = path.substr(start, end - start);
    if (component == "..") {
      if (names.empty()) return std::nullopt;
      names.pop_back();
    } else if (!component.empty() && component != ".") {
      names.push_back(component);
    }
    start = end + 1;
  }
  std::string joined;
  for (const std::string_view name : names) {
    if (!joined.empty()) joined += '/';
    joined += name;
  }
  return joined;
}

// Attempt 1: the target taken relative to the source's folder.
std::optional<std::string> key_relative_to_source(std::string_view source_path, std::string_view t) {
  if (is_absolute_target(t)) return std::nullopt;
  const std::string_view folder = parent_folder(source_path);
  std::string joined;
  if (!folder.empty()) {
    joined.reserve(folder.size() + 1 + t.size());
    joined.append(folder);
    joined += '/';
  }
  joined.append(t);
  // Joining before collapsing lets ".." leave the source's folder: source "a/b/n.md" with target
  // "../c.md" joins "a/b/../c.md", collapses to "a/c.md" and normalizes to the key "a/c", the same
  // form build_link_index stores.
  auto collapsed = collapse_components(joined);
  if (!collapsed) return std::nullopt;
  return normalize_link_key(*collapsed);
}

// What a target names, pointing into the index (or at the source's id).
struct Lookup {
  const std::string* self = nullptr;                    // an empty target
  const std::string* relative = nullptr;                // path-like, attempt 1
  const std::string* from_root = nullptr;               // path-like, attempt 2
  const std::vector<std::string>* stem_ids = nullptr;   // a bare name
};

const std::string* find_path(const LinkIndex& index, const std::string& key) {
  const auto found = index.by_path.find(key);
  return found == index.by_path.end() ? nullptr : &found->second;
}

Lookup look_up_target(const LinkIndex& index, const DocumentRow& source, std::string_view target) {
  Lookup lookup;
  const std::string_view trimmed = knowledge::trim(target);
  if (trimmed.empty()) {
    lookup.self = &source.id;
    return lookup;
  }
  std::string t(trimmed);
  replace_backslashes(t);
  // After backslash conversion, a slash or a leading '.' makes a target path-like: "./a" and
  // "notes\a" are, "a.md" is not.
  if (t.find('/') != npos || t.front() == '.') {
    // Both attempts always run; a path-like target never falls back to stems.
    if (const auto key = key_relative_to_source(source.relative_path, t)) lookup.relative = find_path(index, *key);
    // The from-root key uses the target as written: normalize_link_key strips only leading "./"
    // and "/", and a ".." inside it is not collapsed.
    lookup.from_root = find_path(index, normalize_link_key(t));
    return lookup;
  }
  std::string_view bare = t;
  // Only one lower-case ".md" is cut here; the rest is lower-cased like each row's stem in
  // build_link_index, so "Plan.md" and "plan" meet at "plan".
  if (bare.ends_with(".md")) bare.remove_suffix(3);
  if (const auto found = index.by_stem.find(knowledge::lowercase_text(bare)); found != index.by_stem.end() && !found->second.empty()) {
    lookup.stem_ids = &found->second;
  }
  return lookup;
}

TargetStatus classify(const Lookup& lookup) {
  using enum ResolutionStatus;
  if (lookup.self) return {kResolved, lookup.self};
  if (lookup.stem_ids) {
    const auto& ids = *lookup.stem_ids;
    // Repeated ids in one bucket still count as one document: ["x","x"] resolves to x, while
    // ["x","y"] is ambiguous.
    const bool one = std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return id == ids.front(); });
    return one ? TargetStatus{kResolved, &ids.front()} : TargetStatus{kAmbiguous, nullptr};
  }
  // Two path hits on different ids are ambiguous; the same id, or a single hit, resolves,
  // preferring the relative one.
  if (lookup.relative && lookup.from_root && *lookup.relative != *lookup.from_root) return {kAmbiguous, nullptr};
  if (const std::string* id = lookup.relative ? lookup.relative : lookup.from_root) return {kResolved, id};
  return {kUnresolved, nullptr};
}

// The candidates of an ambiguous lookup: distinct, in byte order.
std::vector<std::string> ambiguous_candidates(const Lookup& lookup) {
  std::vector<std::string> ids;
  if (lookup.stem_ids) {
    ids = *lookup.stem_ids;
  } else {
    // Without stems, kAmbiguous means both path pointers are set and differ, so both dereferences
    // are valid here.
    ids = {*lookup.relative, *lookup.from_root};
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

}  // namespace

std::string normalize_link_key(std::string_view path) {
  std::string slashed(path);
  replace_backslashes(slashed);
  // The loops cut a view of the converted copy, so "./././a.md.md" becomes "a".
  std::string_view key = slashed;
  while (key.starts_with("./")) key.remove_prefix(2);
  while (key.starts_with('/')) key.remove_prefix(1);
  while (key.ends_with(".md")) key.remove_suffix(3);
  return knowledge::lowercase_text(key);
}

std::optional<std::string_view> file_stem(std::string_view relative_path) {
  const std::size_t slash = relative_path.rfind('/');
  const std::string_view name = slash == npos ? relative_path : relative_path.substr(slash + 1);
  if (name.empty() || name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  // Only the last dot splits: "a.b.md" gives "a.b", and ".notes" stays whole.
  if (dot == npos || dot == 0) return name;
  return name.substr(0, dot);
}

std::string_view file_name_or_path(std::string_view relative_path) {
  const std::size_t slash = relative_path.rfind('/');
  const std::string_view name = slash == npos ? relative_path : relative_path.substr(slash + 1);
  if (name.empty() || name == "..") return relative_path;
  return name;
}

LinkIndex build_link_index(const std::vector<DocumentRow>& rows) {
  LinkIndex index;
  index.by_path.reserve(rows.size());
  index.by_stem.reserve(rows.size());
  for (const DocumentRow& row : rows) {
    // Rows whose paths differ only in case or in ".md" share a key, and the later row's id wins.
    index.by_path.insert_or_assign(normalize_link_key(row.relative_path), row.id);
    if (const auto stem = file_stem(row.relative_path)) {
      index.by_stem[knowledge::lowercase_text(*stem)].push_back(row.id);
    }
  }
  return index;
}

TargetResolution resolve_to_document(std::string id) {
  TargetResolution result;
  result.candidates.push_back(id);
  result.target = std::move(id);
  result.status = ResolutionStatus::kResolved;
  return result;
}

TargetStatus classify_wiki_target(const LinkIndex& index, const DocumentRow& source, std::string_view target) {
  return classify(look_up_target(index, source, target));
}

TargetResolution resolve_wiki_target(const LinkIndex& index, const DocumentRow& source, std::string_view target) {
  const Lookup lookup = look_up_target(index, source, target);
  const TargetStatus status = classify(lookup);
  switch (status.status) {
    case ResolutionStatus::kResolved:
      return resolve_to_document(*status.target);
    case ResolutionStatus::kAmbiguous: {
      TargetResolution result;
      result.candidates = ambiguous_candidates(lookup);
      result.status = ResolutionStatus::kAmbiguous;
      return result;
    }
    case ResolutionStatus::kUnresolved:
      break;
  }
  return TargetResolution{};
}

}  // namespace orvane
