/*
 * Builds, adds, hashes and stores pairs of token counts. Negative numbers are clamped only in the
 * two-argument constructor; sums pass through it, while decoding fills the fields directly.
 */
#include "TarvikKit/Usage/TokenCount.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"

#include <algorithm>

TarvikTokenCount::TarvikTokenCount(std::int64_t input, std::int64_t output)
    : input(std::max<std::int64_t>(input, 0)), output(std::max<std::int64_t>(output, 0))
{}

TarvikTokenCount operator+(const TarvikTokenCount& left, const TarvikTokenCount& right)
{
    // Input and output saturate separately, so an input at the 64-bit maximum stays there while
    // the output still adds up exactly.
    return TarvikTokenCount(tarvik::saturatingAdd(left.input, right.input),
                            tarvik::saturatingAdd(left.output, right.output));
}

std::size_t std::hash<TarvikTokenCount>::operator()(const TarvikTokenCount& count) const noexcept
{
    return tarvik::HashFeed().add(count.input).add(count.output).value();
}

namespace tarvik::json {

Value Coding<TarvikTokenCount>::encode(const TarvikTokenCount& count)
{
    return ObjectWriter().set("input", count.input).set("output", count.output).take();
}

TarvikTokenCount Coding<TarvikTokenCount>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // Starting from the default constructor bypasses the clamp: a stored -5 reads back as -5.
    TarvikTokenCount count;
    count.input = object.required<std::int64_t>("input");
    count.output = object.required<std::int64_t>("output");
    return count;
}

} // namespace tarvik::json
