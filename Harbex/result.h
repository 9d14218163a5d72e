// Errors as values: Error carries a message and a kind; Result<T> holds a
// value or an Error; Status is Result<void>.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace harbex {

enum class ErrKind {
  Other,
  NotExist,    // "does not exist"
  Permission,  // "permission denied"
  Exist,       // "already exists"
  Eof,         // end of input
  Interrupted, // a read cut short by Ctrl+C
  BrokenPipe,  // a write into a pipe whose reader is gone
  NoSpace,     // the disk (or the quota) is full
  CrossDevice, // a rename between two file systems
  NotEmpty,    // a directory that still holds entries
  Unsupported, // the operation is not offered here; the caller has another way
  SameFile,    // a file copied or moved onto itself
  Syntax,      // a text that does not read as what it must be (an expression)
  DivideByZero,  // a division or remainder by zero
};

struct Error {
  std::string message;
  ErrKind kind = ErrKind::Other;

  bool is(ErrKind k) const { return kind == k; }
};

inline Error makeError(std::string message, ErrKind kind = ErrKind::Other) {
  return Error{std::move(message), kind};
}

// The error of a read (or a line being edited) that Ctrl+C cut short.
inline Error interruptedError() { return makeError("interrupted", ErrKind::Interrupted); }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T valueOr(T other) const { return ok() ? std::get<0>(v_) : std::move(other); }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : err_(std::move(error)) {}

  bool ok() const { return !err_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *err_; }

 private:
  std::optional<Error> err_;
};

using Status = Result<void>;

}  // namespace harbex
