#pragma once
// Which footnote definitions of one document the page shows, and so which
// of their links the index keeps. The page shows a definition only where a
// call it shows names it: from the text outside any definition, or from a
// definition shown so. Only the first definition of a label counts.
//
// The parser numbers definitions from 1 as they open (0 stands for the text
// outside them), tells which references stand in which definition and which
// labels each definition calls, and at the end drops the references of the
// definitions nobody shows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "knowledge/parser/markdown_parser.h"

namespace orvane::knowledge {

class FootnoteVisibility {
 public:
  // Opens the next definition, of `label`; answers its number.
  std::uint32_t define(std::string_view label);

  // The references [first, end) of the document's list stand in
  // `footnote`; nothing is noted for 0.
  void note_references(std::size_t first, std::size_t end, std::uint32_t footnote);

  // `footnote` (0 for the text outside) calls the labels of `keys`, as
  // footnote_key gives them; `keys` is emptied.
  void note_calls(std::uint32_t footnote, std::vector<std::string>& keys);

  // Removes from `references` those standing in a definition nobody shows,
  // keeping the order of the rest.
  void drop_hidden(std::vector<ParsedReference>& references) const;

 private:
  std::vector<bool> find_shown() const;

  std::uint32_t count_ = 0;
  std::unordered_map<std::string, std::uint32_t> first_definitions_;
  // Each reference standing in a definition, by its place in the list, in
  // ascending order, with the definition.
  std::vector<std::pair<std::size_t, std::uint32_t>> owned_;
  std::unordered_map<std::uint32_t, std::unordered_set<std::string>> calls_;
};

}  // namespace orvane::knowledge
