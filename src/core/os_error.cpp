/*
 * Builds "<description> (os error N)" from strerror_l in a C locale made once; if that locale
 * cannot be created, or no description comes back, "Unknown error" is used instead.
 */
#include "core/os_error.h"

#include <locale.h>
#include <string.h>

namespace orvane {
namespace {

locale_t c_locale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

std::string os_error_text(int error_number) {
  const char* description = c_locale() ? strerror_l(error_number, c_locale()) : "Unknown error";
  std::string text(description ? description : "Unknown error");
  text += " (os error ";
  text += std::to_string(error_number);
  text += ')';
  return text;
}

}  // namespace orvane
