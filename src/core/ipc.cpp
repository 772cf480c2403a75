/*
 * Builds the answer envelopes and keeps the Responder's answer-once rule. The sink is held until
 * the first answer and then released. A Responder destroyed while still holding the sink rejects
 * the call itself.
 */
#include "core/ipc.h"

#include "core/json_writer.h"

namespace orvane {

std::string make_resolve_envelope(std::string_view json_text) {
  std::string envelope = "{\"ok\":true,\"value\":";
  // The text is pasted in unchanged, so it must already be one valid JSON value.
  envelope += json_text;
  envelope += '}';
  return envelope;
}

std::string make_reject_envelope(std::string_view json_value_text) {
  std::string envelope = "{\"ok\":false,\"error\":";
  envelope += json_value_text;
  envelope += '}';
  return envelope;
}

Responder::~Responder() {
  if (sink_) reject_text("the call was dropped without an answer");
}

void Responder::send(std::string envelope) {
  if (!sink_) return;  // answered already: a call is answered exactly once
  // The sink is taken out before it runs, so an answer sent from inside it finds the call already
  // answered.
  auto sink = std::move(sink_);
  sink_.reset();
  (*sink)(std::move(envelope));
}

void Responder::resolve_json(std::string_view json_text) { send(make_resolve_envelope(json_text)); }

void Responder::reject_json(std::string_view json_text) { send(make_reject_envelope(json_text)); }

void Responder::reject_text(std::string_view text) {
  std::string value;
  append_json_string(value, text);
  send(make_reject_envelope(value));
}

}  // namespace orvane
