#pragma once
// The byte-level half of the strict record reader: white space, strings,
// numbers, literals and the positions that every reading failure carries.
//
// Positions are byte indexes into the content. A failure made while looking
// at a byte that has not been consumed yet ("peek") is placed just past that
// byte; a failure made after consuming is placed at the current index. A
// failure that a typed reader makes without knowing where it stands (an
// unknown key, a missing key, a value out of range) has no index until the
// enclosing value reader fixes it to the current index, which is why an
// unknown key is reported past the white space that follows it and a missing
// key at the closing brace.
//
// Nothing here allocates a tree or recurses: the typed readers decide what
// each value must be before its first byte is read, so a file can never nest
// deeper than its record type.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "records/value_text.h"

namespace orvane::records {

struct ReadError {
  std::string text;
  std::optional<std::size_t> index;  // empty until a value reader fixes it
};

template <class T>
using ReadResult = Expected<T, ReadError>;
using ReadStatus = Status<ReadError>;


class JsonReader {
 public:
  explicit JsonReader(std::string_view bytes) : bytes_(bytes) {}

  // Skips the four white-space bytes and returns the next byte without
  // consuming it, or nothing at the end of the content.
  std::optional<unsigned char> skip_whitespace();
  std::optional<unsigned char> peek() const;
  void eat() { ++index_; }

  ReadError error(std::string text) const { return ReadError{std::move(text), index_}; }
  ReadError peek_error(std::string text) const;
  // Places a failure that has no position yet at the current index.
  ReadError fix_position(ReadError failure) const;

  // Reads a string whose opening quotation mark has been consumed; the
  // result is the decoded text, always valid UTF-8.
  ReadResult<std::string> parse_string();
  // Reads a number whose sign, if any, has been consumed.
  ReadResult<JsonNumber> parse_number(bool positive);
  // Consumes `rest`, the remaining letters of null, true or false.
  ReadStatus parse_ident(std::string_view rest);
  ReadStatus parse_object_colon();

  // The invalid-type failure for the value that starts at the next byte,
  // against `expected`; reads that value's scalar to describe it.
  ReadError peek_invalid_type(std::string_view expected);

  // The closing of an object or array whose members have been read.
  ReadStatus end_map();
  ReadStatus end_seq();
  // Only white space may follow the record.
  ReadStatus end();

  // "<text> at line L column C", for a failure of this content.
  std::string describe(const ReadError& failure) const;

 private:
  ReadStatus parse_escape(std::string& out);
  ReadStatus parse_unicode_escape(std::string& out);
  ReadResult<std::uint16_t> decode_hex_escape();
  ReadResult<JsonNumber> parse_beyond_u64(std::size_t start);
  ReadResult<JsonNumber> parse_digits_as_float(std::size_t start);

  std::string_view bytes_;
  std::size_t index_ = 0;
};

}  // namespace orvane::records
