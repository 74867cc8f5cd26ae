/*
 * Turns a brain into JSON text and back. Writing goes straight into one string, without a JSON
 * value in between. Reading first tries a quick path over simdjson, which gives either a complete
 * brain or nothing; on nothing the same text goes through the shared coding, and escaped names are
 * restored before it decodes. Writer, quick reader and shared coding must agree on keys, their
 * order, enumeration names and number forms, so a new member has to be added to all three. Bytes
 * that are not UTF-8 survive the trip through an escape built on the NUL character.
 */
#include "TarvikKit/Brain/BrainText.hpp"

#include "TarvikPlatform/Json.hpp"

#include <simdjson.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Takes both cases although escapedNames writes capitals, so a NUL before "ab" reads as an escape
// too and has to be protected like one before "AB".
bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether a NUL at `at` would read back as an escaped byte.
bool nulReadsAsEscape(std::string_view text, std::size_t at)
{
    // Both digits must lie inside the text: a NUL with a single character after it is not an
    // escape.
    return at + 2 < text.size() && isHexDigit(text[at + 1]) && isHexDigit(text[at + 2]);
}

// A file's name need not be UTF-8, and a JSON document holds only UTF-8. So in the document each
// byte that does not decode is a NUL and the byte's two hexadecimal digits, which no name holds (a
// name has no NUL) and which read back as that byte; a NUL of the text that two hexadecimal digits
// follow is written as a NUL and "00" so that it reads back as itself. Every other text is
// written as it is.
std::string escapedNames(std::string_view text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size() + 8);
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\0') {
            escaped.push_back('\0');
            // A NUL followed by "41" is written as NUL, "0041". Reading takes NUL and "00" as one
            // NUL and leaves "41" as text.
            if (nulReadsAsEscape(text, at))
                escaped += "00";
            ++at;
            continue;
        }
        // The longest well-formed sequence here, if any.
        const auto lead = static_cast<unsigned char>(text[at]);
        // The first byte fixes the length to try. 0x80 to 0xC1 cannot begin a sequence and give 0;
        // bytes too high for UTF-8 get length 4 and fail the validation below.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        // The length is checked against the end first, so a sequence cut off by the end of the
        // text is not read past it and its bytes are escaped one by one.
        if (length > 0 && at + length <= text.size() && simdjson::validate_utf8(text.data() + at, length)) {
            escaped.append(text.substr(at, length));
            at += length;
            continue;
        }
        // The byte 0xFF becomes NUL, "FF". Only this one byte is consumed, so a well-formed
        // character right after it is still found.
        escaped.push_back('\0');
        escaped.push_back(digits[lead >> 4]);
        escaped.push_back(digits[lead & 0xF]);
        ++at;
    }
    return escaped;
}

// The text a document's string stands for: escapedNames undone.
std::string restoredNames(std::string_view text)
{
    // Ordinary text holds no NUL and is copied without the loop.
    if (text.find('\0') == std::string_view::npos)
        return std::string(text);
    std::string restored;
    restored.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A NUL without two hexadecimal digits after it stands for itself, just as escapedNames
        // leaves it.
        if (text[at] != '\0' || !nulReadsAsEscape(text, at)) {
            restored.push_back(text[at]);
            continue;
        }
        unsigned value = 0;
        // The two characters were checked as digits above, so the conversion cannot fail: "E9"
        // gives 0xE9 and "00" gives a NUL.
        std::from_chars(text.data() + at + 1, text.data() + at + 3, value, 16);
        restored.push_back(static_cast<char>(value));
        // Passes the two digits; the loop's own step passes the NUL.
        at += 2;
    }
    return restored;
}

