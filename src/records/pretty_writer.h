#pragma once
// The indented form of the record files: two spaces per level, one member or
// element per line, ": " after a key, {} and [] for empty containers, and no
// line break after the final closing bracket. It offers the same calls as
// JsonWriter, so one record writer serves both the compact reply form and
// the file form.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_writer.h"

namespace orvane {

class PrettyJsonWriter {
 public:
  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view name);

  void boolean(bool value);
  void unsigned_integer(std::uint64_t value);
  void string(std::string_view text);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void new_line();

  std::string out_;
  // One flag per open container: has it a member yet?
  std::vector<bool> has_members_;
  bool after_key_ = false;
};

inline void write_json(PrettyJsonWriter& out, bool value) { out.boolean(value); }
inline void write_json(PrettyJsonWriter& out, std::uint8_t value) { out.unsigned_integer(value); }
inline void write_json(PrettyJsonWriter& out, const std::string& value) { out.string(value); }

template <class T>
void write_json(PrettyJsonWriter& out, const std::vector<T>& values) {
  out.begin_array();
  for (const auto& value : values) write_json(out, value);
  out.end_array();
}

// One member of a record, for either writer.
template <class Writer, class T>
void write_field(Writer& out, std::string_view name, const T& value) {
  out.key(name);
  write_json(out, value);
}

// The whole text of `value` in the form of `Writer`: compact for replies,
// indented for files.
template <class Writer, class T>
std::string write_with(const T& value) {
  Writer out;
  write_json(out, value);
  return out.take();
}

}  // namespace orvane
