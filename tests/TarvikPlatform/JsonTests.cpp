/*
 * Pins down the JSON text, the decoding rules and the errors of the coding layer by means of small
 * records. A record gets a Coding specialisation: encode fills an ObjectWriter, and decode pulls
 * members through an ObjectReader that knows its position in the document. Plain enumerations go
 * through an EnumNames table, and variants through the caseName of their alternatives. The tests
 * go from text through parse and decode, or from a record through encode and dump, and compare the
 * outcome. Failures arrive as DecodeError and are checked by kind and often by path.
 */
#include "TarvikPlatform/Json.hpp"

#include "Support/ErrorOf.hpp"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

// The record of the example at the top of Json.hpp, so that the example stays true.
struct NotePending {
    // The same word is the single key of this case in the text, as in {"pending":{}}. An
    // alternative without members needs no Coding specialisation here.
    static constexpr std::string_view caseName = "pending";
    bool operator==(const NotePending&) const = default;
};
struct NoteFailed {
    static constexpr std::string_view caseName = "failed";
    std::string reason;
    bool operator==(const NoteFailed&) const = default;
};
struct NoteMoved {
    static constexpr std::string_view caseName = "moved";
    // The JSON key of this member is _0, not its C++ name, so {"moved":{"_0":"there"}} gives to
    // the value "there".
    std::string to;
    bool operator==(const NoteMoved&) const = default;
};
using NoteState = std::variant<NotePending, NoteFailed, NoteMoved>;

struct TarvikNote {
    tarvik::Uuid id;
    std::optional<std::string> title;
    // The same value that decode falls back to when revision cannot be read.
    int revision = 0;
    tarvik::Date created;
    NoteState state;
    bool operator==(const TarvikNote&) const = default;
};

enum class Access { read, write };

struct Grant {
    Access access = Access::read;
    bool shared = false;
};

struct Agent {
    std::string name;
    Grant grant;
};

} // namespace

template <>
struct tarvik::EnumNames<Access> {
    // Used in both directions: Access::write is written as "write", and a text that is not in the
    // table, such as "admin", is refused as dataCorrupted.
    static constexpr std::array<std::pair<Access, std::string_view>, 2> table{
        {{Access::read, "read"}, {Access::write, "write"}}};
};

// Declared as a record's header does and defined out of line as its source file does.
template <>
struct tarvik::json::Coding<NoteFailed> {
    static Value encode(const NoteFailed&);
    static NoteFailed decode(const Value&, const Path&);
};
template <>
struct tarvik::json::Coding<NoteMoved> {
    static Value encode(const NoteMoved&);
    static NoteMoved decode(const Value&, const Path&);
};
// An explicit specialisation must be declared before the first use that would instantiate the
// primary template, so these declarations stand ahead of the tests that encode and decode.
template <>
struct tarvik::json::Coding<TarvikNote> {
    static Value encode(const TarvikNote&);
    static TarvikNote decode(const Value&, const Path&);
};