// Every string of a document the shared coding reads, keys included, as restoredNames gives it.
void restoreNames(tarvik::json::Value& value)
{
    // Works in place and goes down through arrays and objects, and assigns a string only when it
    // holds a NUL.
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.find('\0') != std::string::npos)
            value = restoredNames(text);
    } else if (value.is_array()) {
        for (auto& each : value)
            restoreNames(each);
    } else if (value.is_object()) {
        // A key cannot be changed inside its object, so the object is rebuilt, but only if at
        // least one key holds a NUL.
        bool escapedKey = false;
        for (auto& [key, each] : value.items()) {
            restoreNames(each);
            escapedKey = escapedKey || key.find('\0') != std::string::npos;
        }
        if (!escapedKey)
            return;
        tarvik::json::Value restored = tarvik::json::Value::object();
        // Only keys are restored here, as the values were done in the first loop. A second pass
        // over a value would damage it: NUL, "0041" has become NUL, "41", which would then turn
        // into "A".
        for (auto& [key, each] : value.items())
            restored[restoredNames(key)] = std::move(each);
        value = std::move(restored);
    }
}

// Writes the brain straight into one string, in the shared coding's key order and number format,
// so that a document read by either reader and written by either writer is the same text.
class BrainWriter {
public:
    // Moves the text out, so a writer serves for one document.
    std::string take() { return std::move(m_out); }

    void brain(const TarvikBrain& brain)
    {
        // One buffer of about the final size: growing a text of megabytes step by step copies it
        // again at each step, into memory the system has yet to hand over.
        m_out.reserve(estimatedSize(brain));
        // Keys go in together with their punctuation as finished text, so the order of these calls
        // is the order of the document and must stay that of the shared coding.
        raw("{\"brainFormat\":");
        integer(brain.brainFormat);
        raw(",\"projectID\":");
        uuid(brain.projectID);
        raw(",\"name\":");
        text(brain.name);
        raw(",\"updatedAt\":");
        date(brain.updatedAt);
        // An absent value leaves out the key as well, instead of writing null. The same holds for
        // the other optional members below.
        if (brain.sourceRef) {
            raw(",\"sourceRef\":");
            text(*brain.sourceRef);
        }
        raw(",\"intent\":");
        intent(brain.intent);
        raw(",\"dna\":");
        dna(brain.dna);
        raw(",\"constraints\":");
        array(brain.constraints, [this](const TarvikConstraint& each) { constraint(each); });
        raw(",\"decisions\":");
        array(brain.decisions, [this](const TarvikDecision& each) { decision(each); });
        raw(",\"components\":");
        array(brain.components, [this](const TarvikComponent& each) { component(each); });
        raw(",\"edges\":");
        array(brain.edges, [this](const TarvikEdge& each) { edge(each); });
        raw(",\"evolution\":");
        array(brain.evolution, [this](const TarvikEvolutionEvent& each) { event(each); });
        raw("}");
    }

private:
    // The components and edges make nearly all of a large brain: their texts and a little more for
    // keys and punctuation each.
    static std::size_t estimatedSize(const TarvikBrain& brain)
    {
        // Three more for each text cover its two quotes and a comma: "a" and "bc" count as 4 + 5 =
        // 9.
        const auto texts = [](const std::vector<std::string>& values) {
            std::size_t size = 0;
            for (const std::string& value : values)
                size += value.size() + 3;
            return size;
        };
        const auto provenance = [&](const TarvikProvenance& of) {
            return 80 + (of.sourceRef ? of.sourceRef->size() : 0) + (of.fingerprint ? of.fingerprint->size() : 0) +
                   texts(of.inputs);
        };
        // The fixed start covers the rest of the document. The size is only an estimate: when it
        // is too small, as with many decisions or escaped characters, the string simply grows.
        std::size_t size = 4096;
        for (const TarvikComponent& component : brain.components)
            size += 120 + component.id.size() + component.name.size() + component.summary.size() +
                    texts(component.paths) + texts(component.tests) + texts(component.decisions) +
                    provenance(component.provenance);
        for (const TarvikEdge& edge : brain.edges)
            size += 70 + edge.from.size() + edge.to.size() + texts(edge.evidence) + provenance(edge.provenance);
        return size;
    }

    void raw(std::string_view text) { m_out.append(text); }

