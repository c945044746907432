#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace quarrow {

// The failure side of a Result, tagged so that T and E may be the same type.
template <typename E>
struct Failed {
  E error;
};

template <typename E>
Failed<E> failed(E error) {
  return Failed<E>{std::move(error)};
}

inline Failed<std::string> failed(const char* message) { return Failed<std::string>{message}; }

// A value or the failure that stopped it; the failure is usually a sentence for the user.
template <typename T, typename E = std::string>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  template <typename F>
  Result(Failed<F> failure) : state_(std::in_place_index<1>, E(std::move(failure.error))) {}

  explicit operator bool() const { return state_.index() == 0; }
  T& operator*() { return std::get<0>(state_); }
  const T& operator*() const { return std::get<0>(state_); }
  T* operator->() { return &std::get<0>(state_); }
  const T* operator->() const { return &std::get<0>(state_); }
  E& error() { return std::get<1>(state_); }
  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// Success without a value (`return {};`) or the failure that stopped it.
template <typename E>
class Result<void, E> {
 public:
  Result() = default;
  template <typename F>
  Result(Failed<F> failure) : error_(E(std::move(failure.error))) {}

  explicit operator bool() const { return !error_; }
  E& error() { return *error_; }
  const E& error() const { return *error_; }

 private:
  std::optional<E> error_;
};

}  // namespace quarrow
