/*
 * Reads typed values (records, sequences, small integers, strings and enumerations) straight from
 * a JsonReader, consuming each value whole or failing at its first fault. read_record and
 * read_sequence peek the first non-white character and consume the opening bracket or brace. A
 * visitor then drives the caller's FieldReader or element reader, and close_container reads the
 * closing token whatever the members did. Each container keeps a local `first` flag that
 * has_next_element and next_key share to decide whether a comma must come before the next member.
 * Failures built without a position go through reader.fix_position before they leave the public
 * functions.
 */
#include "records/record_reader.h"

#include <vector>

namespace orvane::records {
namespace {

constexpr std::string_view kEofValue = "EOF while parsing a value";

// A failure with no position of its own; every caller passes it through fix_position before it
// leaves this file.
ReadError unplaced(std::string text) { return ReadError{std::move(text), std::nullopt}; }

// Wraps a name in backticks for messages, as `id` for id; the reserve covers the two added
// characters.
std::string quoted(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out.push_back('`');
  out.append(name);
  out.push_back('`');
  return out;
}

// Whether the array has another element; consumes the comma before it.
ReadResult<bool> has_next_element(JsonReader& reader, bool& first) {
  // `first` starts true for each container and is cleared at the first element, so only later
  // elements need a comma. With [1,] the comma is eaten and the `]` behind it fails with "trailing
  // comma", while [1 2] fails with "expected `,` or `]`".
  const auto next = reader.skip_whitespace();
  if (!next) return fail(reader.peek_error("EOF while parsing a list"));
  if (*next == ']') return false;
  if (first) {
    first = false;
    return true;
  }
  if (*next != ',') return fail(reader.peek_error("expected `,` or `]`"));
  reader.eat();
  const auto after = reader.skip_whitespace();
  // When `after` is empty (end of input) this comparison is false, so end of input falls through
  // to the EOF check below.
  if (after == ']') return fail(reader.peek_error("trailing comma"));
  if (!after) return fail(reader.peek_error(std::string(kEofValue)));
  return true;
}

// The next key of an object as decoded text, or nothing at its closing brace.
ReadResult<std::optional<std::string>> next_key(JsonReader& reader, bool& first) {
  auto next = reader.skip_whitespace();
  if (!next) return fail(reader.peek_error("EOF while parsing an object"));
  // An empty optional means the object is closed. The brace itself is left for end_map.
  if (*next == '}') return std::optional<std::string>();
  if (*next == ',' && !first) {
    reader.eat();
    next = reader.skip_whitespace();
  } else if (first) {
    first = false;
  } else {
    return fail(reader.peek_error("expected `,` or `}`"));
  }
  if (!next) return fail(reader.peek_error(std::string(kEofValue)));
  if (*next == '}') return fail(reader.peek_error("trailing comma"));
  if (*next != '"') return fail(reader.peek_error("key must be a string"));
  reader.eat();
  auto key = reader.parse_string();
  if (!key) return fail(std::move(key).error());
  return std::optional<std::string>(std::move(key).value());
}

// Stops at `]` or after as many elements as there are fields. Every field left out must be
// optional: with three required fields, [1] fails with "invalid length 1, expected struct Name
// with 3 elements", while [1,2] is accepted when only the third field has a default.
ReadStatus visit_record_array(JsonReader& reader, const RecordShape& shape, const FieldReader& read_field) {
  auto present = read_elements_up_to(reader, shape.fields.size(), read_field);
  if (!present) return fail(std::move(present).error());
  for (std::size_t i = *present; i < shape.fields.size(); ++i) {
    if (shape.fields[i].required) {
      return fail(unplaced("invalid length " + std::to_string(i) + ", expected struct " + std::string(shape.name) +
                           " with " + std::to_string(shape.fields.size()) + " elements"));
    }
  }
  return done;
}

// `seen` is indexed like shape.fields. A field is marked only after its value was read, so a
// failed read never counts as present.
ReadStatus visit_record_object(JsonReader& reader, const RecordShape& shape, const FieldReader& read_field) {
  std::vector<bool> seen(shape.fields.size(), false);
  bool first = true;
  while (true) {
    auto key = next_key(reader, first);
    if (!key) return fail(std::move(key).error());
    if (!*key) break;
    std::size_t index = 0;
    while (index < shape.fields.size() && shape.fields[index].key != **key) ++index;
    if (index == shape.fields.size()) {
      // Unknown and duplicate keys fail before the colon or the value is read, so their message
      // wins over any fault in the value that follows.
      return fail(unplaced("unknown field " + quoted(**key) + ", expected " + list_keys(shape.fields)));
    }
    if (seen[index]) return fail(unplaced("duplicate field " + quoted(**key)));
    if (auto colon = reader.parse_object_colon(); !colon) return colon;
    if (auto read = read_field(index); !read) return read;
    seen[index] = true;
  }
  // Runs only after the closing brace was seen by next_key, so a missing field is reported after
  // every written key has been checked, and in declaration order.
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    if (!seen[i] && shape.fields[i].required) {
      return fail(unplaced("missing field " + quoted(shape.fields[i].key)));
    }
  }
  return done;
}

// Runs the members of an opened container, then its closing; the first
// failure wins, but the closing is read either way, which is what places a
// failure without a position (such as a missing key) at the closing brace.
ReadStatus close_container(JsonReader& reader, ReadStatus members, bool is_object) {
  // The closing token is read before `members` is looked at, so the reader's position moves to the
  // closing token even when a member failed.
  ReadStatus closing = is_object ? reader.end_map() : reader.end_seq();
  if (!members) return members;
  return closing;
}

// Returns the index of the first name equal to the decoded string. A non-string fails as an
// invalid type expecting "variant identifier", and an unknown name lists every allowed name.
ReadResult<std::size_t> read_variant_name(JsonReader& reader, std::span<const std::string_view> names) {
  const auto next = reader.skip_whitespace();
  if (!next) return fail(reader.peek_error(std::string(kEofValue)));
  if (*next != '"') return fail(reader.fix_position(reader.peek_invalid_type("variant identifier")));
  reader.eat();
  auto text = reader.parse_string();
  if (!text) return fail(std::move(text).error());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == *text) return i;
  }
  return fail(reader.fix_position(unplaced("unknown variant " + quoted(*text) + ", expected " + list_names(names))));
}