    // Escaped as the shared writer escapes: the quote, the backslash and control characters only,
    // the short forms where JSON has them. Text that is not UTF-8 is written with its names escaped
    // (see escapedNames).
    void text(std::string_view value)
    {
        // The usual case is written in one pass, without checking the text beforehand. The start
        // is remembered so that a failed attempt, opening quote included, can be cut off again.
        const std::size_t start = m_out.size();
        if (!plainText(value)) {
            m_out.resize(start);
            // The result is not looked at. Escaped text holds NULs with digits after them on
            // purpose, so plainText answers false although it has written what is wanted.
            plainText(escapedNames(value));
        }
    }

    // Writes the text as it is; false when it cannot stand as it is: it is not UTF-8, or a NUL in
    // it would read back as an escape.
    bool plainText(std::string_view value)
    {
        m_out.push_back('"');
        // Everything before this index is already in the output. Runs without special characters
        // are appended in one piece, not byte by byte.
        std::size_t copied = 0;
        bool wide = false;
        bool readsAsEscape = false;
        for (std::size_t index = 0; index < value.size(); ++index) {
            const auto byte = static_cast<unsigned char>(value[index]);
            // Bytes beyond ASCII are only noted here and pass through unchanged; whether they form
            // valid UTF-8 is checked once at the end.
            if (byte >= 0x80) {
                wide = true;
                continue;
            }
            if (byte >= 0x20 && byte != '"' && byte != '\\')
                continue;
            readsAsEscape = readsAsEscape || (byte == 0 && nulReadsAsEscape(value, index));
            // For a"b this appends a, then the escaped quote, and the last append after the loop
            // adds b.
            m_out.append(value.substr(copied, index - copied));
            copied = index + 1;
            escape(byte);
        }
        m_out.append(value.substr(copied));
        m_out.push_back('"');
        // Pure ASCII is valid UTF-8 by itself, so the validation runs only when a wide byte was
        // seen.
        return !readsAsEscape && (!wide || simdjson::validate_utf8(value.data(), value.size()));
    }

    void escape(unsigned char byte)
    {
        switch (byte) {
        case '"': raw("\\\""); return;
        case '\\': raw("\\\\"); return;
        case '\b': raw("\\b"); return;
        case '\t': raw("\\t"); return;
        case '\n': raw("\\n"); return;
        case '\f': raw("\\f"); return;
        case '\r': raw("\\r"); return;
        default: {
            static constexpr char digits[] = "0123456789abcdef";
            // The array has no terminating NUL, so its size is exactly the six characters to
            // append.
            const char escaped[] = {'\\', 'u', '0', '0', digits[byte >> 4], digits[byte & 0xF]};
            m_out.append(escaped, sizeof escaped);
        }
        }
    }

    void integer(std::int64_t value)
    {
        // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion
        // always fits.
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        m_out.append(buffer, static_cast<std::size_t>(end - buffer));
    }

