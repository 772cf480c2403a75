#pragma once
// The registry of managed states, filled by the set-up and read by the
// commands: one instance per type, looked up by type, alive for the life of
// the process.

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace orvane {

class StateRegistry {
 public:
  // Registers `state`; returns false (and drops nothing already there) when
  // an instance of T is already managed.
  template <class T>
  bool manage(std::unique_ptr<T> state) {
    auto [it, inserted] = states_.try_emplace(std::type_index(typeid(T)), nullptr);
    if (!inserted) return false;
    it->second = std::shared_ptr<void>(std::move(state));
    return true;
  }

  // The managed instance of T, or nullptr when none is registered.
  template <class T>
  T* try_get() const {
    auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace orvane
