/*
 * Builds the work states that carry a payload and turns any state into its log text and its JSON
 * form and back. The kind decides which payload member means anything, so the factories, the
 * encoder and the decoder must agree on it. Encoding writes an object keyed by the case name, and
 * decoding looks that name up in the same table and goes back through the factories.
 */
#include "TarvikKit/Work/WorkState.hpp"

#include "TarvikPlatform/Json.hpp"

#include <array>

namespace {

// Indexed by the numeric value of Kind, so the order here must match the enumerators: blocked is 5
// in both. Reordering one alone would change log texts and the meaning of stored JSON.
constexpr std::array<std::string_view, 13> caseNames{
    "created",   "queued",  "planned", "ready",  "running",   "blocked",    "verifying",
    "completed", "partial", "paused",  "failed", "cancelled", "superseded",
};

} // namespace

TarvikWorkState TarvikWorkState::blocked(std::string reason)
{
    TarvikWorkState state(Kind::blocked);
    state.m_reason = std::move(reason);
    return state;
}

TarvikWorkState TarvikWorkState::failed(std::string reason)
{
    TarvikWorkState state(Kind::failed);
    state.m_reason = std::move(reason);
    return state;
}

TarvikWorkState TarvikWorkState::superseded(tarvik::Uuid by)
{
    TarvikWorkState state(Kind::superseded);
    state.m_replacement = by;
    return state;
}

std::string_view TarvikWorkState::caseName(Kind kind)
{
    return caseNames[static_cast<std::size_t>(kind)];
}

std::string TarvikWorkState::name() const
{
    // The reason of a failed state is left out here, so it yields plain "failed", while
    // blocked("no key") yields "blocked:no key".
    if (m_kind == Kind::blocked)
        return "blocked:" + m_reason;
    return std::string(caseName(m_kind));
}

bool TarvikWorkState::isTerminal() const
{
    // Failed and partial are not terminal, because work may be taken up again from them.
    return m_kind == Kind::completed || m_kind == Kind::cancelled || m_kind == Kind::superseded;
}

namespace tarvik::json {

Value Coding<TarvikWorkState>::encode(const TarvikWorkState& value)
{
    using Kind = TarvikWorkState::Kind;
    // Payload-less kinds keep this empty object as the value under their name.
    Value payload = Value::object();
    if (value.kind() == Kind::blocked || value.kind() == Kind::failed)
        payload = ObjectWriter().set("_0", value.reason()).take();
    else if (value.kind() == Kind::superseded)
        payload = ObjectWriter().set("_0", value.replacement()).take();
    return encodeCase(TarvikWorkState::caseName(value.kind()), std::move(payload));
}

TarvikWorkState Coding<TarvikWorkState>::decode(const Value& value, const Path& path)
{
    using Kind = TarvikWorkState::Kind;
    const CaseEntry entry = readCase(value, path, caseNames);
    // The index counts positions in caseNames, which is what makes the cast to Kind valid.
    const Kind kind = static_cast<Kind>(entry.index);
    const Path casePath = path.child(caseNames[entry.index]);
    const ObjectReader payload(*entry.payload, casePath);
    switch (kind) {
    case Kind::blocked: return TarvikWorkState::blocked(payload.required<std::string>("_0"));
    case Kind::failed: return TarvikWorkState::failed(payload.required<std::string>("_0"));
    case Kind::superseded: return TarvikWorkState::superseded(payload.required<Uuid>("_0"));
    default: return TarvikWorkState::of(kind);
    }
}

} // namespace tarvik::json