// The unit value is only null: the `n` is eaten here and parse_ident checks the rest, "ull".
ReadStatus read_unit(JsonReader& reader) {
  const auto next = reader.skip_whitespace();
  if (!next) return fail(reader.peek_error(std::string(kEofValue)));
  if (*next != 'n') return fail(reader.fix_position(reader.peek_invalid_type("unit")));
  reader.eat();
  return reader.parse_ident("ull");
}

}  // namespace

// Returns the number of elements read: with count 3, [1,2] gives 2 and [1,2,3,4] gives 3, with
// `,4` still unread for the closing check.
ReadResult<std::size_t> read_elements_up_to(JsonReader& reader, std::size_t count,
                                            const std::function<ReadStatus(std::size_t)>& read_element) {
  bool first = true;
  for (std::size_t i = 0; i < count; ++i) {
    auto more = has_next_element(reader, first);
    if (!more) return fail(std::move(more).error());
    if (!*more) return i;
    if (auto read = read_element(i); !read) return fail(std::move(read).error());
  }
  return count;
}

ReadStatus read_record(JsonReader& reader, const RecordShape& shape, const FieldReader& read_field) {
  const auto next = reader.skip_whitespace();
  if (!next) return fail(reader.peek_error(std::string(kEofValue)));
  ReadStatus result = done;
  // Both the object form and the array form are accepted. Any other first character fails as an
  // invalid type naming the struct.
  if (*next == '[' || *next == '{') {
    reader.eat();
    const bool is_object = *next == '{';
    result = close_container(reader,
                             is_object ? visit_record_object(reader, shape, read_field)
                                       : visit_record_array(reader, shape, read_field),
                             is_object);
  } else {
    result = fail(reader.peek_invalid_type("struct " + std::string(shape.name)));
  }
  if (!result) return fail(reader.fix_position(std::move(result).error()));
  return done;
}

