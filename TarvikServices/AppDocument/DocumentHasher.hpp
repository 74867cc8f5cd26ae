#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Feeds the parts of an app document into one hash, in the order each type lists them.
class TarvikDocumentHasher {
public:
    void addIndex(std::size_t value)
    {
        const auto word = static_cast<std::uint64_t>(value);
        m_state ^= word + 0x9e3779b97f4a7c15ULL + (m_state << 6) + (m_state >> 2);
    }
    void addText(std::string_view text)
    {
        std::uint64_t bytes = 14695981039346656037ULL;
        for (const char c : text)
            bytes = (bytes ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        addIndex(static_cast<std::size_t>(bytes));
        addIndex(text.size());
    }
    void addFlag(bool flag) { addIndex(flag ? 1 : 0); }
    // Negative zero equals zero, so it hashes like it.
    void addNumber(double number)
    {
        addIndex(static_cast<std::size_t>(std::bit_cast<std::uint64_t>(number == 0 ? 0.0 : number)));
    }
    template <class T>
    void addOptional(const T& optional, auto&& addValue)
    {
        addFlag(optional.has_value());
        if (optional)
            addValue(*optional);
    }

    std::size_t finish() const { return m_state; }

private:
    std::size_t m_state = 0;
};
