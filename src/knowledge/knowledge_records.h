#pragma once
// The records the knowledge index produces and stores: headings and
// references as the parser finds them, and the resolved form the rebuild
// hands to `replace_knowledge_index`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// One heading; stored as one row of document_headings.
struct DocumentHeading {
  std::string slug;
  std::string title;  // trimmed, trailing '#' removed, never empty
  std::uint8_t level = 1;  // 1 to 6
  std::uint64_t line = 0;  // 1-based

  friend bool operator==(const DocumentHeading&, const DocumentHeading&) = default;
};

enum class ResolutionStatus { kResolved, kUnresolved, kAmbiguous };

// "resolved", "unresolved" or "ambiguous": the JSON value, the stored column
// value and the name of the matching IndexStats counter.
std::string_view resolution_status_text(ResolutionStatus status);

// One reference after resolution; stored as one row of document_references.
struct DocumentReference {
  std::string raw_target;
  std::string context;
  std::optional<std::string> target_document_id;  // present only when resolved
  std::optional<std::string> heading;
  std::optional<std::string> display_text;
  std::uint64_t line = 0;
  ResolutionStatus status = ResolutionStatus::kUnresolved;

  friend bool operator==(const DocumentReference&, const DocumentReference&) = default;
};

// One parsed and resolved document, as the rebuild stores it.
struct IndexedDocument {
  std::string document_id;
  std::vector<DocumentHeading> headings;
  std::vector<DocumentReference> references;
};

}  // namespace orvane
