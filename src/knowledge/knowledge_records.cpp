/*
 * Maps each resolution status to its text; any value other than resolved or ambiguous falls
 * through to "unresolved".
 */
#include "knowledge/knowledge_records.h"

namespace orvane {

std::string_view resolution_status_text(ResolutionStatus status) {
  switch (status) {
    case ResolutionStatus::kResolved:
      return "resolved";
    case ResolutionStatus::kAmbiguous:
      return "ambiguous";
    case ResolutionStatus::kUnresolved:
      break;
  }
  return "unresolved";
}

}  // namespace orvane
