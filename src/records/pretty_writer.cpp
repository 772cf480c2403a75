/*
 * PrettyJsonWriter builds indented text as the calls arrive. has_members_ holds one flag per open
 * container, and before_value writes the comma and line break between members, except right after
 * a key. close breaks the line only when the container had a member, so empty ones come out as {}
 * and [].
 */
#include "records/pretty_writer.h"

#include "core/json_writer.h"

namespace orvane {

void PrettyJsonWriter::new_line() {
  out_.push_back('\n');
  out_.append(2 * has_members_.size(), ' ');
}

void PrettyJsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // A value outside any container gets no separator or line break.
  if (has_members_.empty()) return;
  if (has_members_.back()) out_.push_back(',');
  has_members_.back() = true;
  new_line();
}

void PrettyJsonWriter::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  has_members_.push_back(false);
}

void PrettyJsonWriter::close(char bracket) {
  const bool had_members = has_members_.back();
  has_members_.pop_back();
  if (had_members) new_line();
  out_.push_back(bracket);
}

void PrettyJsonWriter::key(std::string_view name) {
  before_value();
  append_json_string(out_, name);
  out_ += ": ";
  after_key_ = true;
}

void PrettyJsonWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void PrettyJsonWriter::unsigned_integer(std::uint64_t value) {
  before_value();
  out_ += std::to_string(value);
}

void PrettyJsonWriter::string(std::string_view text) {
  before_value();
  append_json_string(out_, text);
}

}  // namespace orvane
