#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// Positions in a list, found by a text key that the list itself holds. One flat table of
// positions, at most half full and probed linearly, so that indexing a flowchart's nodes costs one
// allocation rather than one per node, and the keys are never copied. `keyAt(position)` gives the
// key of a stored position; it must give the same key for as long as the index is used.
class TarvikIdIndex {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit TarvikIdIndex(std::size_t expected = 0) { m_slots.resize(capacityFor(expected)); }

    // The position stored for `key`, or npos.
    template <class KeyAt>
    std::size_t find(std::string_view key, const KeyAt& keyAt) const
    {
        if (m_count == 0)
            return npos;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = std::hash<std::string_view>{}(key)&mask;; at = (at + 1) & mask) {
            const std::uint32_t slot = m_slots[at];
            if (slot == 0)
                return npos;
            if (std::string_view(keyAt(slot - 1)) == key)
                return slot - 1;
        }
    }

    // Stores `position` for `key` unless a position is stored for it already; gives the one stored.
    template <class KeyAt>
    std::size_t insert(std::string_view key, std::size_t position, const KeyAt& keyAt)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow(keyAt);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = std::hash<std::string_view>{}(key)&mask;; at = (at + 1) & mask) {
            const std::uint32_t slot = m_slots[at];
            if (slot == 0) {
                m_slots[at] = static_cast<std::uint32_t>(position + 1);
                ++m_count;
                return position;
            }
            if (std::string_view(keyAt(slot - 1)) == key)
                return slot - 1;
        }
    }

    std::size_t size() const { return m_count; }

private:
    static std::size_t capacityFor(std::size_t count)
    {
        std::size_t capacity = 16;
        while (capacity < count * 2)
            capacity *= 2;
        return capacity;
    }

    template <class KeyAt>
    void grow(const KeyAt& keyAt)
    {
        std::vector<std::uint32_t> old(m_slots.size() * 2, 0);
        old.swap(m_slots);
        const std::size_t mask = m_slots.size() - 1;
        for (const std::uint32_t slot : old) {
            if (slot == 0)
                continue;
            std::size_t at = std::hash<std::string_view>{}(std::string_view(keyAt(slot - 1))) & mask;
            while (m_slots[at] != 0)
                at = (at + 1) & mask;
            m_slots[at] = slot;
        }
    }

    // Position + 1; 0 marks an empty slot.
    std::vector<std::uint32_t> m_slots;
    std::size_t m_count = 0;
};