    // The shared writer's own number formatting, so that every date reads back as the same text.
    void date(tarvik::Date value)
    {
        const double seconds = value.sinceReferenceDate;
        // JSON has no form for infinity or NaN. The quick reader gives up on such a null and
        // leaves the document to the shared coding.
        if (!std::isfinite(seconds)) {
            raw("null");
            return;
        }
        std::array<char, 64> buffer{};
        // The library's function writes no terminator, so the length comes from the returned end.
        // A whole number keeps a decimal part: 5 seconds are written as 5.0.
        const char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds);
        m_out.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    }

    void uuid(const tarvik::Uuid& id)
    {
        m_out.push_back('"');
        m_out += id.string();
        m_out.push_back('"');
    }

    template <tarvik::NamedEnum E>
    void name(E value)
    {
        // The name goes in without escaping, so an enumeration name must hold no quote, backslash
        // or control character.
        m_out.push_back('"');
        m_out += tarvik::rawName(value);
        m_out.push_back('"');
    }

    template <class T, class Each>
    void array(const std::vector<T>& values, Each each)
    {
        m_out.push_back('[');
        for (std::size_t index = 0; index < values.size(); ++index) {
            // The comma goes before each value but the first, so an empty vector gives [] and
            // nothing has to be taken back at the end.
            if (index > 0)
                m_out.push_back(',');
            each(values[index]);
        }
        m_out.push_back(']');
    }

    void strings(const std::vector<std::string>& values)
    {
        array(values, [this](const std::string& value) { text(value); });
    }

    void provenance(const TarvikProvenance& provenance)
    {
        // Shared by the records that carry a provenance, so a change of its keys reaches intent,
        // dna, constraints, decisions, components and edges at once.
        raw("{\"kind\":");
        name(provenance.kind);
        raw(",\"at\":");
        date(provenance.at);
        if (provenance.sourceRef) {
            raw(",\"sourceRef\":");
            text(*provenance.sourceRef);
        }
        if (provenance.fingerprint) {
            raw(",\"fingerprint\":");
            text(*provenance.fingerprint);
        }
        raw(",\"inputs\":");
        strings(provenance.inputs);
        raw("}");
    }

    void intent(const TarvikIntent& intent)
    {
        raw("{\"product\":");
        text(intent.product);
        raw(",\"user\":");
        text(intent.user);
        raw(",\"business\":");
        text(intent.business);
        raw(",\"nonGoals\":");
        strings(intent.nonGoals);
        raw(",\"provenance\":");
        provenance(intent.provenance);
        raw("}");
    }

    void dna(const TarvikDNA& dna)
    {
        raw("{\"stack\":{");
        bool first = true;
        for (const auto& [key, value] : dna.stack) {
            // The exchange returns the old flag and clears it: true on the first entry, so no
            // comma, and false from then on.
            if (!std::exchange(first, false))
                m_out.push_back(',');
            // Stack keys are free text and are escaped like values, which is why both readers
            // restore keys too.
            text(key);
            m_out.push_back(':');
            text(value);
        }
        raw("},\"rules\":");
        strings(dna.rules);
        raw(",\"rejected\":");
        strings(dna.rejected);
        raw(",\"provenance\":");
        provenance(dna.provenance);
        raw("}");
    }

    void constraint(const TarvikConstraint& constraint)
    {
        raw("{\"id\":");
        text(constraint.id);
        raw(",\"group\":");
        name(constraint.group);
        raw(",\"statement\":");
        text(constraint.statement);
        if (constraint.check) {
            // Three levels, as in "check":{"forbidPath":{"_0":"src/old"}}: the kind is the key of
            // the middle object, and both inner objects are closed together.
            raw(",\"check\":{");
            name(constraint.check->kind);
            raw(":{\"_0\":");
            text(constraint.check->value);
            raw("}}");
        }
        raw(",\"provenance\":");
        provenance(constraint.provenance);
        raw("}");
    }

    void decision(const TarvikDecision& decision)
    {
        raw("{\"id\":");
        text(decision.id);
        raw(",\"title\":");
        text(decision.title);
        raw(",\"status\":");
        name(decision.status);
        // Stands between "status" and "date" when present. Moving it would still parse, but the
        // text would differ from the shared writer's.
        if (decision.supersedes) {
            raw(",\"supersedes\":");
            text(*decision.supersedes);
        }
        raw(",\"date\":");
        date(decision.date);
        raw(",\"why\":");
        text(decision.why);
        raw(",\"alternatives\":");
        strings(decision.alternatives);
        raw(",\"consequences\":");
        strings(decision.consequences);
        raw(",\"components\":");
        strings(decision.components);
        raw(",\"provenance\":");
        provenance(decision.provenance);
        raw("}");
    }

    void component(const TarvikComponent& component)
    {
        raw("{\"id\":");
        text(component.id);
        raw(",\"name\":");
        text(component.name);
        raw(",\"kind\":");
        // The kind is written by name and not by number, so reordering the enumeration leaves
        // stored documents readable.
        name(component.kind);
        raw(",\"summary\":");
        text(component.summary);
        raw(",\"paths\":");
        strings(component.paths);
        raw(",\"tests\":");
        strings(component.tests);
        raw(",\"decisions\":");
        strings(component.decisions);
        raw(",\"provenance\":");
        provenance(component.provenance);
        raw("}");
    }

    void edge(const TarvikEdge& edge)
    {
        raw("{\"from\":");
        text(edge.from);
        raw(",\"to\":");
        text(edge.to);
        raw(",\"kind\":");
        name(edge.kind);
        raw(",\"evidence\":");
        strings(edge.evidence);
        raw(",\"provenance\":");
        provenance(edge.provenance);
        raw("}");
    }

    void event(const TarvikEvolutionEvent& event)
    {
        raw("{\"id\":");
        uuid(event.id);
        raw(",\"at\":");
        date(event.at);
        raw(",\"kind\":");
        name(event.kind);
        raw(",\"intent\":");
        text(event.intent);
        if (event.sourceRef) {
            raw(",\"sourceRef\":");
            text(*event.sourceRef);
        }
        // Prediction and result are objects written in place; each is left out whole when the
        // event has none, and both readers accept its absence.
        if (event.predicted) {
            raw(",\"predicted\":{\"components\":");
            integer(event.predicted->components);
            raw(",\"tests\":");
            integer(event.predicted->tests);
            raw(",\"risk\":");
            text(event.predicted->risk);
            raw("}");
        }
        if (event.actual) {
            raw(",\"actual\":{\"filesChanged\":");
            integer(event.actual->filesChanged);
            raw(",\"testsRun\":");
            integer(event.actual->testsRun);
            raw(",\"testsFailed\":");
            integer(event.actual->testsFailed);
            raw(",\"regressions\":");
            integer(event.actual->regressions);
            raw(",\"unpredicted\":");
            strings(event.actual->unpredicted);
            raw("}");
        }
        raw(",\"decisions\":");
        strings(event.decisions);
        raw(",\"outcome\":");
        name(event.outcome);
        raw("}");
    }

    // The document so far. The methods only append to it, except that text cuts back its own
    // failed attempt.
    std::string m_out;
};

