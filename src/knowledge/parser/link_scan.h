#pragma once
// The link scan of one line, used by parse_markdown_knowledge.

#include <cstdint>
#include <string_view>
#include <vector>

#include "knowledge/parser/markdown_parser.h"

namespace orvane::knowledge {

// Appends the wiki links and ".md" Markdown links of `line` to `out`, left
// to right, each with `line_number` and the line's context. Linear in the
// line's length: every search for a closing delimiter only moves forward.
void scan_line_links(std::string_view line, std::uint64_t line_number, std::vector<ParsedReference>& out);

// The context of a line: trimmed, cut after 240 characters.
std::string_view line_context(std::string_view line);

}  // namespace orvane::knowledge
