/*
 * Converts link frames to and from JSON and hashes them. Writing visits the variant and wraps the
 * payload in an object under its case name; reading looks that name up in a table built from the
 * same variant and calls the matching payload reader. The field names in readPayload and in encode
 * are the wire format and must stay in step.
 */
#include "TarvikKit/Link/LinkFrame.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Overloaded.hpp"

#include <array>

using Frame = TarvikLinkFrame;

std::string_view TarvikLinkFrame::caseName() const
{
    return std::visit([](const auto& payload) { return std::decay_t<decltype(payload)>::caseName; }, value);
}

std::string TarvikLinkFrame::json() const
{
    return tarvik::json::dump(tarvik::json::encode(*this));
}

// Text that is not JSON fails in parse, and JSON of the wrong shape fails in decode.
TarvikLinkFrame TarvikLinkFrame::read(std::string_view json)
{
    return tarvik::json::decode<TarvikLinkFrame>(tarvik::json::parse(json));
}

std::size_t std::hash<TarvikLinkFrame>::operator()(const TarvikLinkFrame& frame) const noexcept
{
    tarvik::HashFeed feed;
    // The case index goes in first, so an Output and a Run with the same text feed different
    // input, and Ping differs from Pong although neither has fields.
    feed.add(frame.value.index());
    std::visit(tarvik::Overloaded{
                   [&](const Frame::Hello& hello) { feed.add(hello.machine).add(hello.project); },
                   [&](const Frame::Handshake& handshake) { feed.add(handshake.device); },
                   [&](const Frame::System& system) {
                       feed.add(
                           std::string_view(reinterpret_cast<const char*>(system.data.data()), system.data.size()));
                   },
                   [&](const Frame::Output& output) { feed.add(output.text); },
                   [&](const Frame::Finished& finished) { feed.add(finished.label).add(finished.exitCode); },
                   [&](const Frame::Run& run) { feed.add(run.recipe); },
                   [&](const Frame::Turn& turn) { feed.add(turn.turn); },
                   [](const Frame::Ping&) {},
                   [](const Frame::Pong&) {},
               },
               frame.value);
    return feed.value();
}

namespace tarvik::json {

namespace {

// Builds the frame for one payload type, chosen at compile time. The last branch serves Ping and
// Pong and ignores whatever their object holds. A new payload with fields needs its own branch, or
// it would compile and come out with its fields at their defaults.
template <class Payload>
Frame readPayload(const ObjectReader& object)
{
    if constexpr (std::is_same_v<Payload, Frame::Hello>)
        return {Frame::Hello{object.required<std::string>("machine"), object.optional<std::string>("project")}};
    else if constexpr (std::is_same_v<Payload, Frame::Handshake>)
        return {Frame::Handshake{object.required<std::string>("device")}};
    else if constexpr (std::is_same_v<Payload, Frame::System>)
        return {Frame::System{object.required<Bytes>("_0")}};
    else if constexpr (std::is_same_v<Payload, Frame::Output>)
        return {Frame::Output{object.required<std::string>("_0")}};
    else if constexpr (std::is_same_v<Payload, Frame::Finished>)
        return {Frame::Finished{object.required<std::string>("label"), object.required<std::int32_t>("exitCode")}};
    else if constexpr (std::is_same_v<Payload, Frame::Run>)
        return {Frame::Run{object.required<std::string>("recipe")}};
    else if constexpr (std::is_same_v<Payload, Frame::Turn>)
        return {Frame::Turn{object.required<TarvikLinkTurn>("_0")}};
    else
        return {Payload{}};
}

using Reader = Frame (*)(const ObjectReader&);

// Expands to one pair of case name and reader for each alternative of the variant, so a case added
// to Frame::Case enters the table by itself. JSON carries names, not indexes, so the order of the
// alternatives does not affect the wire format.
template <std::size_t... Index>
constexpr auto readers(std::index_sequence<Index...>)
{
    return std::array<std::pair<std::string_view, Reader>, sizeof...(Index)>{
        std::pair{std::variant_alternative_t<Index, Frame::Case>::caseName,
                  &readPayload<std::variant_alternative_t<Index, Frame::Case>>}...};
}

constexpr auto caseReaders = readers(std::make_index_sequence<std::variant_size_v<Frame::Case>>());

} // namespace

// Finished with label "build" and exit code 2 becomes {"finished":{"label":"build","exitCode":2}},
// and Ping, through the catch-all branch, becomes {"ping":{}}. That branch would also accept a new
// payload with fields and write none of them.
Value Coding<TarvikLinkFrame>::encode(const TarvikLinkFrame& frame)
{
    const Value payload = std::visit(
        Overloaded{
            [](const Frame::Hello& hello) {
                return ObjectWriter().set("machine", hello.machine).set("project", hello.project).take();
            },
            [](const Frame::Handshake& handshake) { return ObjectWriter().set("device", handshake.device).take(); },
            [](const Frame::System& system) { return ObjectWriter().set("_0", system.data).take(); },
            [](const Frame::Output& output) { return ObjectWriter().set("_0", output.text).take(); },
            [](const Frame::Finished& finished) {
                return ObjectWriter().set("label", finished.label).set("exitCode", finished.exitCode).take();
            },
            [](const Frame::Run& run) { return ObjectWriter().set("recipe", run.recipe).take(); },
            [](const Frame::Turn& turn) { return ObjectWriter().set("_0", turn.turn).take(); },
            [](const auto&) { return Value::object(); },
        },
        frame.value);
    Value written = Value::object();
    written[std::string(frame.caseName())] = payload;
    return written;
}

TarvikLinkFrame Coding<TarvikLinkFrame>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    const std::pair<std::string_view, Reader>* found = nullptr;
    int present = 0;
    // Goes through the whole table instead of stopping at the first match, so that a second case
    // name is noticed. Keys that name no case are not counted: {"ping":{},"x":1} reads as a ping,
    // while {"ping":{},"pong":{}} and {} are refused.
    for (const auto& entry : caseReaders) {
        if (object.contains(entry.first)) {
            found = &entry;
            ++present;
        }
    }
    if (present != 1)
        throw DecodeError(DecodeError::Kind::typeMismatch, path, "object",
                          "Invalid number of keys found, expected one.");
    // Exactly one match means that found is set and its key exists, so both dereferences below
    // hold. The longer path lets an error inside the payload name the case it came from.
    const Path payloadPath = path.child(found->first);
    return found->second(ObjectReader(*object.find(found->first), payloadPath));
}

} // namespace tarvik::json