// Takes the records from simdjson's flat tape. It gives up (and the shared coding reads the text
// instead) on anything that coding might take otherwise than plainly: a missing or null required
// key, a repeated key, a number it would convert from another form, a wrong type or name.
class CleanBrainReader {
public:
    using Element = simdjson::dom::element;

    // An empty result means only that this reader has no answer, not that the text is invalid.
    std::optional<TarvikBrain> read(std::string_view text)
    {
        // The shared reader refuses a NUL byte anywhere; simdjson may stop at one.
        if (std::memchr(text.data(), '\0', text.size()))
            return std::nullopt;
        // Elements and the string views taken from them point into this parser, so the brain must
        // hold copies of its own before the function returns.
        simdjson::dom::parser parser;
        // The depth limit is the shared coding's own, so this reader does not accept a nesting
        // which that one would refuse.
        if (parser.allocate(text.size(), tarvik::json::maximumDepth))
            return std::nullopt;
        std::vector<char> once;
        Element root;
        // The last argument tells simdjson that the padding is already there, so it makes no
        // further copy.
        if (parser.parse(paddedCopy(text, once), text.size(), false).get(root))
            return std::nullopt;
        try {
            // A failure at any depth drops the whole brain, so no half-filled one gets out.
            return brain(root);
        } catch (const GiveUp&) {
            return std::nullopt;
        }
    }

private:
    // Carries no reason, because it is caught in read and turned into an empty result.
    struct GiveUp {};

    // The text with the zeroed bytes after it that simdjson reads ahead into. The copy goes into a
    // buffer this thread keeps for its next document: memory the system hands over afresh for
    // every document of megabytes costs several times the parsing. Only a buffer of an ordinary
    // brain's size is kept; a larger one goes into `once`.
    static const char* paddedCopy(std::string_view text, std::vector<char>& once)
    {
        static constexpr std::size_t keptAtMost = 16 * 1024 * 1024;
        // One buffer for each thread, so no lock is needed. The next document overwrites it, which
        // does no harm once the brain holds its own strings.
        thread_local std::vector<char> kept;
        std::vector<char>& buffer = text.size() <= keptAtMost ? kept : once;
        buffer.assign(text.begin(), text.end());
        // The padding comes after the text, and the length given to the parser leaves it out. The
        // address is taken last because this growth may move the buffer.
        buffer.resize(text.size() + simdjson::SIMDJSON_PADDING, '\0');
        return buffer.data();
    }