ReadStatus read_sequence(JsonReader& reader, const std::function<ReadStatus()>& read_element) {
  const auto next = reader.skip_whitespace();
  if (!next) return fail(reader.peek_error(std::string(kEofValue)));
  if (*next != '[') return fail(reader.fix_position(reader.peek_invalid_type("a sequence")));
  reader.eat();
  // Unlike read_elements_up_to, this loop has no limit and runs until the closing bracket or the
  // first failing element.
  auto members = [&]() -> ReadStatus {
    bool first = true;
    while (true) {
      auto more = has_next_element(reader, first);
      if (!more) return fail(std::move(more).error());
      if (!*more) return done;
      if (auto read = read_element(); !read) return read;
    }
  };
  ReadStatus result = close_container(reader, members(), false);
  if (!result) return fail(reader.fix_position(std::move(result).error()));
  return done;
}

// Accepts only a plain integer from 0 to 255. The minus sign is consumed here, and parse_number is
// told whether the number is non-negative.
ReadResult<std::uint8_t> read_u8(JsonReader& reader) {
  constexpr std::string_view kExpected = "u8";
  const auto next = reader.skip_whitespace();
  if (!next) return fail(reader.peek_error(std::string(kEofValue)));
  const bool negative = *next == '-';
  if (!negative && !(*next >= '0' && *next <= '9')) {
    return fail(reader.fix_position(reader.peek_invalid_type(kExpected)));
  }
  if (negative) reader.eat();
  auto number = reader.parse_number(!negative);
  if (!number) return fail(std::move(number).error());
  // Only the unsigned alternative can be in range. So 256 gives "invalid value: integer `256`,
  // expected u8", -1 (a signed integer) gives an invalid value, and 1.5 or -0 (both double) give
  // "invalid type: floating point ...".
  if (const auto* value = std::get_if<std::uint64_t>(&*number); value && *value <= 255) {
    return static_cast<std::uint8_t>(*value);
  }
  const std::string found = describe_number(*number);
  const std::string text =
      std::holds_alternative<double>(*number) ? invalid_type(found, kExpected) : invalid_value(found, kExpected);
  return fail(reader.fix_position(unplaced(text)));
}

ReadResult<std::string> read_text(JsonReader& reader) {
  const auto next = reader.skip_whitespace();
  if (!next) return fail(reader.peek_error(std::string(kEofValue)));
  if (*next != '"') return fail(reader.fix_position(reader.peek_invalid_type("a string")));
  reader.eat();
  return reader.parse_string();
}

ReadResult<std::size_t> read_enum(JsonReader& reader, std::span<const std::string_view> names) {
  const auto next = reader.skip_whitespace();
  if (!next) return fail(reader.peek_error(std::string(kEofValue)));
  // A bare string names the variant directly. Otherwise only the object form {"name": null} is
  // accepted.
  if (*next == '"') return read_variant_name(reader, names);
  if (*next != '{') return fail(reader.peek_error("expected value"));
  reader.eat();
  // The syntax rules of every object hold here too: a key is a string, and
  // a comma never stands before the closing brace.
  if (const auto key = reader.skip_whitespace(); key && *key != '"' && *key != '}') {
    return fail(reader.peek_error("key must be a string"));
  }
  auto index = read_variant_name(reader, names);
  if (!index) return index;
  if (auto colon = reader.parse_object_colon(); !colon) return fail(std::move(colon).error());
  if (auto unit = read_unit(reader); !unit) return fail(std::move(unit).error());
  const auto after = reader.skip_whitespace();
  if (!after) return fail(reader.error("EOF while parsing an object"));
  if (*after == ',') {
    // The error is taken before the comma is eaten, so a second member is reported at the comma.
    // If only a closing brace follows the comma, "trailing comma" is reported instead.
    const ReadError second_member = reader.error("expected value");
    reader.eat();
    if (reader.skip_whitespace() == '}') return fail(reader.peek_error("trailing comma"));
    return fail(second_member);
  }
  if (*after != '}') return fail(reader.error("expected value"));
  reader.eat();
  return index;
}

std::string list_names(std::span<const std::string_view> names) {
  // With no names at all this returns "one of " followed by nothing.
  if (names.size() == 1) return quoted(names[0]);
  if (names.size() == 2) return quoted(names[0]) + " or " + quoted(names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += quoted(names[i]);
  }
  return out;
}

std::string list_keys(std::span<const FieldSpec> fields) {
  std::vector<std::string_view> keys;
  keys.reserve(fields.size());
  for (const auto& field : fields) keys.push_back(field.key);
  return list_names(keys);
}

}  // namespace orvane::records
