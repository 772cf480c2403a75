#pragma once
// RgbColor: one colour of a theme or a callout, written and read only as an
// array of exactly three integers from 0 to 255, such as [250, 248, 240].

#include <cstdint>

#include "records/record_reader.h"

namespace orvane {

struct RgbColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

// Fewer than three elements fail with "invalid length N, expected an array
// of length 3"; a fourth with "trailing characters".
records::ReadResult<RgbColor> read_rgb_color(records::JsonReader& reader);

template <class Writer>
void write_json(Writer& out, const RgbColor& color) {
  out.begin_array();
  out.unsigned_integer(color.red);
  out.unsigned_integer(color.green);
  out.unsigned_integer(color.blue);
  out.end_array();
}

}  // namespace orvane
