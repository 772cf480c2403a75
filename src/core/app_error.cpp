/*
 * Writes an AppError as compact JSON, code before message, and returns that text for a rejected
 * call.
 */
#include "core/app_error.h"

#include "core/json_writer.h"

namespace orvane {

void write_json(JsonWriter& out, const AppError& error) {
  out.begin_object();
  write_member(out, "code", error.code);
  write_member(out, "message", error.message);
  out.end_object();
}

std::string serialize_app_error(AppError error) {
  return to_json_text(error);
}

}  // namespace orvane
