#include "themes/name_order.h"

#include <unicode/ucasemap.h>

#include <memory>

namespace orvane {
namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// Opening a case map resolves the locale, which costs far more than one
// mapping; the map is read-only once open, so one serves every thread.
const UCaseMap* root_case_map() {
  static const std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    // "" is the root locale: no Turkish or Lithuanian special cases.
    std::unique_ptr<UCaseMap, CaseMapCloser> opened(ucasemap_open("", U_FOLD_CASE_DEFAULT, &status));
    if (U_FAILURE(status)) opened.reset();
    return opened;
  }();
  return map.get();
}

}  // namespace

std::string lowercase_name(std::string_view name) {
  const UCaseMap* map = root_case_map();
  if (!map) return std::string(name);
  std::string lowered(name.size() + 16, '\0');
  while (true) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucasemap_utf8ToLower(map, lowered.data(), static_cast<int32_t>(lowered.size()),
                                                name.data(), static_cast<int32_t>(name.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      lowered.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::string(name);
    lowered.resize(static_cast<std::size_t>(length));
    return lowered;
  }
}

bool compare_names_lowercase(std::string_view a, std::string_view b) {
  // std::string compares as unsigned bytes (char_traits<char>::lt), which is
  // the code-point order of UTF-8, and a prefix sorts first.
  return lowercase_name(a) < lowercase_name(b);
}

}  // namespace orvane
