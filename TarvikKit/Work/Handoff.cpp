/*
 * Turns a handoff into the message its receiver reads, and into JSON and back. The message uses
 * the sender, the summary and the four lists; the ids, the receiver and the time appear only in
 * the JSON.
 */
#include "TarvikKit/Work/Handoff.hpp"

#include "TarvikKit/Work/AgentText.hpp"
#include "TarvikPlatform/Json.hpp"

std::string TarvikHandoff::brief() const
{
    // These two blocks are present in every brief, even when the summary is empty.
    std::vector<std::string> blocks{from + " handed this to you.", summary};
    // An empty list is left out together with its heading. With items a and b the block is the
    // heading, then "- a" and "- b" on their own lines.
    if (!done.empty())
        blocks.push_back("Already done:\n" + tarvik::agentText::items(done));
    if (!remaining.empty())
        blocks.push_back("Left to do:\n" + tarvik::agentText::items(remaining));
    // The request to verify follows after a single line break, which keeps it in the same block as
    // the assumptions it refers to.
    if (!assumptions.empty())
        blocks.push_back("Assumed, not checked:\n" + tarvik::agentText::items(assumptions) +
                         "\nIf any of these matter to your part, verify them.");
    if (!artifacts.empty())
        blocks.push_back("Passed to you:\n" + tarvik::agentText::items(artifacts));
    return tarvik::agentText::blocks(blocks);
}

namespace tarvik::json {

Value Coding<TarvikHandoff>::encode(const TarvikHandoff& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("teamID", value.teamID)
        .set("from", value.from)
        .set("to", value.to)
        .set("workID", value.workID)
        .set("summary", value.summary)
        .set("done", value.done)
        .set("remaining", value.remaining)
        .set("assumptions", value.assumptions)
        .set("artifacts", value.artifacts)
        .set("at", value.at)
        .take();
}

TarvikHandoff Coding<TarvikHandoff>::decode(const Value& value, const Path& path)
{
    using Texts = std::vector<std::string>;
    const ObjectReader o(value, path);
    // The values must follow the field order of the struct. Several neighbours share a type, such
    // as the four lists, so a swap would compile and mix up their contents.
    return {o.required<Uuid>("id"),         o.required<Uuid>("teamID"),     o.required<std::string>("from"),
            o.required<std::string>("to"),  o.required<Uuid>("workID"),     o.required<std::string>("summary"),
            o.required<Texts>("done"),      o.required<Texts>("remaining"), o.required<Texts>("assumptions"),
            o.required<Texts>("artifacts"), o.required<Date>("at")};
}

} // namespace tarvik::json
