// Value-or-error results: every fallible operation returns one instead of throwing across a
// module border. Messages are the lower-case texts users see ("not an Ivelorn file"); an error may
// carry the causes below it, outermost first after the message itself.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ivelorn {

struct Error {
    std::string message;
    std::vector<std::string> causes;  // underlying causes, nearest first

    // This error wrapped in a new outer message; the old message becomes the first cause.
    Error wrap(std::string outer) const {
        Error e{std::move(outer), {message}};
        e.causes.insert(e.causes.end(), causes.begin(), causes.end());
        return e;
    }

    // The message and its causes on one line, as a user reads it: "write a.png: Permission
    // denied" says what went wrong where "write a.png" alone would not.
    std::string text() const {
        std::string s = message;
        for (const std::string& cause : causes) s += ": " + cause;
        return s;
    }
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : e_(std::move(error)) {}

    bool ok() const { return !e_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *e_; }

private:
    std::optional<Error> e_;
};

using Status = Result<void>;

}  // namespace ivelorn
