/*
 * Folds the usage blocks of a provider's JSON events into running token counts, and renders counts
 * as short text. An event goes from read through absorb to count, which a stream decoder can also
 * call directly. The counters only rise and are never reset, so the order of events does not
 * matter and each answer needs its own meter.
 */
#include "TarvikKit/Usage/TokenMeter.hpp"

#include "TarvikPlatform/Json.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace {

// The result points into the holder and is valid only as long as the holder is; null means there
// is no usage object.
const tarvik::json::Value* usageObject(const tarvik::json::Value& holder)
{
    if (!holder.is_object())
        return nullptr;
    const auto found = holder.find("usage");
    if (found == holder.end() || !found->is_object())
        return nullptr;
    return &*found;
}

// Integers only: a count sent as a string or a fraction is not a count.
std::optional<std::int64_t> integerAt(const tarvik::json::Value& usage, const char* key)
{
    const auto found = usage.find(key);
    if (found == usage.end())
        return std::nullopt;
    // is_number_integer is also true for unsigned values, so those are excluded here and reach the
    // capped branch below.
    if (found->is_number_integer() && !found->is_number_unsigned())
        return found->get<std::int64_t>();
    // Capping comes before the cast: a value above the signed maximum would otherwise turn
    // negative and lose against the stored count.
    if (found->is_number_unsigned())
        return static_cast<std::int64_t>(
            std::min<std::uint64_t>(found->get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()));
    return std::nullopt;
}

} // namespace

void TarvikTokenMeter::read(const tarvik::json::Value& event)
{
    if (!event.is_object())
        return;
    if (const auto message = event.find("message"); message != event.end())
        if (const auto* usage = usageObject(*message))
            absorb(*usage);
    if (const auto* usage = usageObject(event))
        absorb(*usage);
}

void TarvikTokenMeter::absorb(const tarvik::json::Value& usage)
{
    // The two keys are alternative names for one number. If both appear, say 100 and 120, the
    // input becomes 120, not 220.
    for (const char* key : {"input_tokens", "prompt_tokens"})
        count(integerAt(usage, key), std::nullopt, std::nullopt);
    for (const char* key : {"output_tokens", "completion_tokens"})
        count(std::nullopt, std::nullopt, integerAt(usage, key));
    count(std::nullopt, integerAt(usage, "cache_read_input_tokens"), std::nullopt);
}

// An absent argument leaves its counter alone, and a negative one has no effect because the
// counters start at 0.
void TarvikTokenMeter::count(std::optional<std::int64_t> input, std::optional<std::int64_t> cachedInput,
                             std::optional<std::int64_t> output)
{
    if (input)
        m_input = std::max(m_input, *input);
    if (output)
        m_tokens.output = std::max(m_tokens.output, *output);
    // Cache reads come on top of the uncached input; like the other counts a repeated report
    // keeps the largest value instead of adding up.
    if (cachedInput)
        m_cacheRead = std::max(m_cacheRead, *cachedInput);
    // Rebuilt from the two maxima instead of incremented: input 100 and cache reads 900 give 1000,
    // and still 1000 when both are reported again.
    m_tokens.input = tarvik::saturatingAdd(m_input, m_cacheRead);
}

namespace {

// Always "." as the decimal separator, whatever locale the process runs in.
std::string withOneDecimal(double value, char unit)
{
    char text[32];
    // One byte is held back for the unit. The largest 64-bit count in millions takes 15
    // characters, so the buffer has ample room.
    const auto end = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 1).ptr;
    *end = unit;
    return std::string(text, end + 1);
}

} // namespace

std::string TarvikTokenFormat::shortText(std::int64_t count)
{
    if (count <= 999)
        return std::to_string(count);
    if (count <= 9999)
        return withOneDecimal(static_cast<double>(count) / 1000.0, 'k');
    // Integer division drops the remainder, so 15999 becomes 15k.
    if (count <= 999999)
        return std::to_string(count / 1000) + "k";
    return withOneDecimal(static_cast<double>(count) / 1000000.0, 'M');
}