    TarvikBrain brain(Element element)
    {
        // The indices below are places in this list of keys, so a key added or moved here changes
        // the numbers that follow it.
        const auto fields = members<12>(element,
                                        {"brainFormat", "projectID", "name", "updatedAt", "sourceRef", "intent", "dna",
                                         "constraints", "decisions", "components", "edges", "evolution"});
        TarvikBrain brain;
        brain.brainFormat = integer(fields[0]);
        brain.projectID = uuid(fields[1]);
        brain.name = string(fields[2]);
        brain.updatedAt = date(fields[3]);
        brain.sourceRef = optionalString(fields[4]);
        // The objects are asked for through need, so a missing one ends the quick read instead of
        // becoming an empty intent.
        brain.intent = intent(need(fields[5]));
        brain.dna = dna(need(fields[6]));
        brain.constraints = array<TarvikConstraint>(fields[7], [this](Element each) { return constraint(each); });
        brain.decisions = array<TarvikDecision>(fields[8], [this](Element each) { return decision(each); });
        brain.components = array<TarvikComponent>(fields[9], [this](Element each) { return component(each); });
        brain.edges = array<TarvikEdge>(fields[10], [this](Element each) { return edge(each); });
        brain.evolution = array<TarvikEvolutionEvent>(fields[11], [this](Element each) { return event(each); });
        return brain;
    }

    TarvikProvenance provenance(std::optional<Element> element)
    {
        const auto fields = members<5>(need(element), {"kind", "at", "sourceRef", "fingerprint", "inputs"});
        return {named<TarvikProvenanceKind>(fields[0]), date(fields[1]), optionalString(fields[2]),
                optionalString(fields[3]), strings(fields[4])};
    }

    TarvikIntent intent(Element element)
    {
        const auto fields = members<5>(element, {"product", "user", "business", "nonGoals", "provenance"});
        return {string(fields[0]), string(fields[1]), string(fields[2]), strings(fields[3]), provenance(fields[4])};
    }

    TarvikDNA dna(Element element)
    {
        const auto fields = members<4>(element, {"stack", "rules", "rejected", "provenance"});
        simdjson::dom::object stack;
        if (need(fields[0]).get(stack))
            throw GiveUp();
        TarvikDNA dna;
        // Keys are compared after restoring, so two that differ in the text but stand for the same
        // name count as repeated and end the quick read.
        for (const simdjson::dom::key_value_pair entry : stack)
            if (!dna.stack.emplace(restoredNames(entry.key), string(entry.value)).second)
                throw GiveUp();
        dna.rules = strings(fields[1]);
        dna.rejected = strings(fields[2]);
        dna.provenance = provenance(fields[3]);
        return dna;
    }

    TarvikConstraint constraint(Element element)
    {
        const auto fields = members<5>(element, {"id", "group", "statement", "check", "provenance"});
        // The check stays empty here and is filled in below, since it may be missing.
        TarvikConstraint constraint{string(fields[0]), named<TarvikConstraintGroup>(fields[1]), string(fields[2]),
                                    std::nullopt, provenance(fields[4])};
        // A null check counts as none, the same as a missing key.
        if (fields[3] && !fields[3]->is_null())
            constraint.check = check(*fields[3]);
        return constraint;
    }

    // One case key exactly, as the shared coding's payload enumerations are read.
    TarvikConstraintCheck check(Element element)
    {
        using Kind = TarvikConstraintCheck::Kind;
        const auto cases = members<3>(element, {"forbidPath", "forbidSymbol", "forbidDependency"});
        std::optional<std::size_t> only;
        // Looks for the one known case present. A second one, or none at all, ends the quick read.
        for (std::size_t index = 0; index < cases.size(); ++index) {
            if (!cases[index])
                continue;
            if (only)
                throw GiveUp();
            only = index;
        }
        if (!only)
            throw GiveUp();
        const auto payload = members<1>(*cases[*only], {"_0"});
        // The place in the list becomes the kind, so the three names must keep the enumeration's
        // order: place 2 is forbidDependency.
        return {static_cast<Kind>(*only), string(payload[0])};
    }

