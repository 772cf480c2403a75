#pragma once
// One call from the page as the shell hands it over: the command name, the
// arguments payload and the responder that answers it exactly once.
//
// Answers travel back to the bridge script (bridge.js) as one envelope text:
//   {"ok":true,"value":<result>}   or   {"ok":false,"error":<rejection>}
// The bridge script unpacks it, so the page's promise settles with the plain
// result or rejection value, never with an Error object made by the shell.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane {

// The arguments: a JSON value (the page sends an object) or a raw byte body.
using Payload = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

class Responder {
 public:
  using Sink = std::function<void(std::string envelope)>;

  Responder() = default;
  explicit Responder(Sink sink) : sink_(std::make_shared<Sink>(std::move(sink))) {}
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&&) noexcept = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  // A call dropped without an answer would leave the page's promise pending
  // for ever; answer it with a text instead.
  ~Responder();

  // Fulfils with an already written JSON text.
  void resolve_json(std::string_view json_text);
  // Rejects with an already written JSON value (an AppError object).
  void reject_json(std::string_view json_text);
  // Rejects with a plain text (the shell's own rejections).
  void reject_text(std::string_view text);

  bool answered() const { return !sink_; }

 private:
  void send(std::string envelope);

  std::shared_ptr<Sink> sink_;
};

struct Invoke {
  std::string command;
  Payload payload;
  Responder responder;
};

// Builds the envelope texts; shared with tests.
std::string make_resolve_envelope(std::string_view json_text);
std::string make_reject_envelope(std::string_view json_value_text);

}  // namespace orvane
