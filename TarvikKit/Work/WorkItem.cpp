/*
 * Creates work items, guards their state changes and converts them to and from JSON. An item
 * starts in the created state through fresh() and moves on through transition(), which asks the
 * transition rules first. Decoding restores the stored state directly, without consulting those
 * rules.
 */
#include "TarvikKit/Work/WorkItem.hpp"

#include "TarvikKit/Work/WorkTransition.hpp"
#include "TarvikPlatform/Json.hpp"

TarvikWorkItem TarvikWorkItem::fresh(Planned planned, tarvik::Date now)
{
    // The caller plans the content, while the id, state, priority and missing owner are set here,
    // so every new item starts out alike. The time is passed in, which lets several items share
    // one moment.
    return {
        .id = tarvik::Uuid::random(),
        .level = planned.level,
        .parentID = std::move(planned.parentID),
        .asked = std::move(planned.asked),
        .title = std::move(planned.title),
        .domain = std::move(planned.domain),
        .ownerAgentID = std::nullopt,
        .dependsOn = std::move(planned.dependsOn),
        .criteria = std::move(planned.criteria),
        .state = TarvikWorkState::created(),
        .priority = TarvikPriority::normal,
        .created = now,
    };
}

bool TarvikWorkItem::transition(const TarvikWorkState& target)
{
    // On a refused move the state stays as it was, and false is the only sign of it, so callers
    // that depend on the move must look at the return value.
    if (!TarvikWorkTransition::allows(state, target))
        return false;
    state = target;
    return true;
}

namespace tarvik::json {

Value Coding<TarvikWorkItem>::encode(const TarvikWorkItem& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("level", value.level)
        .set("parentID", value.parentID)
        .set("asked", value.asked)
        .set("title", value.title)
        .set("domain", value.domain)
        .set("ownerAgentID", value.ownerAgentID)
        .set("dependsOn", value.dependsOn)
        .set("criteria", value.criteria)
        .set("state", value.state)
        .set("priority", value.priority)
        .set("created", value.created)
        .take();
}

TarvikWorkItem Coding<TarvikWorkItem>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // The values are matched to the fields by position, so this order has to follow the
    // declaration of TarvikWorkItem. Parent, domain and owner may be absent; any other key is
    // required, with no defaults as there are for teams.
    return {o.required<Uuid>("id"),
            o.required<TarvikWorkLevel>("level"),
            o.optional<Uuid>("parentID"),
            o.required<std::string>("asked"),
            o.required<std::string>("title"),
            o.optional<std::string>("domain"),
            o.optional<Uuid>("ownerAgentID"),
            o.required<std::vector<Uuid>>("dependsOn"),
            o.required<TarvikDoneCriteria>("criteria"),
            o.required<TarvikWorkState>("state"),
            o.required<TarvikPriority>("priority"),
            o.required<Date>("created")};
}

} // namespace tarvik::json
