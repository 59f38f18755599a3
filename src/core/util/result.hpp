#pragma once

// A value or an error, with std::expected's member names so that a later move
// to std::expected only changes this file.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quillstead {

// The error of an operation whose callers only pass its text on, and what a
// Result holds unless it names another: nearly every failure ends as one line
// on standard error and nothing branches on it, so one plain record serves
// them all and passing one on needs no re-wrapping. A module keeps a record of
// its own only where its callers need more than the text: a kind to branch
// on, or a place in a file.
struct Error {
  std::string message;
};

template <typename E> struct Failure { E error; };

// Wraps an error so that it converts into any Result with that error type.
template <typename E> Failure<std::decay_t<E>> fail(E&& error) {
  return Failure<std::decay_t<E>>{std::forward<E>(error)};
}

template <typename T, typename E = Error> class [[nodiscard]] Result {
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
  E&& error() && { return std::move(m_error); }

private:
  E m_error{};
  bool m_failed = false;
};

// Moves the value of `read` into `field` (of its type, or one made from it), or
// passes its error on: one line per field for readers that fill a record field by field.
template <typename Field, typename T, typename E>
Result<void, E> assign(Field& field, Result<T, E> read) {
  if (!read) {
    return fail(std::move(read.error()));
  }
  field = std::move(*read);
  return {};
}

} // namespace quillstead

#define QUILLSTEAD_JOINED_NAME(prefix, line) prefix##line
#define QUILLSTEAD_TRY_RESULT(line) QUILLSTEAD_JOINED_NAME(try_result_, line)

// Evaluates `expression`, a Result, once, and when it failed returns its error
// from the enclosing function, whose Result takes that error type. Passing an
// error on unchanged is most of what callers do with one; this makes it a line.
#define TRY(expression)                                                                            \
  do {                                                                                             \
    if (auto try_result_ = (expression); !try_result_) {                                           \
      return ::quillstead::fail(std::move(try_result_).error());                                   \
    }                                                                                              \
  } while (false)

// As TRY, and on success moves the value into `target`: a declaration such as
// `auto text` or a variable already declared, which is why it takes no
// parentheses. Several statements, so it stands only where a declaration may,
// never as the lone body of an `if`.
#define TRY_ASSIGN(target, expression)                                                             \
  auto QUILLSTEAD_TRY_RESULT(__LINE__) = (expression);                                             \
  if (!QUILLSTEAD_TRY_RESULT(__LINE__)) {                                                          \
    return ::quillstead::fail(std::move(QUILLSTEAD_TRY_RESULT(__LINE__)).error());                 \
  }                                                                                                \
  target = *std::move(QUILLSTEAD_TRY_RESULT(__LINE__)) // NOLINT(bugprone-macro-parentheses)
