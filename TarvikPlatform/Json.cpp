/*
 * Turns JSON text into values or events and reads typed data out of values, reporting bad input as
 * DecodeError. Text is first searched for NUL bytes; parse() then measures nesting in a separate
 * scan before the library builds the tree, while parseEvents() counts nesting as events pass
 * through a forwarding handler. Library errors are reduced to a position or a fixed sentence on
 * the way out. The decode functions below take a finished value, check its stored type, and leave
 * through throwMismatch or throwCorrupted when it cannot be read, carrying the path they were
 * given. Readers and case entries point into the value they were made from, so it has to stay
 * alive while they are used.
 */
#include "TarvikPlatform/Json.hpp"

#include <cmath>

namespace tarvik::json {

namespace {

// Counts open brackets outside strings without checking that they match; malformed text is left
// for the parser to reject. With a limit of 512, the 512th open bracket passes and the 513th
// returns true.
bool nestsTooDeep(std::string_view text)
{
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string: in "a\"[" the bracket is still text and is not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maximumDepth)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Without the test for zero, stray closers would wrap the unsigned depth, and text
            // such as "]][" would be reported as too deep instead of reaching the parser as a
            // syntax error.
            --depth;
        }
    }
    return false;
}

std::string_view typeDescription(const Value& value)
{
    switch (value.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::object: return "an object";
    case Value::value_t::array: return "an array";
    case Value::value_t::string: return "a string";
    case Value::value_t::boolean: return "a boolean";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float: return "a number";
    // Covers the library's remaining kinds, binary and discarded, which parsed JSON text does not
    // produce.
    default: return "an unsupported value";
    }
}

std::string numberText(const Value& value)
{
    // The plain dump throws on invalid UTF-8, but a number holds no string, so the replacing
    // handler is not needed here.
    return value.dump();
}

[[noreturn]] void throwDoesNotFit(const Value& value, const Path& path)
{
    throwCorrupted(path, "integer", "The number " + numberText(value) + " does not fit in the integer type.");
}

DecodeError notJSON(std::string_view reason)
{
    return DecodeError(DecodeError::Kind::dataCorrupted, Path(), "JSON",
                       "The given data was not valid JSON: " + std::string(reason));
}

void rejectDeepNesting(std::string_view text)
{
    if (nestsTooDeep(text))
        throw notJSON("too many nested arrays or objects.");
}

// The library's own messages quote the text they stopped at, which may be anything a provider
// sent back (a request's headers included); only the place is passed on.
DecodeError syntaxError(std::size_t byte)
{
    return notJSON("a syntax error at byte " + std::to_string(byte) + ".");
}

// The library's reader takes a NUL byte for the end of the input and would accept "{}\0x" as "{}";
// no JSON text holds one, not even inside a string.
void rejectNulBytes(std::string_view text)
{
    // The library counts bytes from 1, so one is added to match: in "{}\0x" the NUL sits at index
    // 2 and is reported as byte 3.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        throw syntaxError(nul + 1);
}

DecodeError numberOutOfRange()
{
    return notJSON("a number that does not fit in a double.");
}

// Hands a document's events on, refusing nesting deeper than maximumDepth where it is reached:
// a large document is then not scanned once more beforehand, as parse() does.
class DepthLimitedEvents final : public nlohmann::json_sax<Value> {
public:
    explicit DepthLimitedEvents(EventHandler& handler) : m_handler(handler) {}

