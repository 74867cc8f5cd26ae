#pragma once

namespace tarvik::views {

// The person's text size, smallest first; the last five are the accessibility sizes, larger than
// the largest standard one.
enum class DynamicTypeSize {
    xSmall,
    small,
    medium,
    large,
    xLarge,
    xxLarge,
    xxxLarge,
    accessibility1,
    accessibility2,
    accessibility3,
    accessibility4,
    accessibility5
};

constexpr bool isAccessibilitySize(DynamicTypeSize size)
{
    return size >= DynamicTypeSize::accessibility1;
}

// The environment's text size, read with `context.env<DynamicTypeSizeKey>()`.
struct DynamicTypeSizeKey {
    using Value = DynamicTypeSize;
    static Value defaultValue() { return DynamicTypeSize::large; }
};

} // namespace tarvik::views
