/*
 * Stores an execution kind as JSON under its case name, with a payload object that carries the
 * provider for cloud and is empty for the local kinds.
 */
#include "TarvikKit/Agent/ExecutionKind.hpp"

#include "TarvikPlatform/Json.hpp"

#include <array>

namespace {

// Indexed by the numeric value of Kind in both directions, so the names must stay in the order of
// its enumerators: cloud is 2 and finds "cloud".
constexpr std::array<std::string_view, 3> caseNames{"localMac", "localWindows", "cloud"};

} // namespace

namespace tarvik::json {

Value Coding<TarvikExecutionKind>::encode(const TarvikExecutionKind& value)
{
    Value payload = Value::object();
    if (value.kind() == TarvikExecutionKind::Kind::cloud)
        payload = ObjectWriter().set("provider", value.provider()).take();
    return encodeCase(caseNames[static_cast<std::size_t>(value.kind())], std::move(payload));
}

TarvikExecutionKind Coding<TarvikExecutionKind>::decode(const Value& value, const Path& path)
{
    const CaseEntry entry = readCase(value, path, caseNames);
    const Path payloadPath = path.child(caseNames[entry.index]);
    const ObjectReader payload(*entry.payload, payloadPath);
    switch (static_cast<TarvikExecutionKind::Kind>(entry.index)) {
    case TarvikExecutionKind::Kind::localMac: return TarvikExecutionKind::localMac();
    case TarvikExecutionKind::Kind::localWindows: return TarvikExecutionKind::localWindows();
    // Leaves the switch for the return below, the one case that reads its payload.
    case TarvikExecutionKind::Kind::cloud: break;
    }
    return TarvikExecutionKind::cloud(payload.required<std::string>("provider"));
}

} // namespace tarvik::json
