#pragma once

// The JSON coding layer every stored document and wire message goes through.
//
// Example: a record with a required id, an optional title, a lenient revision, a date and a
// payload enumeration.
//
//     // Note.hpp: declares the coding; stays light.
//     #include "TarvikPlatform/JsonFwd.hpp"
//     #include "TarvikPlatform/Time.hpp"
//     #include "TarvikPlatform/Uuid.hpp"
//
//     struct NotePending {                       // {"pending": {}}
//         static constexpr std::string_view caseName = "pending";
//     };
//     struct NoteFailed {                        // {"failed": {"reason": "…"}}
//         static constexpr std::string_view caseName = "failed";
//         std::string reason;
//     };
//     struct NoteMoved {                         // {"moved": {"_0": "…"}}: an unlabelled payload
//         static constexpr std::string_view caseName = "moved";
//         std::string to;
//     };
//     using NoteState = std::variant<NotePending, NoteFailed, NoteMoved>;
//
//     struct TarvikNote {
//         tarvik::Uuid id;                       // required
//         std::optional<std::string> title;      // left out when absent
//         int revision = 0;                      // lenient: missing or unreadable reads as 0
//         tarvik::Date created;                  // seconds since 2001-01-01
//         NoteState state;                       // payload enumeration
//     };
//
//     template<> struct tarvik::json::Coding<NoteFailed> {
//         static Value encode(const NoteFailed&);
//         static NoteFailed decode(const Value&, const Path&);
//     };
//     // … the same for NoteMoved and TarvikNote (NotePending has no payload and needs nothing).
//
//     // Note.cpp
//     #include "TarvikPlatform/Json.hpp"
//     namespace tarvik::json {
//     Value Coding<NoteFailed>::encode(const NoteFailed& c) { return ObjectWriter().set("reason", c.reason).take(); }
//     NoteFailed Coding<NoteFailed>::decode(const Value& v, const Path& p) {
//         return {ObjectReader(v, p).required<std::string>("reason")};
//     }
//     Value Coding<NoteMoved>::encode(const NoteMoved& c) { return ObjectWriter().set("_0", c.to).take(); }
//     NoteMoved Coding<NoteMoved>::decode(const Value& v, const Path& p) {
//         return {ObjectReader(v, p).required<std::string>("_0")};
//     }
//     Value Coding<TarvikNote>::encode(const TarvikNote& n) {
//         return ObjectWriter().set("id", n.id).set("title", n.title).set("revision", n.revision)
//             .set("created", n.created).set("state", n.state).take();
//     }
//     TarvikNote Coding<TarvikNote>::decode(const Value& v, const Path& p) {
//         const ObjectReader o(v, p);
//         TarvikNote n;
//         n.id = o.required<Uuid>("id");
//         n.title = o.optional<std::string>("title");
//         n.revision = o.lenient("revision", 0);
//         n.created = o.required<Date>("created");
//         n.state = o.required<NoteState>("state");
//         return n;
//     }
//     }
//
//     // Anywhere: text <-> record. Failures throw DecodeError with the key path.
//     auto note = json::decode<TarvikNote>(json::parse(text));
//     std::string text = json::dump(json::encode(note));
//
// Built in: bool, integers, floating point, std::string, Date (seconds since the reference date),
// Uuid (upper-case text), Bytes (standard Base64), Value (as is), enumerations with EnumNames
// (raw names), std::optional (null inside arrays; ObjectWriter leaves absent ones out),
// std::vector, std::map<std::string, T>, and std::variant of cases that declare `caseName`.

#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/JsonPath.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace tarvik::json {

// The deepest nesting of arrays and objects any reader accepts: the platform parser's limit. It
// also keeps the recursive copy and dump of a value from running out of stack on hostile input,
// so every reader of outside text parses through here.
inline constexpr std::size_t maximumDepth = 512;

// Malformed text (a number out of range, or nesting deeper than maximumDepth, included) throws
// DecodeError (dataCorrupted), and nothing else.
Value parse(std::string_view text);
// The same, with nothing in place of the error.
std::optional<Value> parseOrNothing(std::string_view text);

// Receives a document piece by piece (nlohmann's SAX events), for documents too large to build
// as one value first. Malformed text ends the parse with the DecodeError parse() throws.
class EventHandler : public nlohmann::json_sax<Value> {
public:
    bool parse_error(std::size_t position, const std::string& lastToken, const Value::exception& error) final;
};
// Reads `text` as parse() does, with the same limits, handing it to `handler` as it goes.
void parseEvents(std::string_view text, EventHandler& handler);
// Compact text; invalid UTF-8 in strings is replaced, never thrown.
std::string dump(const Value& value);
// Indented by two spaces, for files a person may open.
std::string dumpPretty(const Value& value);

template <class T>
Value encode(const T& value)
{
    return Coding<T>::encode(value);
}