    TarvikDecision decision(Element element)
    {
        const auto fields = members<10>(element, {"id", "title", "status", "supersedes", "date", "why", "alternatives",
                                                  "consequences", "components", "provenance"});
        // The braces fill the members in their declared order, and here that is also the order of
        // the keys.
        return {string(fields[0]),         string(fields[1]),  named<TarvikDecisionStatus>(fields[2]),
                optionalString(fields[3]), date(fields[4]),    string(fields[5]),
                strings(fields[6]),        strings(fields[7]), strings(fields[8]),
                provenance(fields[9])};
    }

    TarvikComponent component(Element element)
    {
        const auto fields = members<8>(element,
                                       {"id", "name", "kind", "summary", "paths", "tests", "decisions", "provenance"});
        return {string(fields[0]),  string(fields[1]),    named<TarvikComponentKind>(fields[2]),
                string(fields[3]),  strings(fields[4]),   strings(fields[5]),
                strings(fields[6]), provenance(fields[7])};
    }

    TarvikEdge edge(Element element)
    {
        const auto fields = members<5>(element, {"from", "to", "kind", "evidence", "provenance"});
        return {string(fields[0]), string(fields[1]), named<TarvikEdgeKind>(fields[2]), strings(fields[3]),
                provenance(fields[4])};
    }

    TarvikEvolutionEvent event(Element element)
    {
        const auto fields = members<9>(
            element, {"id", "at", "kind", "intent", "sourceRef", "predicted", "actual", "decisions", "outcome"});
        // The two empty places are the prediction and the result, which are filled in below if the
        // document has them.
        TarvikEvolutionEvent event{
            uuid(fields[0]),   date(fields[1]),           named<TarvikEvolutionKind>(fields[2]),
            string(fields[3]), optionalString(fields[4]), std::nullopt,
            std::nullopt,      strings(fields[7]),        named<TarvikEvolutionOutcome>(fields[8])};
        if (fields[5] && !fields[5]->is_null()) {
            const auto predicted = members<3>(*fields[5], {"components", "tests", "risk"});
            // Inside a prediction that is present, all three members are required.
            event.predicted = TarvikPrediction{integer(predicted[0]), integer(predicted[1]), string(predicted[2])};
        }
        if (fields[6] && !fields[6]->is_null()) {
            const auto actual = members<5>(*fields[6],
                                           {"filesChanged", "testsRun", "testsFailed", "regressions", "unpredicted"});
            event.actual = TarvikActual{integer(actual[0]), integer(actual[1]), integer(actual[2]), integer(actual[3]),
                                        strings(actual[4])};
        }
        return event;
    }

    // The members of an object named by `keys`, in that order. Written documents hold them in that
    // order, so each is looked for at its own place first.
    template <std::size_t count>
    static std::array<std::optional<Element>, count> members(Element element,
                                                             const std::array<std::string_view, count>& keys)
    {
        simdjson::dom::object object;
        if (element.get(object))
            throw GiveUp();
        std::array<std::optional<Element>, count> found;
        std::size_t position = 0;
        for (const simdjson::dom::key_value_pair field : object) {
            // If a brain has no "sourceRef", its fifth key is "intent", which does not match place
            // 4, so the search finds place 5. The keys after it are then searched for as well;
            // that costs a little time but gives the same result.
            std::size_t index = position < count && field.key == keys[position] ? position : count;
            for (std::size_t other = 0; index == count && other < count; ++other)
                if (field.key == keys[other])
                    index = other;
            // Counts the document's fields, unknown ones included, and not the matches.
            ++position;
            // An unknown key is passed over without ending the read.
            if (index == count)
                continue;
            // With a repeated key the choice of value is left to the shared coding.
            if (found[index])
                throw GiveUp();
            found[index] = field.value;
        }
        return found;
    }

