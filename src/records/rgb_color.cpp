/*
 * Reads an RgbColor from a JSON array of exactly three u8 elements. read_elements_up_to reads at
 * most three elements and hands each index to a lambda, which stores read_u8's result into the
 * matching component. A short array becomes a failure with no position. The closing bracket is
 * then read whatever happened, the first failure wins, and fix_position places it.
 */
#include "records/rgb_color.h"

namespace orvane {

records::ReadResult<RgbColor> read_rgb_color(records::JsonReader& reader) {
  using records::ReadStatus;
  constexpr std::string_view kExpected = "an array of length 3";
  const auto next = reader.skip_whitespace();
  if (!next) return fail(reader.peek_error("EOF while parsing a value"));
  if (*next != '[') return fail(reader.fix_position(reader.peek_invalid_type(kExpected)));
  reader.eat();
  RgbColor color;
  // Indexed by element position, so element 0 goes to red, 1 to green and 2 to blue.
  std::uint8_t* components[] = {&color.red, &color.green, &color.blue};
  // Exactly three elements are asked for; anything after the third is left
  // to the closing bracket check, which reports it as trailing characters.
  auto present = records::read_elements_up_to(reader, 3, [&](std::size_t index) -> ReadStatus {
    auto component = records::read_u8(reader);
    if (!component) return fail(std::move(component).error());
    *components[index] = *component;
    return done;
  });
  ReadStatus members = done;
  if (!present) {
    members = fail(std::move(present).error());
  } else if (*present < 3) {
    members = fail(records::ReadError{
        "invalid length " + std::to_string(*present) + ", expected " + std::string(kExpected), std::nullopt});
  }
  ReadStatus closing = reader.end_seq();
  // Members are checked first, so a member fault wins over a fault at the closing bracket.
  ReadStatus result = !members ? std::move(members) : std::move(closing);
  if (!result) return fail(reader.fix_position(std::move(result).error()));
  return color;
}

}  // namespace orvane
