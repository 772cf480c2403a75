#pragma once
// Compact JSON written straight into one growing buffer. Records are written
// member by member in their declared order, without building a JSON tree.
//
// Strings: only '"', '\\' and U+0000..U+001F are escaped; every other
// character goes out as its UTF-8 bytes. Bytes that are not valid UTF-8 (a
// Linux file name, an engine message) are written as U+FFFD, one for each
// ill-formed subsequence, so writing
// never fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class JsonWriter {
 public:
  JsonWriter() { out_.reserve(128); }

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);

  void null();
  void boolean(bool value);
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  void string(std::string_view text);
  // Inserts an already written JSON text as one value.
  void raw(std::string_view json_text);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();

  std::string out_;
  // One flag per open container: does the next value need a comma first?
  std::vector<bool> needs_comma_;
  bool after_key_ = false;
};

// Appends `text` as a JSON string literal (quotes included) to `out`.
void append_json_string(std::string& out, std::string_view text);

// Writers for plain values, so records can write their members uniformly.
inline void write_json(JsonWriter& out, bool value) { out.boolean(value); }
inline void write_json(JsonWriter& out, std::int64_t value) { out.integer(value); }
inline void write_json(JsonWriter& out, std::uint64_t value) { out.unsigned_integer(value); }
inline void write_json(JsonWriter& out, int value) { out.integer(value); }
inline void write_json(JsonWriter& out, unsigned value) { out.unsigned_integer(value); }
inline void write_json(JsonWriter& out, std::string_view value) { out.string(value); }
inline void write_json(JsonWriter& out, const std::string& value) { out.string(value); }
inline void write_json(JsonWriter& out, const char* value) { out.string(value); }

template <class T>
void write_json(JsonWriter& out, const std::optional<T>& value) {
  if (value) {
    write_json(out, *value);
  } else {
    out.null();
  }
}

template <class T>
void write_json(JsonWriter& out, const std::vector<T>& values) {
  out.begin_array();
  for (const auto& value : values) write_json(out, value);
  out.end_array();
}

// Writes one member: the key, then the value through its writer.
template <class T>
void write_member(JsonWriter& out, std::string_view name, const T& value) {
  out.key(name);
  write_json(out, value);
}

// The compact JSON text of any value that has a write_json overload.
template <class T>
std::string to_json_text(const T& value) {
  JsonWriter out;
  write_json(out, value);
  return out.take();
}

}  // namespace orvane
