#pragma once

#include <cstddef>
#include <exception>
#include <functional>

namespace TarvikKit {

// The one failure of the in-memory sample repositories: what was asked for is not held.
class MockRepositoryError : public std::exception {
public:
    enum class Kind { notFound };

    static MockRepositoryError notFound() { return MockRepositoryError(Kind::notFound); }

    Kind kind() const { return m_kind; }
    const char* what() const noexcept override { return "The sample repository holds no such item."; }

    friend bool operator==(const MockRepositoryError& a, const MockRepositoryError& b) { return a.m_kind == b.m_kind; }

private:
    explicit MockRepositoryError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
};

} // namespace TarvikKit

template <>
struct std::hash<TarvikKit::MockRepositoryError> {
    std::size_t operator()(const TarvikKit::MockRepositoryError& error) const noexcept
    {
        return std::hash<int>{}(static_cast<int>(error.kind()));
    }
};