template <class T>
T decode(const Value& value, const Path& path = {})
{
    return Coding<T>::decode(value, path);
}

// What a type is called in DecodeError::expected: a built-in coding names itself, records are "object".
template <class T>
constexpr std::string_view expectedName()
{
    if constexpr (requires { Coding<T>::expected; })
        return Coding<T>::expected;
    else
        return "object";
}

// For codings: valueNotFound when `found` is null, typeMismatch otherwise.
[[noreturn]] void throwMismatch(const Value& found, const Path& path, std::string_view expected);
[[noreturn]] void throwCorrupted(const Path& path, std::string_view expected, std::string detail);

// Reads the keys of one object. Missing keys, wrong types and bad values throw DecodeError with
// the key's path, except in `lenient`, which falls back instead. The reader refers to the value
// and the path it was given, so both must outlive it (the arguments of a decode function do).
class ObjectReader {
public:
    // Throws typeMismatch (or valueNotFound for null) unless `value` is an object. The reader
    // keeps both by address, so neither may be a temporary: name a child path before reading it.
    ObjectReader(const Value& value, const Path& path);
    ObjectReader(const Value& value, const Path&& path) = delete;
    ObjectReader(const Value&& value, const Path& path) = delete;
    ObjectReader(const Value&& value, const Path&& path) = delete;

    // Missing key: keyNotFound; null: valueNotFound; wrong type: typeMismatch.
    template <class T>
    T required(std::string_view key) const
    {
        const Value* found = find(key);
        if (!found)
            throwMissing(key, expectedName<T>());
        return Coding<T>::decode(*found, m_path->child(key));
    }

    // Missing or null: nullopt; present but unreadable: throws.
    template <class T>
    std::optional<T> optional(std::string_view key) const
    {
        const Value* found = find(key);
        if (!found || found->is_null())
            return std::nullopt;
        return Coding<T>::decode(*found, m_path->child(key));
    }

    // Missing, null or unreadable: `fallback`.
    template <class T>
    T lenient(std::string_view key, T fallback) const
    {
        const Value* found = find(key);
        if (!found || found->is_null())
            return fallback;
        try {
            return Coding<T>::decode(*found, m_path->child(key));
        } catch (const DecodeError&) {
            return fallback;
        }
    }

    // The raw value under `key`, or nullptr when the key is missing.
    const Value* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    const Value& value() const { return *m_value; }
    const Path& path() const { return *m_path; }

private:
    [[noreturn]] void throwMissing(std::string_view key, std::string_view expected) const;

    const Value* m_value;
    const Path* m_path;
};

// Builds one object, keys in the order they are set. An absent optional leaves its key out.
class ObjectWriter {
public:
    template <class T>
    ObjectWriter& set(std::string_view key, const T& value)
    {
        m_value[std::string(key)] = Coding<T>::encode(value);
        return *this;
    }

    template <class T>
    ObjectWriter& set(std::string_view key, const std::optional<T>& value)
    {
        if (value)
            set(key, *value);
        return *this;
    }

    ObjectWriter& set(std::string_view key, const char* text)
    {
        m_value[std::string(key)] = text;
        return *this;
    }

    Value take() { return std::move(m_value); }

private:
    Value m_value = Value::object();
};

// Payload enumerations: one key naming the case, its payload object as the value.
Value encodeCase(std::string_view caseName, Value payload);

struct CaseEntry {
    std::size_t index; // into the names given to readCase
    const Value* payload;
};
// Finds the one key of `value` that names a case. Unknown keys are ignored; anything but exactly
// one known key throws typeMismatch "Invalid number of keys found, expected one.".
CaseEntry readCase(const Value& value, const Path& path, std::span<const std::string_view> caseNames);

// A case of a payload enumeration modelled as std::variant.
template <class T>
concept PayloadCase = requires
{
    {
        T::caseName
        } -> std::convertible_to<std::string_view>;
};

// ---- built-in codings ----

template <>
struct Coding<Value> {
    static constexpr std::string_view expected = "value";
    static Value encode(const Value& value) { return value; }
    static Value decode(const Value& value, const Path&) { return value; }
};

template <>
struct Coding<bool> {
    static constexpr std::string_view expected = "boolean";
    static Value encode(bool value) { return value; }
    static bool decode(const Value& value, const Path& path);
};

std::int64_t decodeSignedInteger(const Value& value, const Path& path, std::int64_t min, std::int64_t max);
std::uint64_t decodeUnsignedInteger(const Value& value, const Path& path, std::uint64_t max);

