/*
 * Implements the streaming JSON writer and its string escaping. Every value writer first calls
 * before_value, which uses the needs_comma_ stack and the after_key_ flag to decide whether a
 * comma goes first. The begin_* calls push a flag and the end_* calls pop it, so calls must nest
 * properly. Strings go through append_json_string, which copies well-formed UTF-8 and replaces
 * ill-formed bytes using the utf8 helpers.
 */
#include "core/json_writer.h"

#include <charconv>

#include "core/utf8.h"

namespace orvane {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
      ++i;
      continue;
    }
    const std::size_t length = utf8_sequence_length(text, i);
    if (length == 0) {
      out += kReplacementCharacter;
      // One replacement covers each ill-formed subsequence of at least one byte, so the loop
      // always moves forward.
      i += utf8_ill_formed_length(text, i);
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  out.push_back('"');
}

void JsonWriter::before_value() {
  // A value right after its key needs no comma; the key already wrote the member's comma.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!needs_comma_.empty()) {
    // Example: in {"a":1,"b":2} the key "a" finds false and sets it; the key "b" then finds true
    // and writes the comma.
    if (needs_comma_.back()) out_.push_back(',');
    needs_comma_.back() = true;
  }
}

void JsonWriter::begin_object() {
  before_value();
  out_.push_back('{');
  needs_comma_.push_back(false);
}

void JsonWriter::end_object() {
  needs_comma_.pop_back();
  out_.push_back('}');
}

void JsonWriter::begin_array() {
  before_value();
  out_.push_back('[');
  needs_comma_.push_back(false);
}

void JsonWriter::end_array() {
  needs_comma_.pop_back();
  out_.push_back(']');
}

void JsonWriter::key(std::string_view name) {
  before_value();
  append_json_string(out_, name);
  out_.push_back(':');
  after_key_ = true;
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

void JsonWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void JsonWriter::integer(std::int64_t value) {
  before_value();
  // 24 bytes hold any 64-bit integer, the longest being 20 characters, so to_chars cannot run out
  // of room.
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
  before_value();
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void JsonWriter::string(std::string_view text) {
  before_value();
  append_json_string(out_, text);
}

// The text is not checked; it must be exactly one complete JSON value.
void JsonWriter::raw(std::string_view json_text) {
  before_value();
  out_ += json_text;
}

}  // namespace orvane
