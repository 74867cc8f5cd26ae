/*
 * Builds evidence with its body cut to a bounded size, and converts evidence to JSON and back.
 * Trimming happens in the constructor only; assigning the body directly, as decoding does,
 * bypasses it.
 */
#include "TarvikKit/Agent/Evidence.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>

TarvikEvidence::TarvikEvidence(tarvik::Uuid id, TarvikEvidenceKind kind, std::string source, std::string_view body,
                               tarvik::Date at, std::optional<tarvik::Uuid> byAgent,
                               std::optional<std::string> fingerprint)
    : id(id),
      kind(kind),
      source(std::move(source)),
      body(trim(body, bodyLimit)),
      at(at),
      byAgent(byAgent),
      fingerprint(std::move(fingerprint))
{}

std::string TarvikEvidence::trim(std::string_view text, std::int64_t limit)
{
    // A negative limit counts as zero, so the halves below start from a sane number.
    limit = std::max<std::int64_t>(limit, 0);
    // Counting graphemes rather than bytes keeps the cut from splitting an accented letter or an
    // emoji.
    const auto count = static_cast<std::int64_t>(tarvik::text::graphemeCount(text));
    if (count <= limit)
        return std::string(text);
    // The tail gives up 40 characters to make room for the marker line.
    const std::int64_t half = limit / 2;
    // With a limit of 4000 and a text of 5000 characters, this keeps the first 2000 and the suffix
    // below keeps the last 1960.
    std::string result = tarvik::text::prefix(text, half);
    result += "\n\u2026 ";
    result += std::to_string(count - limit);
    result += " characters omitted \u2026\n";
    result += tarvik::text::suffix(text, half - 40);
    return result;
}

namespace tarvik::json {

Value Coding<TarvikEvidence>::encode(const TarvikEvidence& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("kind", value.kind)
        .set("source", value.source)
        .set("body", value.body)
        .set("at", value.at)
        .set("byAgent", value.byAgent)
        .set("fingerprint", value.fingerprint)
        .take();
}

// A stored body is kept exactly as found, not trimmed again.
TarvikEvidence Coding<TarvikEvidence>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Starts from the default constructor and fills the fields one by one, because the full
    // constructor would trim the body.
    TarvikEvidence evidence;
    evidence.id = o.required<Uuid>("id");
    evidence.kind = o.required<TarvikEvidenceKind>("kind");
    evidence.source = o.required<std::string>("source");
    evidence.body = o.required<std::string>("body");
    evidence.at = o.required<Date>("at");
    evidence.byAgent = o.optional<Uuid>("byAgent");
    evidence.fingerprint = o.optional<std::string>("fingerprint");
    return evidence;
}

} // namespace tarvik::json