    bool null() override { return m_handler.null(); }
    bool boolean(bool value) override { return m_handler.boolean(value); }
    bool number_integer(number_integer_t value) override { return m_handler.number_integer(value); }
    bool number_unsigned(number_unsigned_t value) override { return m_handler.number_unsigned(value); }
    bool number_float(number_float_t value, const string_t& text) override
    {
        return m_handler.number_float(value, text);
    }
    bool string(string_t& value) override { return m_handler.string(value); }
    bool binary(binary_t& value) override { return m_handler.binary(value); }
    bool key(string_t& value) override { return m_handler.key(value); }
    bool start_object(std::size_t elements) override
    {
        // Entering comes before forwarding, so the handler never receives the start of a container
        // that is over the limit.
        enter();
        return m_handler.start_object(elements);
    }
    bool end_object() override
    {
        --m_depth;
        return m_handler.end_object();
    }
    bool start_array(std::size_t elements) override
    {
        enter();
        return m_handler.start_array(elements);
    }
    bool end_array() override
    {
        --m_depth;
        return m_handler.end_array();
    }
    bool parse_error(std::size_t position, const std::string& lastToken, const Value::exception& error) override
    {
        // The handler's parse_error is final and always throws, so control does not come back here
        // and the exception travels out through the library's parser.
        return m_handler.parse_error(position, lastToken, error);
    }

private:
    void enter()
    {
        if (++m_depth > maximumDepth)
            throw notJSON("too many nested arrays or objects.");
    }

    EventHandler& m_handler;
    std::size_t m_depth = 0;
};

} // namespace

Value parse(std::string_view text)
{
    rejectNulBytes(text);
    // Runs before the library builds anything, so text that is both too deep and malformed is
    // reported as too deep.
    rejectDeepNesting(text);
    try {
        return Value::parse(text);
    } catch (const Value::parse_error& error) {
        // parse_error derives from the library's general exception and must be caught first;
        // otherwise syntax errors would be reported as numbers out of range.
        throw syntaxError(error.byte);
    } catch (const Value::exception&) {
        throw numberOutOfRange();
    }
}

void parseEvents(std::string_view text, EventHandler& handler)
{
    rejectNulBytes(text);
    // Events are handed over before the rest of the text has been read, so a handler may already
    // hold part of a document when an error is thrown. If a handler returns false, the parse stops
    // early and this function still returns normally.
    DepthLimitedEvents events(handler);
    Value::sax_parse(text.begin(), text.end(), &events);
}

bool EventHandler::parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error)
{
    // Syntax errors are the library's parse_error kind, numbered from 100; a number too large for a
    // double is its out-of-range kind.
    if (error.id >= 100 && error.id < 200)
        throw syntaxError(position);
    throw numberOutOfRange();
}