    static Element need(std::optional<Element> element)
    {
        if (!element)
            throw GiveUp();
        return *element;
    }

    static std::string string(std::optional<Element> element)
    {
        std::string_view value;
        if (need(element).get(value))
            throw GiveUp();
        // Makes the copy that outlives the parser, and undoes the name escape on the way.
        return restoredNames(value);
    }

    static std::optional<std::string> optionalString(std::optional<Element> element)
    {
        // Missing and null both mean no value, but any other type than a string still ends the
        // quick read.
        if (!element || element->is_null())
            return std::nullopt;
        return string(element);
    }

    static std::vector<std::string> strings(std::optional<Element> element)
    {
        return array<std::string>(element, [](Element each) { return string(each); });
    }

    template <class T, class Each>
    static std::vector<T> array(std::optional<Element> element, Each each)
    {
        simdjson::dom::array values;
        if (need(element).get(values))
            throw GiveUp();
        std::vector<T> result;
        // Only a hint: simdjson caps the size it reports for very long arrays, and the vector
        // grows past it if needed.
        result.reserve(values.size());
        for (const Element value : values)
            result.push_back(each(value));
        return result;
    }

    // Only a plain integer: the shared coding's conversions from other forms are left to it.
    static std::int64_t integer(std::optional<Element> element)
    {
        std::int64_t value = 0;
        // The type is tested first, so 1.0, a double, and a number beyond the signed 64-bit range
        // both end the quick read.
        if (need(element).type() != simdjson::dom::element_type::INT64 || element->get(value))
            throw GiveUp();
        return value;
    }

    static tarvik::Date date(std::optional<Element> element)
    {
        const Element value = need(element);
        switch (value.type()) {
        case simdjson::dom::element_type::INT64: {
            // The type is already known from the switch, so the unchecked access cannot fail.
            const std::int64_t seconds = value.get_int64().value_unsafe();
            // "-0" may come back from either parser as a zero of either sign.
            if (seconds == 0)
                throw GiveUp();
            return tarvik::Date{static_cast<double>(seconds)};
        }
        case simdjson::dom::element_type::DOUBLE: {
            const double seconds = value.get_double().value_unsafe();
            // Minus zero compares equal to zero, so only the sign bit tells them apart. A plain
            // 0.0 is accepted.
            if (seconds == 0 && std::signbit(seconds))
                throw GiveUp();
            return tarvik::Date{seconds};
        }
        default: throw GiveUp();
        }
    }

    static tarvik::Uuid uuid(std::optional<Element> element)
    {
        std::string_view text;
        if (need(element).get(text))
            throw GiveUp();
        const auto id = tarvik::Uuid::parse(text);
        if (!id)
            throw GiveUp();
        return *id;
    }

    template <tarvik::NamedEnum E>
    static E named(std::optional<Element> element)
    {
        std::string_view text;
        if (need(element).get(text))
            throw GiveUp();
        // An unknown name ends the quick read instead of falling back to a default value.
        const auto value = tarvik::enumFromRawName<E>(text);
        if (!value)
            throw GiveUp();
        return *value;
    }
};

} // namespace

namespace TarvikBrainText {

std::string write(const TarvikBrain& brain)
{
    // A fresh writer for each call, as its buffer is moved out at the end.
    BrainWriter writer;
    writer.brain(brain);
    return writer.take();
}

std::optional<TarvikBrain> readWritten(std::string_view text)
{
    // Gives the quick path alone, so a caller can tell whether a text was taken plainly without
    // paying for the shared coding.
    return CleanBrainReader().read(text);
}

TarvikBrain read(std::string_view text)
{
    if (auto brain = readWritten(text))
        return std::move(*brain);
    // Reached when the quick path has no answer. The text is parsed from the start, since nothing
    // of the first attempt is kept.
    tarvik::json::Value document = tarvik::json::parse(text);
    // Has to come before decoding, because the decoders take strings as they find them and do not
    // know the escape.
    restoreNames(document);
    return tarvik::json::decode<TarvikBrain>(document);
}

} // namespace TarvikBrainText
