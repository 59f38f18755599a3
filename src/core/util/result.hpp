#pragma once

// A value or an error, with std::expected's member names so that a later move
// to std::expected only changes this file.

#include <type_traits>
#include <utility>
#include <variant>

namespace quillstead {

template <typename E> struct Failure { E error; };

// Wraps an error so that it converts into any Result with that error type.
template <typename E> Failure<std::decay_t<E>> fail(E&& error) {
  return Failure<std::decay_t<E>>{std::forward<E>(error)};
}

template <typename T, typename E> class [[nodiscard]] Result {
public:
  Result(const T& value) : m_state(std::in_place_index<0>, value) {}
  Result(T&& value) : m_state(std::in_place_index<0>, std::move(value)) {}
  template <typename F>
  Result(Failure<F> failure) : m_state(std::in_place_index<1>, std::move(failure.error)) {}

  bool has_value() const { return m_state.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return std::get<0>(m_state); }
  const T& value() const& { return std::get<0>(m_state); }
  T&& value() && { return std::get<0>(std::move(m_state)); }
  E& error() & { return std::get<1>(m_state); }
  const E& error() const& { return std::get<1>(m_state); }
  E&& error() && { return std::get<1>(std::move(m_state)); }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

private:
  std::variant<T, E> m_state;
};

// The form for operations that return nothing on success.
template <typename E> class [[nodiscard]] Result<void, E> {
public:
  Result() = default;
  template <typename F>
  Result(Failure<F> failure) : m_error(std::move(failure.error)), m_failed(true) {}

  bool has_value() const { return !m_failed; }
  explicit operator bool() const { return has_value(); }
  E& error() & { return m_error; }
  const E& error() const& { return m_error; }

private:
  E m_error{};
  bool m_failed = false;
};

// Moves the value of `read` into `field`, or passes its error on: one line per
// field for readers that fill a record field by field.
template <typename T, typename E> Result<void, E> assign(T& field, Result<T, E> read) {
  if (!read) {
    return fail(std::move(read.error()));
  }
  field = std::move(*read);
  return {};
}

} // namespace quillstead
