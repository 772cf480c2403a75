/*
 * Expected holds either a T at variant index 0 or an E at index 1. A plain T converts implicitly
 * to success. fail wraps an error in Unexpected, which converts to the failure side of any
 * Expected whose E can be built from it. So `return done;` and `return fail(text);` both work in a
 * Status function.
 */
#pragma once
// A small value-or-error type. Every fallible call in Orvane returns one of
// these; errors travel as values and never as exceptions.

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace orvane {

template <class E>
struct Unexpected {
  E error;
};

template <class E>
Unexpected<std::decay_t<E>> fail(E&& error) {
  return Unexpected<std::decay_t<E>>{std::forward<E>(error)};
}

// Without this overload a string literal would decay to Unexpected<const char*>; this one makes it
// a std::string.
inline Unexpected<std::string> fail(const char* error) { return Unexpected<std::string>{error}; }

template <class T, class E = std::string>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : storage_(std::in_place_index<0>, std::move(value)) {}
  template <class G>
  Expected(Unexpected<G> error) : storage_(std::in_place_index<1>, E(std::move(error.error))) {}

  bool has_value() const { return storage_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & {
    // Reading the side that is not held breaks the precondition; callers test has_value or
    // operator bool first.
    assert(has_value());
    return std::get<0>(storage_);
  }
  const T& value() const& {
    assert(has_value());
    return std::get<0>(storage_);
  }
  T&& value() && {
    assert(has_value());
    return std::get<0>(std::move(storage_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  // On a temporary the value is moved out, so *std::move(result) does not copy.
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & {
    assert(!has_value());
    return std::get<1>(storage_);
  }
  const E& error() const& {
    assert(!has_value());
    return std::get<1>(storage_);
  }
  // std::move(result).error() moves the error out, which is how app_setup passes a lower layer's
  // failure on.
  E&& error() && {
    assert(!has_value());
    return std::get<1>(std::move(storage_));
  }

 private:
  std::variant<T, E> storage_;
};

// The success of an operation that yields nothing.
struct Done {};

template <class E = std::string>
using Status = Expected<Done, E>;

inline constexpr Done done{};

}  // namespace orvane