namespace tarvik::json {

Value Coding<NoteFailed>::encode(const NoteFailed& c)
{
    return ObjectWriter().set("reason", c.reason).take();
}

NoteFailed Coding<NoteFailed>::decode(const Value& v, const Path& p)
{
    // p is where v sits in the whole document. Handing it to the reader lets an error name the
    // full position instead of just the last key.
    return {ObjectReader(v, p).required<std::string>("reason")};
}

Value Coding<NoteMoved>::encode(const NoteMoved& c)
{
    return ObjectWriter().set("_0", c.to).take();
}

NoteMoved Coding<NoteMoved>::decode(const Value& v, const Path& p)
{
    return {ObjectReader(v, p).required<std::string>("_0")};
}

Value Coding<TarvikNote>::encode(const TarvikNote& n)
{
    // Keys appear in the order of the set calls, so reordering these lines changes the written
    // text. An empty title leaves no key at all, not a null.
    return ObjectWriter()
        .set("id", n.id)
        .set("title", n.title)
        .set("revision", n.revision)
        .set("created", n.created)
        .set("state", n.state)
        .take();
}

TarvikNote Coding<TarvikNote>::decode(const Value& v, const Path& p)
{
    // The reader refers to v and p by address. Both belong to the caller and outlive this local
    // object.
    const ObjectReader o(v, p);
    TarvikNote n;
    n.id = o.required<Uuid>("id");
    // A missing key and a null both give nullopt, but a value of the wrong type still throws.
    n.title = o.optional<std::string>("title");
    // Anything unreadable counts as 0 here: a missing key, null, "7" as text or 7.5. A bad
    // revision therefore does not make the whole note fail.
    n.revision = o.lenient("revision", 0);
    n.created = o.required<Date>("created");
    // Needs an object with exactly one key that names a case; other keys beside it are ignored.
    n.state = o.required<NoteState>("state");
    return n;
}

template <>
struct Coding<Grant> {
    static Value encode(const Grant& g)
    {
        return ObjectWriter().set("access", g.access).set("shared", g.shared).take();
    }
    static Grant decode(const Value& v, const Path& p)
    {
        const ObjectReader o(v, p);
        // Braced initialisers are evaluated from left to right, so when both members are bad the
        // error is the one for access.
        return {o.required<Access>("access"), o.required<bool>("shared")};
    }
};

template <>
struct Coding<Agent> {
    static Value encode(const Agent& a) { return ObjectWriter().set("name", a.name).set("grant", a.grant).take(); }
    static Agent decode(const Value& v, const Path& p)
    {
        const ObjectReader o(v, p);
        // Decoding the nested Grant extends the path by "grant", which is how an error in it comes
        // to read grant.shared instead of shared.
        return {o.required<std::string>("name"), o.required<Grant>("grant")};
    }
};

} // namespace tarvik::json

