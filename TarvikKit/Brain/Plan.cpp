/*
 * Edits and audits change plans and converts them to and from JSON. Removal and cycle search both
 * repeat passes over the steps until nothing more changes, so neither relies on steps being listed
 * in dependency order. The audit collects facts about the whole plan first, then checks the single
 * steps, and finally adds the result of the cycle search. Plans are only read; results come back
 * as new values.
 */
#include "TarvikKit/Brain/Plan.hpp"

#include "TarvikPlatform/Json.hpp"

#include <algorithm>
#include <map>
#include <set>

TarvikPlan::Removal TarvikPlan::removing(const std::string& stepID) const
{
    // The set starts with the requested id even if no step has it, so steps that depend on an
    // absent id are removed as well.
    std::set<std::string> gone{stepID};
    // A step may be listed before the one it depends on, so one pass is not enough. With C
    // depending on B and B on A, listed C, B, A, removing A marks B in the first pass and C in the
    // second; the third finds nothing and ends the loop.
    for (bool grew = true; grew;) {
        grew = false;
        for (const TarvikPlanStep& step : steps) {
            if (gone.contains(step.id))
                continue;
            if (std::any_of(step.dependsOn.begin(), step.dependsOn.end(),
                            [&](const std::string& id) { return gone.contains(id); })) {
                gone.insert(step.id);
                grew = true;
            }
        }
    }
    // The reduced plan keeps the intent and option, and the remaining steps keep their order.
    Removal result{{intent, option, {}}, {}};
    for (const TarvikPlanStep& step : steps) {
        if (gone.contains(step.id))
            result.removed.push_back(step.id);
        else
            result.plan.steps.push_back(step);
    }
    return result;
}

// This and the three factories after it fill only the fields that belong to their kind; the others
// stay empty.
TarvikPlanProblem TarvikPlanProblem::supersedesWithoutRecording(std::string decision)
{
    TarvikPlanProblem problem{.kind = Kind::supersedesWithoutRecording};
    problem.decision = std::move(decision);
    return problem;
}

TarvikPlanProblem TarvikPlanProblem::stepProvesNothing(std::string step)
{
    TarvikPlanProblem problem{.kind = Kind::stepProvesNothing};
    problem.step = std::move(step);
    return problem;
}

TarvikPlanProblem TarvikPlanProblem::danglingDependency(std::string step, std::string missing)
{
    TarvikPlanProblem problem{.kind = Kind::danglingDependency};
    problem.step = std::move(step);
    problem.missing = std::move(missing);
    return problem;
}

TarvikPlanProblem TarvikPlanProblem::cycle(std::vector<std::string> steps)
{
    TarvikPlanProblem problem{.kind = Kind::cycle};
    problem.steps = std::move(steps);
    return problem;
}

namespace TarvikPlanAudit {

// Repeatedly takes away all steps that wait for nothing and strikes them from the others' waiting
// sets; whatever is left can never start.
std::optional<std::vector<std::string>> firstCycle(const TarvikPlan& plan)
{
    std::set<std::string> ids;
    for (const TarvikPlanStep& step : plan.steps)
        ids.insert(step.id);
    // One entry per id: a plan whose ids repeat is still searched, never refused.
    std::map<std::string, std::set<std::string>> pending;
    for (const TarvikPlanStep& step : plan.steps) {
        if (pending.contains(step.id))
            continue;
        // Dependencies on ids outside the plan are left out, since they would never be struck off
        // and would pass for a cycle; problems() reports them separately. A step that depends on
        // itself does stay stuck.
        auto& waiting = pending[step.id];
        for (const std::string& id : step.dependsOn)
            if (ids.contains(id))
                waiting.insert(id);
    }
    for (;;) {
        // The ready ids are copied out first because erasing from the map while looping over it
        // would invalidate the iterator.
        std::vector<std::string> ready;
        for (const auto& [id, waiting] : pending)
            if (waiting.empty())
                ready.push_back(id);
        if (ready.empty())
            break;
        for (const std::string& id : ready)
            pending.erase(id);
        for (auto& [id, waiting] : pending)
            for (const std::string& done : ready)
                waiting.erase(done);
    }
    if (pending.empty())
        return std::nullopt;
    // Steps that merely depend on a cycle are included too: if A and B wait for each other and C
    // waits for A, the result is A, B, C. The map's order makes it sorted.
    std::vector<std::string> stuck;
    for (const auto& [id, waiting] : pending)
        stuck.push_back(id);
    return stuck;
}

std::vector<TarvikPlanProblem> problems(const TarvikPlan& plan)
{
    std::vector<TarvikPlanProblem> found;
    std::set<std::string> ids;
    std::set<std::string> superseded;
    bool recordsDecision = false;
    // All ids are gathered before any dependency is checked, so a dependency on a step listed
    // later is not taken for a dangling one.
    for (const TarvikPlanStep& step : plan.steps) {
        ids.insert(step.id);
        superseded.insert(step.supersedes.begin(), step.supersedes.end());
        recordsDecision = recordsDecision || step.writesDecision;
    }
    // One step that writes a decision, anywhere in the plan, is enough for all superseded
    // decisions. Without it, the set gives one problem for each distinct decision.
    if (!recordsDecision)
        for (const std::string& decision : superseded)
            found.push_back(TarvikPlanProblem::supersedesWithoutRecording(decision));
    for (const TarvikPlanStep& step : plan.steps) {
        // Writing a decision exempts a step from having to verify something.
        if (step.verifies.empty() && !step.writesDecision)
            found.push_back(TarvikPlanProblem::stepProvesNothing(step.id));
        for (const std::string& missing : step.dependsOn)
            if (!ids.contains(missing))
                found.push_back(TarvikPlanProblem::danglingDependency(step.id, missing));
    }
    if (auto cycle = firstCycle(plan))
        found.push_back(TarvikPlanProblem::cycle(std::move(*cycle)));
    return found;
}

} // namespace TarvikPlanAudit

namespace tarvik::json {

Value Coding<TarvikPlanStep>::encode(const TarvikPlanStep& step)
{
    return ObjectWriter()
        .set("id", step.id)
        .set("title", step.title)
        .set("component", step.component)
        .set("paths", step.paths)
        .set("addsDependencies", step.addsDependencies)
        .set("addsSymbols", step.addsSymbols)
        .set("verifies", step.verifies)
        .set("supersedes", step.supersedes)
        .set("dependsOn", step.dependsOn)
        .set("writesDecision", step.writesDecision)
        .take();
}

TarvikPlanStep Coding<TarvikPlanStep>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    using Texts = std::vector<std::string>;
    // The values fill the struct by position, so they must follow its declaration order; swapping
    // two of the text lists would still compile and silently mix up their contents.
    return {object.required<std::string>("id"),         object.required<std::string>("title"),
            object.optional<std::string>("component"),  object.required<Texts>("paths"),
            object.required<Texts>("addsDependencies"), object.required<Texts>("addsSymbols"),
            object.required<Texts>("verifies"),         object.required<Texts>("supersedes"),
            object.required<Texts>("dependsOn"),        object.required<bool>("writesDecision")};
}

Value Coding<TarvikPlan>::encode(const TarvikPlan& plan)
{
    return ObjectWriter().set("intent", plan.intent).set("option", plan.option).set("steps", plan.steps).take();
}

TarvikPlan Coding<TarvikPlan>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<std::string>("intent"), object.required<std::string>("option"),
            object.required<std::vector<TarvikPlanStep>>("steps")};
}

} // namespace tarvik::json