template <class T>
requires std::integral<T> &&(!std::same_as<T, bool>)struct Coding<T> {
    static constexpr std::string_view expected = "integer";
    static Value encode(T value) { return value; }
    static T decode(const Value& value, const Path& path)
    {
        if constexpr (std::is_signed_v<T>)
            return static_cast<T>(
                decodeSignedInteger(value, path, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        else
            return static_cast<T>(decodeUnsignedInteger(value, path, std::numeric_limits<T>::max()));
    }
};

template <std::floating_point T>
struct Coding<T> {
    static constexpr std::string_view expected = "number";
    static Value encode(T value) { return value; }
    static T decode(const Value& value, const Path& path)
    {
        if (!value.is_number())
            throwMismatch(value, path, expected);
        return value.get<T>();
    }
};

template <>
struct Coding<std::string> {
    static constexpr std::string_view expected = "string";
    static Value encode(const std::string& value) { return value; }
    static std::string decode(const Value& value, const Path& path);
};

template <>
struct Coding<Date> {
    static constexpr std::string_view expected = "date";
    static Value encode(Date value) { return value.sinceReferenceDate; }
    static Date decode(const Value& value, const Path& path);
};

template <>
struct Coding<Uuid> {
    static constexpr std::string_view expected = "UUID";
    static Value encode(const Uuid& value) { return value.string(); }
    static Uuid decode(const Value& value, const Path& path);
};

template <>
struct Coding<Bytes> {
    static constexpr std::string_view expected = "Base64 data";
    static Value encode(const Bytes& value) { return base64Encode(value); }
    static Bytes decode(const Value& value, const Path& path);
};

template <NamedEnum E>
struct Coding<E> {
    static constexpr std::string_view expected = "string";
    static Value encode(E value) { return std::string(rawName(value)); }
    static E decode(const Value& value, const Path& path)
    {
        if (!value.is_string())
            throwMismatch(value, path, expected);
        const auto& name = value.get_ref<const std::string&>();
        if (auto parsed = enumFromRawName<E>(name))
            return *parsed;
        throwCorrupted(path, expected, "Cannot read the enumeration from the unknown raw value \"" + name + "\".");
    }
};

template <class T>
struct Coding<std::optional<T>> {
    static constexpr std::string_view expected = expectedName<T>();
    static Value encode(const std::optional<T>& value) { return value ? Coding<T>::encode(*value) : Value(); }
    static std::optional<T> decode(const Value& value, const Path& path)
    {
        if (value.is_null())
            return std::nullopt;
        return Coding<T>::decode(value, path);
    }
};

template <class T>
struct Coding<std::vector<T>> {
    static constexpr std::string_view expected = "array";
    static Value encode(const std::vector<T>& values)
    {
        Value array = Value::array();
        array.get_ref<Value::array_t&>().reserve(values.size());
        for (const auto& element : values)
            array.push_back(Coding<T>::encode(element));
        return array;
    }
    static std::vector<T> decode(const Value& value, const Path& path)
    {
        if (!value.is_array())
            throwMismatch(value, path, expected);
        std::vector<T> values;
        values.reserve(value.size());
        std::size_t index = 0;
        for (const auto& element : value)
            values.push_back(Coding<T>::decode(element, path.child(index++)));
        return values;
    }
};

template <class T>
struct Coding<std::map<std::string, T>> {
    static constexpr std::string_view expected = "object";
    static Value encode(const std::map<std::string, T>& values)
    {
        Value object = Value::object();
        for (const auto& [key, element] : values)
            object[key] = Coding<T>::encode(element);
        return object;
    }
    static std::map<std::string, T> decode(const Value& value, const Path& path)
    {
        if (!value.is_object())
            throwMismatch(value, path, expected);
        std::map<std::string, T> values;
        for (const auto& [key, element] : value.items())
            values.emplace(key, Coding<T>::decode(element, path.child(key)));
        return values;
    }
};

template <PayloadCase... Cases>
struct Coding<std::variant<Cases...>> {
    using Variant = std::variant<Cases...>;
    static constexpr std::string_view expected = "object";
    static constexpr std::array<std::string_view, sizeof...(Cases)> caseNames{Cases::caseName...};

    static Value encode(const Variant& value)
    {
        return std::visit([]<class C>(const C& payload) { return encodeCase(C::caseName, encodePayload(payload)); },
                          value);
    }

    static Variant decode(const Value& value, const Path& path)
    {
        const CaseEntry entry = readCase(value, path, caseNames);
        using Decoder = Variant (*)(const Value&, const Path&);
        static constexpr std::array<Decoder, sizeof...(Cases)> decoders{&decodePayload<Cases>...};
        return decoders[entry.index](*entry.payload, path.child(caseNames[entry.index]));
    }

private:
    template <class C>
    static Value encodePayload(const C& payload)
    {
        if constexpr (std::is_empty_v<C>)
            return Value::object();
        else
            return Coding<C>::encode(payload);
    }

    template <class C>
    static Variant decodePayload(const Value& payload, const Path& path)
    {
        if constexpr (std::is_empty_v<C>) {
            ObjectReader(payload, path);
            return C{};
        } else {
            return Coding<C>::decode(payload, path);
        }
    }
};

} // namespace tarvik::json
