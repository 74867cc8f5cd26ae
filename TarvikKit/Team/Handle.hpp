#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// The short unique name of a person or an agent, and the one place that decides what one is.
struct TarvikHandle {
    // Why a handle is not acceptable, in the order the rules are tested.
#define TARVIK_ENUMERATE_HANDLE_PROBLEM(X)                                                                             \
    X(tooShort) X(tooLong) X(badCharacters) X(startsWithNumber) X(startsWithSymbol) X(reserved) X(taken)
    enum class Problem { TARVIK_ENUMERATE_HANDLE_PROBLEM(TARVIK_ENUM_CASE) };

    // In user-perceived characters of the normalised handle.
    static constexpr std::size_t minimumLength = 1;
    static constexpr std::size_t maximumLength = 20;
    static const std::set<std::string>& reserved();

    // Typed text to a handle: trimmed, lower-cased, canonically composed, one leading "@" taken
    // off, and spaces, dots and hyphens turned into "_".
    static std::string normalise(std::string_view text);
    // The first rule the handle breaks. Both the handle and the taken handles are compared
    // normalised, so "Bob" is taken when "bob" is.
    static std::optional<Problem> check(std::string_view handle, const std::set<std::string>& taken = {});
    static bool isValid(std::string_view handle, const std::set<std::string>& taken = {});
    // A handle proposed from a display name; not checked, so it may still break a rule.
    static std::string suggestion(std::string_view name);
};

TARVIK_ENUM_NAMES(TarvikHandle::Problem, TARVIK_ENUMERATE_HANDLE_PROBLEM)

// The outcome of claiming a handle.
struct TarvikHandleClaim {
#define TARVIK_ENUMERATE_HANDLE_CLAIM(X) X(claimed) X(alreadyYours) X(taken) X(invalid) X(unreachable)
    enum class Kind { TARVIK_ENUMERATE_HANDLE_CLAIM(TARVIK_ENUM_CASE) };

    Kind kind = Kind::claimed;
    std::optional<TarvikHandle::Problem> problem; // set exactly for `invalid`

    static TarvikHandleClaim invalid(TarvikHandle::Problem problem)
    {
        return {Kind::invalid, problem};
    }

    friend bool operator==(const TarvikHandleClaim&, const TarvikHandleClaim&) = default;
};

TARVIK_ENUM_NAMES(TarvikHandleClaim::Kind, TARVIK_ENUMERATE_HANDLE_CLAIM)

// Any place where handles are registered. Both calls may block (a directory elsewhere answers
// over the network), so callers make them off the main thread.
class TarvikHandleDirectory {
public:
    virtual ~TarvikHandleDirectory() = default;
    virtual bool isAvailable(std::string_view handle) = 0;
    virtual TarvikHandleClaim claim(std::string_view handle, std::string_view owner) = 0;
};

// The in-memory directory; one operation at a time. An owner holds at most one handle.
class MockHandleDirectory final : public TarvikHandleDirectory {
public:
    // The starting handles are normalised, so a look-alike of one of them is taken too.
    explicit MockHandleDirectory(const std::map<std::string, std::string>& owners = {});

    bool isAvailable(std::string_view handle) override;
    TarvikHandleClaim claim(std::string_view handle, std::string_view owner) override;
    std::optional<std::string> owner(std::string_view handle);

private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_owners; // normalised handle to owner
};