std::optional<Value> parseOrNothing(std::string_view text)
{
    try {
        return parse(text);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

std::string dump(const Value& value)
{
    return value.dump(-1, ' ', false, Value::error_handler_t::replace);
}

std::string dumpPretty(const Value& value)
{
    return value.dump(2, ' ', false, Value::error_handler_t::replace);
}

void throwMismatch(const Value& found, const Path& path, std::string_view expected)
{
    if (found.is_null())
        throw DecodeError(DecodeError::Kind::valueNotFound, path, std::string(expected),
                          "Expected " + std::string(expected) + " but found null instead.");
    throw DecodeError(DecodeError::Kind::typeMismatch, path, std::string(expected),
                      "Expected " + std::string(expected) + " but found " + std::string(typeDescription(found)) +
                          " instead.");
}

void throwCorrupted(const Path& path, std::string_view expected, std::string detail)
{
    throw DecodeError(DecodeError::Kind::dataCorrupted, path, std::string(expected), std::move(detail));
}

ObjectReader::ObjectReader(const Value& value, const Path& path) : m_value(&value), m_path(&path)
{
    if (!value.is_object())
        throwMismatch(value, path, "object");
}

const Value* ObjectReader::find(std::string_view key) const
{
    // The constructor has already established that the value is an object, so get_ref cannot
    // throw. The pointer returned below leads into that object and lasts only as long as it does.
    const auto& object = m_value->get_ref<const Value::object_t&>();
    for (const auto& entry : object)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

void ObjectReader::throwMissing(std::string_view key, std::string_view expected) const
{
    throw DecodeError(DecodeError::Kind::keyNotFound, m_path->child(key), std::string(expected),
                      "No value associated with key \"" + std::string(key) + "\".");
}

Value encodeCase(std::string_view caseName, Value payload)
{
    Value object = Value::object();
    object[std::string(caseName)] = std::move(payload);
    return object;
}

CaseEntry readCase(const Value& value, const Path& path, std::span<const std::string_view> caseNames)
{
    if (!value.is_object())
        throwMismatch(value, path, "object");
    std::optional<CaseEntry> found;
    std::size_t known = 0;
    for (const auto& [key, payload] : value.get_ref<const Value::object_t&>()) {
        for (std::size_t i = 0; i < caseNames.size(); ++i) {
            if (caseNames[i] == key) {
                // Counting instead of stopping at the first match is what lets two known keys be
                // refused. With the names "pending" and "failed", {"failed": {}, "x": 1} gives
                // index 1, while an object holding both names, or neither, throws.
                ++known;
                found = CaseEntry{i, &payload};
                break;
            }
        }
    }
    if (known != 1)
        throw DecodeError(DecodeError::Kind::typeMismatch, path, "object",
                          "Invalid number of keys found, expected one.");
    return *found;
}

bool Coding<bool>::decode(const Value& value, const Path& path)
{
    if (!value.is_boolean())
        throwMismatch(value, path, expected);
    return value.get<bool>();
}

std::int64_t decodeSignedInteger(const Value& value, const Path& path, std::int64_t min, std::int64_t max)
{
    // Must come before the next test, because is_number_integer() is also true for unsigned
    // numbers. Comparing as unsigned keeps a value above the signed 64-bit range from turning
    // negative in the cast and slipping through.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(max))
            throwDoesNotFit(value, path);
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < min || number > max)
            throwDoesNotFit(value, path);
        return number;
    }
    if (value.is_number_float()) {
        // 3.0 is an integer written by a writer that only has doubles; 3.5 is not.
        const double number = value.get<double>();
        // A signed type's range is [min, -min), both ends exact in a double.
        if (std::trunc(number) != number || number < static_cast<double>(min) || number >= -static_cast<double>(min))
            throwDoesNotFit(value, path);
        return static_cast<std::int64_t>(number);
    }
    throwMismatch(value, path, "integer");
}

std::uint64_t decodeUnsignedInteger(const Value& value, const Path& path, std::uint64_t max)
{
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > max)
            throwDoesNotFit(value, path);
        return number;
    }
    if (value.is_number_integer())
        throwDoesNotFit(value, path); // a negative number: non-negative ones parse as unsigned
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The bound is 2^64, the first double past the 64-bit range. It is tested before the cast,
        // since converting a double outside the target range is undefined; the narrower max is
        // checked afterwards on the exact integer, so 300.0 is refused for a maximum of 255.
        if (std::trunc(number) != number || number < 0 || number >= 18446744073709551616.0)
            throwDoesNotFit(value, path);
        const auto integer = static_cast<std::uint64_t>(number);
        if (integer > max)
            throwDoesNotFit(value, path);
        return integer;
    }
    throwMismatch(value, path, "integer");
}

std::string Coding<std::string>::decode(const Value& value, const Path& path)
{
    if (!value.is_string())
        throwMismatch(value, path, expected);
    return value.get_ref<const std::string&>();
}

Date Coding<Date>::decode(const Value& value, const Path& path)
{
    if (!value.is_number())
        throwMismatch(value, path, expected);
    // Integers are accepted as well as fractions and become a double count of seconds.
    return Date{value.get<double>()};
}

Uuid Coding<Uuid>::decode(const Value& value, const Path& path)
{
    if (!value.is_string())
        throwMismatch(value, path, expected);
    const auto& text = value.get_ref<const std::string&>();
    if (auto id = Uuid::parse(text))
        return *id;
    throwCorrupted(path, expected, "Attempted to decode a UUID from the invalid UUID string \"" + text + "\".");
}

Bytes Coding<Bytes>::decode(const Value& value, const Path& path)
{
    if (!value.is_string())
        throwMismatch(value, path, expected);
    // The decoded bytes are moved out of the local optional, which a plain return of its content
    // would copy.
    if (auto bytes = base64Decode(value.get_ref<const std::string&>()))
        return std::move(*bytes);
    throwCorrupted(path, expected, "Encountered data that is not valid Base64.");
}

} // namespace tarvik::json
