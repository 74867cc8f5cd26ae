/*
 * Defines an exception that carries only a kind, on which both its equality and its hash rest.
 */
#pragma once

#include <cstddef>
#include <exception>
#include <functional>

// The one failure of the in-memory sample repositories: what was asked for is not held.
class TarvikMockRepositoryError : public std::exception {
public:
    enum class Kind { notFound };

    static TarvikMockRepositoryError notFound() { return TarvikMockRepositoryError(Kind::notFound); }

    Kind kind() const { return m_kind; }
    // A fixed literal, so nothing is allocated and the pointer stays valid after the exception is
    // gone.
    const char* what() const noexcept override { return "The sample repository holds no such item."; }

    friend bool operator==(const TarvikMockRepositoryError& a, const TarvikMockRepositoryError& b)
    {
        return a.m_kind == b.m_kind;
    }

private:
    // Private, so new errors are made through the named functions such as notFound.
    explicit TarvikMockRepositoryError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
};

template <>
struct std::hash<TarvikMockRepositoryError> {
    std::size_t operator()(const TarvikMockRepositoryError& error) const noexcept
    {
        // Reads the same field as operator==, so equal errors hash alike.
        return std::hash<int>{}(static_cast<int>(error.kind()));
    }
};
