// Prints the references that the knowledge index's parser finds in each
// file named on the command line, as one JSON array with an entry per file:
// {"file", "references": [{"kind", "target", "heading", "display", "line"}]}.
// The page's differential test runs it over the same documents it renders;
// it is built with the tests and never installed.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "knowledge/parser/markdown_parser.h"

namespace {

nlohmann::json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

nlohmann::json references_json(const orvane::ParsedDocument& parsed) {
  nlohmann::json references = nlohmann::json::array();
  for (const orvane::ParsedReference& reference : parsed.references) {
    references.push_back({
        {"kind", reference.kind == orvane::ReferenceKind::kWikiLink ? "wiki" : "markdown"},
        {"target", reference.target},
        {"heading", optional_text(reference.heading)},
        {"display", optional_text(reference.display_text)},
        {"line", reference.line},
    });
  }
  return references;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: orvane-reference-dump FILE...\n";
    return 2;
  }
  nlohmann::json files = nlohmann::json::array();
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << "cannot read " << argv[i] << "\n";
      return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    files.push_back({{"file", argv[i]}, {"references", references_json(orvane::parse_markdown_knowledge(text))}});
  }
  std::cout << files.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  return 0;
}
