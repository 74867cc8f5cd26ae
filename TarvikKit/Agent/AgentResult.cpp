/*
 * Converts an agent's report and the findings nested in it to JSON objects and back. Each of the
 * two types has its own encode and decode pair, and every key is required on reading, so an empty
 * list has to be present as a list and cannot be left out.
 */
#include "TarvikKit/Agent/AgentResult.hpp"

#include "TarvikPlatform/Json.hpp"

namespace tarvik::json {

Value Coding<TarvikAgentResult::Finding>::encode(const TarvikAgentResult::Finding& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("headline", value.headline)
        .set("detail", value.detail)
        .set("severity", value.severity)
        .set("files", value.files)
        .take();
}

TarvikAgentResult::Finding Coding<TarvikAgentResult::Finding>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // `headline` and `detail` are both strings matched by position alone, so their order here must
    // stay that of the struct.
    return {o.required<Uuid>("id"), o.required<std::string>("headline"), o.required<std::string>("detail"),
            o.required<TarvikPriority>("severity"), o.required<std::vector<std::string>>("files")};
}

Value Coding<TarvikAgentResult>::encode(const TarvikAgentResult& value)
{
    return ObjectWriter()
        .set("agentID", value.agentID)
        .set("workID", value.workID)
        .set("verdict", value.verdict)
        .set("summary", value.summary)
        .set("findings", value.findings)
        .set("filesChanged", value.filesChanged)
        .set("decisions", value.decisions)
        .set("warnings", value.warnings)
        .set("remaining", value.remaining)
        .set("evidence", value.evidence)
        .take();
}

TarvikAgentResult Coding<TarvikAgentResult>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    using Texts = std::vector<std::string>;
    // The last five values have the same type, so the compiler cannot notice two of them changing
    // places. A new member of the struct needs its value at the same position here and its key in
    // encode.
    return {o.required<Uuid>("agentID"),
            o.required<Uuid>("workID"),
            o.required<TarvikAgentResult::Verdict>("verdict"),
            o.required<std::string>("summary"),
            o.required<std::vector<TarvikAgentResult::Finding>>("findings"),
            o.required<Texts>("filesChanged"),
            o.required<Texts>("decisions"),
            o.required<Texts>("warnings"),
            o.required<Texts>("remaining"),
            o.required<Texts>("evidence")};
}

} // namespace tarvik::json
