/*
 * Reads a value that holds a text, a number or a flag as any of the three, and carries it to the
 * document hash and to and from JSON. The order of the variant's alternatives is shared state: its
 * index is hashed and also picks the JSON key, so the two uses and the name table must change
 * together. Conversions between text and number go through the two free functions, which ignore
 * the process's locale.
 */
#include "TarvikServices/AppDocument/Value.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/SortedJsonWriter.hpp"
#include "TarvikServices/AppDocument/DocumentHasher.hpp"

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

std::optional<double> tarvikNumberFromText(const std::string& text)
{
    // strtod skips leading white space itself; the text must spell the number and nothing else.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    // Made once and kept for later calls. Plain strtod would follow the process's locale, where a
    // decimal comma could end "1.5" at the dot.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    errno = 0;
    const double number = ::strtod_l(text.c_str(), &end, cLocale);
    // Stopping short of the end rejects "12px" and text with an embedded null. ERANGE alone is not
    // enough to refuse: "1e999" overflows to infinity and is refused, a tiny number that
    // underflows is kept, and a spelled "inf" sets no error and passes.
    if (end != text.c_str() + text.size() || (errno == ERANGE && std::isinf(number)))
        return std::nullopt;
    return number;
}

std::string tarvikNumberText(double number)
{
    // The bound keeps the cast within long long and sends infinity, which equals its own
    // truncation, to the general form. NaN fails the first test. So 3.0 gives "3" and 0.5 gives
    // "0.5".
    if (std::trunc(number) == number && std::fabs(number) < 1e15)
        return std::to_string(static_cast<long long>(number));
    std::array<char, 64> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    return std::string(buffer.data(), written.ptr);
}

std::string TarvikValue::asText() const
{
    if (const auto* text = std::get_if<std::string>(&payload))
        return *text;
    if (const auto* flag = std::get_if<bool>(&payload))
        return *flag ? "true" : "false";
    return tarvikNumberText(std::get<double>(payload));
}

double TarvikValue::asNumber() const
{
    if (const auto* number = std::get_if<double>(&payload))
        return *number;
    if (const auto* flag = std::get_if<bool>(&payload))
        return *flag ? 1 : 0;
    return tarvikNumberFromText(std::get<std::string>(payload)).value_or(0);
}

bool TarvikValue::asFlag() const
{
    if (const auto* flag = std::get_if<bool>(&payload))
        return *flag;
    if (const auto* number = std::get_if<double>(&payload))
        return *number != 0; // NaN compares unequal to zero, so it is true
    const auto& text = std::get<std::string>(payload);
    return !text.empty() && text != "false";
}

void TarvikValue::hashInto(TarvikDocumentHasher& hasher) const
{
    // The kind goes in before the content, so the number 1 and the flag true, which compare
    // unequal, also differ in what is hashed.
    hasher.addIndex(payload.index());
    if (const auto* text = std::get_if<std::string>(&payload))
        hasher.addText(*text);
    else if (const auto* number = std::get_if<double>(&payload))
        hasher.addNumber(*number);
    else
        hasher.addFlag(std::get<bool>(payload));
}

std::optional<TarvikValue> tarvikScalarValue(const tarvik::json::Value& json)
{
    if (json.is_boolean())
        return TarvikValue::flag(json.get<bool>());
    if (json.is_number())
        return TarvikValue::number(json.get<double>());
    if (json.is_string())
        return TarvikValue::text(json.get<std::string>());
    return std::nullopt;
}

namespace tarvik::json {

namespace {

// Indexed by the variant's position, so the order must match the payload's alternatives: a double
// has index 1 and is written under "number".
constexpr std::array<std::string_view, 3> valueKindNames{"text", "number", "flag"};

} // namespace

Value Coding<TarvikValue>::encode(const TarvikValue& value)
{
    return encodeCase(
        valueKindNames[value.payload.index()],
        std::visit([](const auto& payload) { return ObjectWriter().set("_0", payload).take(); }, value.payload));
}

void Coding<TarvikValue>::write(SortedWriter& writer, const TarvikValue& value)
{
    writer.singleMember(valueKindNames[value.payload.index()], [&](SortedWriter& inside) {
        std::visit([&](const auto& payload) { inside.members().set("_0", payload).write(); }, value.payload);
    });
}

TarvikValue Coding<TarvikValue>::decode(const Value& value, const Path& path)
{
    if (auto scalar = tarvikScalarValue(value))
        return std::move(*scalar);
    const ObjectReader object(value, path);
    // With several kind keys present, the first in the order text, number, flag decides.
    if (const Value* text = object.find("text")) {
        const Path at = path.child("text");
        return TarvikValue::text(ObjectReader(*text, at).required<std::string>("_0"));
    }
    if (const Value* number = object.find("number")) {
        const Path at = path.child("number");
        return TarvikValue::number(ObjectReader(*number, at).required<double>("_0"));
    }
    if (const Value* flag = object.find("flag")) {
        const Path at = path.child("flag");
        return TarvikValue::flag(ObjectReader(*flag, at).required<bool>("_0"));
    }
    throwCorrupted(path, "TarvikValue", "a value with no kind and no scalar");
}

} // namespace tarvik::json
