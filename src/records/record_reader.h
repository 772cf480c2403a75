#pragma once
// The typed half of the strict record reader. Each function reads one value
// of a known type at the reader's position and either consumes it whole or
// fails with the text and position of the first fault in file order.
//
// Records are read from their object form (keys checked as they are read:
// an undeclared key fails with "unknown field", a repeated one with
// "duplicate field", both before the value is looked at; missing required
// keys are checked at the closing brace in declaration order) or from their
// array form (elements in declaration order; trailing fields with defaults
// may be left out). A field with a default keeps whatever value the caller
// put there before reading, so defaults apply only to absent keys.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "records/json_reader.h"

namespace orvane::records {

struct FieldSpec {
  std::string_view key;
  bool required;
};

struct RecordShape {
  std::string_view name;  // "ThemeDefinition"
  std::span<const FieldSpec> fields;
};

// Reads the value of field `index` into the record being built.
using FieldReader = std::function<ReadStatus(std::size_t index)>;

ReadStatus read_record(JsonReader& reader, const RecordShape& shape, const FieldReader& read_field);

// Inside an array whose opening bracket has been consumed: reads up to
// `count` elements, stopping early before the closing bracket; returns how
// many were read. Elements beyond `count` are left for the closing check.
ReadResult<std::size_t> read_elements_up_to(JsonReader& reader, std::size_t count,
                                            const std::function<ReadStatus(std::size_t)>& read_element);

// A JSON array of any length; `read_element` reads one element.
ReadStatus read_sequence(JsonReader& reader, const std::function<ReadStatus()>& read_element);

ReadResult<std::uint8_t> read_u8(JsonReader& reader);
ReadResult<std::string> read_text(JsonReader& reader);
// The index of the value name read, from "name" or {"name": null}.
ReadResult<std::size_t> read_enum(JsonReader& reader, std::span<const std::string_view> names);

// An enumeration stored by name: `names` holds the names in the order of the
// enumerators, the first for the value 0.
template <class Enum>
ReadResult<Enum> read_named(JsonReader& reader, std::span<const std::string_view> names) {
  auto index = read_enum(reader, names);
  if (!index) return fail(std::move(index).error());
  return static_cast<Enum>(*index);
}

template <class Enum>
std::string_view name_of(Enum value, std::span<const std::string_view> names) {
  return names[static_cast<std::size_t>(value)];
}

// Reads a value with `read` into one field of the record being built.
template <class T, class Read>
ReadStatus read_into(T& slot, Read&& read) {
  auto value = read();
  if (!value) return fail(std::move(value).error());
  slot = std::move(value).value();
  return done;
}

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string list_names(std::span<const std::string_view> names);
std::string list_keys(std::span<const FieldSpec> fields);

// Reads a whole content as one value with `read_value`, then checks that
// only white space follows. The failure is the reader's message with its
// " at line L column C" suffix.
template <class T, class ReadValue>
Expected<T, std::string> read_whole(std::string_view bytes, ReadValue&& read_value) {
  JsonReader reader(bytes);
  ReadResult<T> value = read_value(reader);
  if (!value) return fail(reader.describe(value.error()));
  if (auto ended = reader.end(); !ended) return fail(reader.describe(ended.error()));
  return std::move(value).value();
}

}  // namespace orvane::records
