// One shape for every fault that comes from outside: a file, authored data, a command line, an
// input script, a disk that is full. Boundaries that read files or outside input answer a
// `Result<T>`: the value, or the `Problem` that kept it from being made. Nothing is half-applied.
//
//   Result<InputScript> script = ParseInputScript(text, "my.json");
//   if (!script) return Fail(script.Error().Message());   // "my.json: line 3, column 9: expected ..."
//   Use(*script);
//
// A `Problem` reads as the authored-data messages always have: where (the file as the user named
// it, then the JSON pointer or a location inside it) and what was expected there. Programmer
// misuse (a null the caller must never pass, an index out of range) is not a Problem: it is a
// LOOTLINE_CHECK or LOOTLINE_STOP (engine/core/Check.h).
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "engine/core/Check.h"

namespace lootline {

struct Problem {
    std::string file;      // the file or input as the user named it (assets: relative to the folder)
    std::string path;      // where inside it: a JSON pointer "/components/0/speed", "line 3, column 9", or empty
    std::string expected;  // what should have been there: "a number", "a writable folder ('out' is not one)"

    bool Empty() const { return expected.empty(); }
    // "levels/one.json: /components/0/speed: expected a number"; parts that are empty are left out.
    std::string Message() const {
        if (Empty()) return {};
        std::string m = file;
        if (!path.empty()) m += (m.empty() ? "" : ": ") + path;
        return m + (m.empty() ? "" : ": ") + "expected " + expected;
    }
};

// The value, or the problem. Test it before use (`if (!r)`); reading the value of a failed result
// or the problem of a good one is programmer misuse that stops the program (LOOTLINE_STOP).
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Problem problem) : v_(std::in_place_index<1>, std::move(problem)) {}

    bool Ok() const { return v_.index() == 0; }
    explicit operator bool() const { return Ok(); }

    T& Value() & {
        LOOTLINE_STOP(Ok(), "the value of a failed Result");
        return std::get<0>(v_);
    }
    const T& Value() const& {
        LOOTLINE_STOP(Ok(), "the value of a failed Result");
        return std::get<0>(v_);
    }
    T&& Value() && {
        LOOTLINE_STOP(Ok(), "the value of a failed Result");
        return std::get<0>(std::move(v_));
    }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }
    // For a pointer-like value (a shared_ptr) `r->f()` reaches the object pointed at.
    decltype(auto) operator->() {
        if constexpr (kPointerLike) return (Value());
        else return &Value();
    }
    decltype(auto) operator->() const {
        if constexpr (kPointerLike) return (Value());
        else return &Value();
    }

    const Problem& Error() const {
        LOOTLINE_STOP(!Ok(), "the problem of a good Result");
        return std::get<1>(v_);
    }

private:
    static constexpr bool kPointerLike = requires(T& t) { t.operator->(); };
    std::variant<T, Problem> v_;
};

// Success with nothing to hand back (a file written, a check passed).
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Problem problem) : problem_(std::move(problem)) {}

    bool Ok() const { return problem_.Empty(); }
    explicit operator bool() const { return Ok(); }
    const Problem& Error() const { return problem_; }

private:
    Problem problem_;
};

}  // namespace lootline