namespace {

using tarvik::json::DecodeError;
using Kind = tarvik::json::DecodeError::Kind;
namespace json = tarvik::json;

// The dereference relies on this text being a well-formed identifier, as parse can also come back
// empty.
const tarvik::Uuid noteId = *tarvik::Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

template <class T>
DecodeError decodeFailure(std::string_view text)
{
    // Parsing and decoding run inside the same callable, so an error from either step is handed
    // back. The plain signature also lets the instantiations be stored as function pointers in the
    // table of bad scalars.
    return tarvik::testing::errorOf<DecodeError>([&] { json::decode<T>(json::parse(text)); })
        .value_or(DecodeError(Kind::dataCorrupted, {}, "", ""));
}

TEST(Json, RecordIsWrittenInDeclarationOrderWithTheDocumentConventions)
{
    // The fraction .25 is exact in binary, so the date can be compared as text without rounding
    // trouble. The absent title must leave no trace between id and revision.
    const TarvikNote note{noteId, std::nullopt, 3, tarvik::Date{736'000'000.25}, NoteFailed{"disk full"}};
    EXPECT_EQ(json::dump(json::encode(note)),
              R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","revision":3,"created":736000000.25,)"
              R"("state":{"failed":{"reason":"disk full"}}})");

    // The copy covers what the first note leaves out, a present title and another state, and goes
    // all the way through text and back.
    TarvikNote titled = note;
    titled.title = "Plans";
    titled.state = NoteMoved{"archive"};
    EXPECT_EQ(json::decode<TarvikNote>(json::parse(json::dump(json::encode(titled)))), titled);
    // A string literal must end up as JSON text. Its pointer would also convert to bool, which
    // would write true.
    EXPECT_EQ(json::dump(json::ObjectWriter().set("k", "text").take()), R"({"k":"text"})");
}

TEST(Json, PayloadEnumerationCases)
{
    struct Case {
        const char* text;
        NoteState expected;
    };
    const Case cases[] = {
        {R"({"pending":{}})", NotePending{}},
        {R"({"failed":{"reason":"r"}})", NoteFailed{"r"}},
        {R"({"moved":{"_0":"there"}})", NoteMoved{"there"}},
        // Keys that name no case are not counted.
        {R"({"note":1,"moved":{"_0":"x"}})", NoteMoved{"x"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::decode<NoteState>(json::parse(c.text)), c.expected) << c.text;
        // Leaves out the text step, so the value built by encode must itself be readable by
        // decode.
        EXPECT_EQ(json::decode<NoteState>(json::encode(c.expected)), c.expected) << c.text;
    }
    EXPECT_EQ(json::dump(json::encode(NoteState{NotePending{}})), R"({"pending":{}})");
}

TEST(Json, PayloadEnumerationNeedsExactlyOneKnownKey)
{
    // Counts of known keys: none, none because unknown does not count, and two. Each differs from
    // one and gives the same error.
    for (const char* text : {R"({})", R"({"unknown":{}})", R"({"pending":{},"failed":{"reason":"r"}})"}) {
        const auto error = decodeFailure<NoteState>(text);
        EXPECT_EQ(error.kind, Kind::typeMismatch) << text;
        EXPECT_EQ(error.detail, "Invalid number of keys found, expected one.") << text;
    }
    // The key is fine but its payload is not an object, so the path already includes the key.
    const auto payload = decodeFailure<NoteState>(R"({"pending":true})");
    EXPECT_EQ(payload.kind, Kind::typeMismatch);
    EXPECT_EQ(payload.path, "pending");
}

TEST(Json, RequiredOptionalAndLenientReads)
{
    struct Case {
        const char* object;
        std::optional<Kind> requiredFails; // nullopt: required reads 7
        std::optional<int> optional;       // nullopt also when optional throws (see optionalFails)
        bool optionalFails;
        int lenient;
    };
    // The rows go from readable to worse. Text in place of a number is a typeMismatch, while 7.5
    // is a number that no int can hold and therefore dataCorrupted. The lenient read answers -1
    // for everything but the 7.
    const Case cases[] = {
        {R"({"n":7})", std::nullopt, 7, false, 7},
        {R"({})", Kind::keyNotFound, std::nullopt, false, -1},
        {R"({"n":null})", Kind::valueNotFound, std::nullopt, false, -1},
        {R"({"n":"7"})", Kind::typeMismatch, std::nullopt, true, -1},
        {R"({"n":7.5})", Kind::dataCorrupted, std::nullopt, true, -1},
    };
    for (const auto& c : cases) {
        const auto value = json::parse(c.object);
        // Needs a name of its own because the reader keeps its address. It is empty, so the path
        // of an error below is just "n".
        const json::Path root;
        const json::ObjectReader reader(value, root);
        if (c.requiredFails) {
            try {
                reader.required<int>("n");
                ADD_FAILURE() << c.object;
            } catch (const DecodeError& error) {
                EXPECT_EQ(error.kind, *c.requiredFails) << c.object;
                EXPECT_EQ(error.path, "n");
                EXPECT_EQ(error.expected, "integer");
            }
        } else {
            EXPECT_EQ(reader.required<int>("n"), 7);
        }
        // Missing and null count as absent; a value that is there but unreadable must not be
        // mistaken for absent.
        if (c.optionalFails)
            EXPECT_THROW(reader.optional<int>("n"), DecodeError) << c.object;
        else
            EXPECT_EQ(reader.optional<int>("n"), c.optional) << c.object;
        EXPECT_EQ(reader.lenient("n", -1), c.lenient) << c.object;
    }
}

// A reader keeps what it reads and where by address: handing it a temporary does not compile.
TEST(Json, AReaderTakesNoTemporary)
{
    // Shows that named objects are accepted, so the two refusals below are due to the temporaries
    // and not to some other mismatch.
    static_assert(std::is_constructible_v<json::ObjectReader, const json::Value&, const json::Path&>);
    static_assert(!std::is_constructible_v<json::ObjectReader, const json::Value&, json::Path>);
    static_assert(!std::is_constructible_v<json::ObjectReader, json::Value, const json::Path&>);
}

TEST(Json, ErrorCarriesTheKeyPathThroughArraysAndRecords)
{
    // The first two elements are well formed, so the index in the path must be that of the third,
    // counted from zero: [2].
    const auto error = decodeFailure<std::vector<Agent>>(R"([{"name":"a","grant":{"access":"read","shared":true}},)"
                                                         R"({"name":"b","grant":{"access":"read","shared":false}},)"
                                                         R"({"name":"c","grant":{"access":"read","shared":"yes"}}])");
    EXPECT_EQ(error.kind, Kind::typeMismatch);
    EXPECT_EQ(error.path, "[2].grant.shared");
    EXPECT_EQ(error.expected, "boolean");
    // Three steps: the index 2, then grant, then shared. An index is held as a number and not as
    // text.
    ASSERT_EQ(error.codingPath.size(), 3u);
    EXPECT_EQ(std::get<std::size_t>(error.codingPath[0]), 2u);
    EXPECT_NE(std::string(error.what()).find("\"[2].grant.shared\""), std::string::npos) << error.what();

    // A map key becomes a step of the path like a member name, and for a missing key the path ends
    // in the key that was looked for.
    const auto inMap = decodeFailure<std::map<std::string, Agent>>(R"({"orb":{"name":"o"}})");
    EXPECT_EQ(inMap.kind, Kind::keyNotFound);
    EXPECT_EQ(inMap.path, "orb.grant");

    // The failure is at the root itself, before any step was taken, so the path is empty.
    const auto notObject = decodeFailure<Agent>(R"([])");
    EXPECT_EQ(notObject.kind, Kind::typeMismatch);
    EXPECT_EQ(notObject.path, "");
}

TEST(Json, ScalarsReadAndRejectByTheirConventions)
{
    // Lower case is accepted when reading, while writing gives upper case.
    EXPECT_EQ(json::decode<tarvik::Uuid>("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), noteId);
    EXPECT_EQ(json::encode(noteId), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(json::decode<tarvik::Date>(json::parse("736000000")).sinceReferenceDate, 736000000.0);
    const tarvik::Bytes bytes{0x00, 0xFF, 0x10, 0x80};
    // The first three bytes give AP8Q; the remaining 0x80 gives gA and two padding signs.
    EXPECT_EQ(json::encode(bytes), "AP8QgA==");
    EXPECT_EQ(json::decode<tarvik::Bytes>(json::encode(bytes)), bytes);
    EXPECT_EQ(json::encode(std::vector<int>{1, 2}), json::parse("[1,2]"));
    EXPECT_EQ(json::encode(Access::write), "write");
    // A number written with a fraction part still reads as an integer when that part is zero.
    EXPECT_EQ(json::decode<std::uint8_t>(json::parse("3.0")), 3);
    // The two ends of the 64-bit ranges would lose digits if they passed through a double on the
    // way.
    EXPECT_EQ(json::decode<std::int64_t>(json::parse("-9223372036854775808")), INT64_MIN);
    EXPECT_EQ(json::decode<std::uint64_t>(json::parse("18446744073709551615")), UINT64_MAX);

    struct Bad {
        const char* text;
        DecodeError (*read)(std::string_view);
        Kind kind;
    };
    // Wrong form or range is dataCorrupted: an identifier without hyphens, Base64 one padding sign
    // short, 256 for eight bits, -1 for an unsigned type, or 2147483648, one above the largest
    // int. The wrong JSON type is a typeMismatch, and null a valueNotFound.
    const Bad cases[] = {
        {R"("E621E1F8C36C495A93FC0C247A3E6E5F")", decodeFailure<tarvik::Uuid>, Kind::dataCorrupted},
        {R"("AP8QgA=")", decodeFailure<tarvik::Bytes>, Kind::dataCorrupted},
        {R"("2024-05-01T12:30:00Z")", decodeFailure<tarvik::Date>, Kind::typeMismatch},
        {R"("admin")", decodeFailure<Access>, Kind::dataCorrupted},
        {"256", decodeFailure<std::uint8_t>, Kind::dataCorrupted},
        {"-1", decodeFailure<unsigned>, Kind::dataCorrupted},
        {"2147483648", decodeFailure<int>, Kind::dataCorrupted},
        {"1", decodeFailure<bool>, Kind::typeMismatch},
        {"null", decodeFailure<std::string>, Kind::valueNotFound},
        {R"([1,"2"])", decodeFailure<std::vector<int>>, Kind::typeMismatch},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.read(c.text).kind, c.kind) << c.text;
}

TEST(Json, MalformedTextBecomesADecodeError)
{
    // The texts with a NUL byte are given with their length, since a plain literal would end at
    // that byte: {}, NUL and x make 4. The 100,000 brackets must hit a nesting limit instead of
    // exhausting the stack, and 1e400 is beyond the range of a double.
    for (const std::string& text :
         {std::string("{\"a\":"), std::string("[1,]"), std::string(""), std::string("{'a':1}"),
          std::string(100'000, '['), std::string("1e400"), std::string(R"({"a":[-1e999]})"), std::string("{}\0x", 4),
          std::string("123\0 4", 6), std::string("[\"a\0\"]", 6)}) {
        try {
            json::parse(text);
            // Shortened because one of the texts is 100,000 characters long.
            ADD_FAILURE() << text.substr(0, 20);
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.kind, Kind::dataCorrupted);
        }
    }
    // The piecewise reader refuses what parse() refuses, a NUL byte included.
    struct IgnoringEvents final : json::EventHandler {
        // Returning true tells the parser to go on, so an exception below comes from the text and
        // not from a callback that stopped it.
        bool null() override { return true; }
        bool boolean(bool) override { return true; }
        bool number_integer(number_integer_t) override { return true; }
        bool number_unsigned(number_unsigned_t) override { return true; }
        bool number_float(number_float_t, const string_t&) override { return true; }
        bool string(string_t&) override { return true; }
        bool binary(binary_t&) override { return true; }
        bool start_object(std::size_t) override { return true; }
        bool key(string_t&) override { return true; }
        bool end_object() override { return true; }
        bool start_array(std::size_t) override { return true; }
        bool end_array() override { return true; }
    } events;
    EXPECT_THROW(json::parseEvents(std::string("{}\0x", 4), events), DecodeError);
    EXPECT_NO_THROW(json::parseEvents("{\"a\":[1]}", events));
    // 500 levels must still pass, which puts the nesting limit somewhere between this and the
    // 100,000 refused above.
    const std::string deepButAllowed = std::string(500, '[') + std::string(500, ']');
    EXPECT_NO_THROW(json::parse(deepButAllowed));
    // Brackets inside strings do not count as nesting.
    EXPECT_NO_THROW(json::parse("[\"" + std::string(1000, '[') + "\"]"));
}

TEST(Json, DumpIsCompactOrIndentedAndSurvivesInvalidText)
{
    const auto value = json::parse(R"({"b":[1,{"c":null}],"a":"x"})");
    // b stays ahead of a: keys keep the order in which they were read and are not sorted.
    EXPECT_EQ(json::dump(value), R"({"b":[1,{"c":null}],"a":"x"})");
    EXPECT_EQ(json::dumpPretty(json::parse(R"({"a":[1]})")), "{\n  \"a\": [\n    1\n  ]\n}");
    // The byte 0xFF never occurs in valid UTF-8. Writing such text must still produce something
    // instead of throwing.
    EXPECT_NO_THROW(json::dump(json::Value(std::string("bad \xFF byte"))));
}

} // namespace
