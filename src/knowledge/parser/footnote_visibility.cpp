/*
 * Tracks which footnote definitions can be reached from the text outside definitions, so that
 * references inside unreachable ones can be removed. define numbers definitions from 1. note_calls
 * records the keys that each footnote calls, with 0 standing for the outside text. note_references
 * records which reference positions belong to a definition. drop_hidden removes references owned
 * by definitions that the walk never reaches.
 */
#include "knowledge/parser/footnote_visibility.h"

#include "knowledge/parser/markdown_syntax.h"

namespace orvane::knowledge {

std::uint32_t FootnoteVisibility::define(std::string_view label) {
  ++count_;
  // A repeated label keeps the number of its first definition; later definitions still get their
  // own numbers, but no call ever reaches them.
  first_definitions_.try_emplace(footnote_key(label), count_);
  return count_;
}

void FootnoteVisibility::note_references(std::size_t first, std::size_t end, std::uint32_t footnote) {
  if (footnote == 0) return;
  for (std::size_t k = first; k < end; ++k) owned_.emplace_back(k, footnote);
}

void FootnoteVisibility::note_calls(std::uint32_t footnote, std::vector<std::string>& keys) {
  if (keys.empty()) return;
  std::unordered_set<std::string>& called = calls_[footnote];
  for (std::string& key : keys) called.insert(std::move(key));
  keys.clear();
}

// A walk from the text outside the definitions along their calls.
std::vector<bool> FootnoteVisibility::find_shown() const {
  std::vector<bool> shown(count_ + 1, false);
  // The walk starts from 0, the outside text; each definition is pushed at most once, because it
  // is marked before it is pushed.
  std::vector<std::uint32_t> pending{0};
  while (!pending.empty()) {
    const auto calls = calls_.find(pending.back());
    pending.pop_back();
    if (calls == calls_.end()) continue;
    for (const std::string& key : calls->second) {
      const auto definition = first_definitions_.find(key);
      if (definition == first_definitions_.end() || shown[definition->second]) continue;
      shown[definition->second] = true;
      pending.push_back(definition->second);
    }
  }
  return shown;
}

void FootnoteVisibility::drop_hidden(std::vector<ParsedReference>& references) const {
  if (owned_.empty()) return;
  const std::vector<bool> shown = find_shown();
  std::size_t kept = 0;
  std::size_t next_owned = 0;
  for (std::size_t k = 0; k < references.size(); ++k) {
    // owned_ is advanced in step with k, so it must list reference indices in increasing order.
    if (next_owned < owned_.size() && owned_[next_owned].first == k) {
      if (!shown[owned_[next_owned++].second]) continue;
    }
    if (kept != k) references[kept] = std::move(references[k]);
    ++kept;
  }
  references.resize(kept);
}

}  // namespace orvane::knowledge
