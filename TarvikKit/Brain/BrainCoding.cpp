/*
 * Turns the project brain, its parts, and the snapshots and universes built around it into JSON
 * values and back. Each type has an encode and a decode that name the same keys; nested types go
 * through their own coding, so encoding a brain reaches its records by way of the member types.
 * For the types a brain holds, the keys and their order are also written out by hand in
 * BrainText.cpp, and a change here has to be made there too. The decoders fill the structs by
 * position, so the values must stand in the order in which the members are declared.
 */
#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/Brain/Snapshot.hpp"
#include "TarvikKit/Brain/Universe.hpp"
#include "TarvikPlatform/Json.hpp"

#include <array>

namespace tarvik::json {

// The kind becomes the single key and the value sits below it under "_0", as in
// {"forbidPath":{"_0":"src/old"}}.
Value Coding<TarvikConstraintCheck>::encode(const TarvikConstraintCheck& check)
{
    return encodeCase(rawName(check.kind), ObjectWriter().set("_0", check.value).take());
}

// Undoes encode: the key that is present gives the kind, and its payload gives the value.
TarvikConstraintCheck Coding<TarvikConstraintCheck>::decode(const Value& value, const Path& path)
{
    // Built from the same enumeration macro as the other uses of these names, so a new check kind
    // is added in one place for this coding. The quick reader in BrainText.cpp lists the three
    // names itself.
    static constexpr std::array names{TARVIK_ENUMERATE_CONSTRAINT_CHECK(TARVIK_ENUM_NAME)};
    const CaseEntry entry = readCase(value, path, names);
    // The payload is read under a path that ends in the case name, so its place in the document is
    // that of the case and not of the whole check.
    const Path casePath = path.child(names[entry.index]);
    // The index is cast straight to the kind, so names and enumerators must stand in the same
    // order: index 1 is forbidSymbol in both.
    return {static_cast<TarvikConstraintCheck::Kind>(entry.index),
            ObjectReader(*entry.payload, casePath).required<std::string>("_0")};
}

// The check is optional. The direct writer in BrainText.cpp leaves the key out when there is none,
// and the two must give the same text.
Value Coding<TarvikConstraint>::encode(const TarvikConstraint& constraint)
{
    return ObjectWriter()
        .set("id", constraint.id)
        .set("group", constraint.group)
        .set("statement", constraint.statement)
        .set("check", constraint.check)
        .set("provenance", constraint.provenance)
        .take();
}

// A constraint without a check still decodes; the other four members are required.
TarvikConstraint Coding<TarvikConstraint>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<std::string>("id"), object.required<TarvikConstraintGroup>("group"),
            object.required<std::string>("statement"), object.optional<TarvikConstraintCheck>("check"),
            object.required<TarvikProvenance>("provenance")};
}

// Only "supersedes" may be absent. The three lists are written even when empty, because decode
// requires their keys.
Value Coding<TarvikDecision>::encode(const TarvikDecision& decision)
{
    return ObjectWriter()
        .set("id", decision.id)
        .set("title", decision.title)
        .set("status", decision.status)
        .set("supersedes", decision.supersedes)
        .set("date", decision.date)
        .set("why", decision.why)
        .set("alternatives", decision.alternatives)
        .set("consequences", decision.consequences)
        .set("components", decision.components)
        .set("provenance", decision.provenance)
        .take();
}

// Ten values by position: several neighbours have the same type, so swapping "alternatives" and
// "consequences" would still compile and mix up their contents.
TarvikDecision Coding<TarvikDecision>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<std::string>("id"),
            object.required<std::string>("title"),
            object.required<TarvikDecisionStatus>("status"),
            object.optional<std::string>("supersedes"),
            object.required<Date>("date"),
            object.required<std::string>("why"),
            object.required<std::vector<std::string>>("alternatives"),
            object.required<std::vector<std::string>>("consequences"),
            object.required<std::vector<std::string>>("components"),
            object.required<TarvikProvenance>("provenance")};
}

// Risk is text, while the components and tests of a prediction are plain counts and not lists of
// names.
Value Coding<TarvikPrediction>::encode(const TarvikPrediction& prediction)
{
    return ObjectWriter()
        .set("components", prediction.components)
        .set("tests", prediction.tests)
        .set("risk", prediction.risk)
        .take();
}

TarvikPrediction Coding<TarvikPrediction>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<std::int64_t>("components"), object.required<std::int64_t>("tests"),
            object.required<std::string>("risk")};
}

// Four counts and one list. The list matters beyond this coding: predictionWasComplete looks at
// whether "unpredicted" is empty.
Value Coding<TarvikActual>::encode(const TarvikActual& actual)
{
    return ObjectWriter()
        .set("filesChanged", actual.filesChanged)
        .set("testsRun", actual.testsRun)
        .set("testsFailed", actual.testsFailed)
        .set("regressions", actual.regressions)
        .set("unpredicted", actual.unpredicted)
        .take();
}

// The four counts have the same type, so only their order here ties each key to its member.
TarvikActual Coding<TarvikActual>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<std::int64_t>("filesChanged"), object.required<std::int64_t>("testsRun"),
            object.required<std::int64_t>("testsFailed"), object.required<std::int64_t>("regressions"),
            object.required<std::vector<std::string>>("unpredicted")};
}

// The prediction and the actual result are separate optional objects, so an event can be stored
// with either, both or neither.
Value Coding<TarvikEvolutionEvent>::encode(const TarvikEvolutionEvent& event)
{
    return ObjectWriter()
        .set("id", event.id)
        .set("at", event.at)
        .set("kind", event.kind)
        .set("intent", event.intent)
        .set("sourceRef", event.sourceRef)
        .set("predicted", event.predicted)
        .set("actual", event.actual)
        .set("decisions", event.decisions)
        .set("outcome", event.outcome)
        .take();
}

// Without "predicted" or "actual" the event decodes with that member unset, and
// predictionWasComplete then has no answer for it.
TarvikEvolutionEvent Coding<TarvikEvolutionEvent>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<Uuid>("id"),
            object.required<Date>("at"),
            object.required<TarvikEvolutionKind>("kind"),
            object.required<std::string>("intent"),
            object.optional<std::string>("sourceRef"),
            object.optional<TarvikPrediction>("predicted"),
            object.optional<TarvikActual>("actual"),
            object.required<std::vector<std::string>>("decisions"),
            object.required<TarvikEvolutionOutcome>("outcome")};
}

// The intent is written in full even when isEmpty holds, since a brain is decoded with "intent" as
// a required key.
Value Coding<TarvikIntent>::encode(const TarvikIntent& intent)
{
    return ObjectWriter()
        .set("product", intent.product)
        .set("user", intent.user)
        .set("business", intent.business)
        .set("nonGoals", intent.nonGoals)
        .set("provenance", intent.provenance)
        .take();
}

TarvikIntent Coding<TarvikIntent>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<std::string>("product"), object.required<std::string>("user"),
            object.required<std::string>("business"), object.required<std::vector<std::string>>("nonGoals"),
            object.required<TarvikProvenance>("provenance")};
}

// The stack is an object with one key for each entry. It comes from a sorted map, so "database" is
// written before "language" whatever the order of insertion.
Value Coding<TarvikDNA>::encode(const TarvikDNA& dna)
{
    return ObjectWriter()
        .set("stack", dna.stack)
        .set("rules", dna.rules)
        .set("rejected", dna.rejected)
        .set("provenance", dna.provenance)
        .take();
}

TarvikDNA Coding<TarvikDNA>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<std::map<std::string, std::string>>("stack"),
            object.required<std::vector<std::string>>("rules"), object.required<std::vector<std::string>>("rejected"),
            object.required<TarvikProvenance>("provenance")};
}

// A component's state is not stored. It is worked out from the provenance and a view of the files,
// so the provenance has to survive the round trip.
Value Coding<TarvikComponent>::encode(const TarvikComponent& component)
{
    return ObjectWriter()
        .set("id", component.id)
        .set("name", component.name)
        .set("kind", component.kind)
        .set("summary", component.summary)
        .set("paths", component.paths)
        .set("tests", component.tests)
        .set("decisions", component.decisions)
        .set("provenance", component.provenance)
        .take();
}

// The lists of paths, tests and decisions stand next to each other with one type, so their order
// must follow the struct exactly.
TarvikComponent Coding<TarvikComponent>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<std::string>("id"),
            object.required<std::string>("name"),
            object.required<TarvikComponentKind>("kind"),
            object.required<std::string>("summary"),
            object.required<std::vector<std::string>>("paths"),
            object.required<std::vector<std::string>>("tests"),
            object.required<std::vector<std::string>>("decisions"),
            object.required<TarvikProvenance>("provenance")};
}

// The edge's id is not written, because it is put together from "from", "to" and "kind" whenever
// it is asked for.
Value Coding<TarvikEdge>::encode(const TarvikEdge& edge)
{
    return ObjectWriter()
        .set("from", edge.from)
        .set("to", edge.to)
        .set("kind", edge.kind)
        .set("evidence", edge.evidence)
        .set("provenance", edge.provenance)
        .take();
}

TarvikEdge Coding<TarvikEdge>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<std::string>("from"), object.required<std::string>("to"),
            object.required<TarvikEdgeKind>("kind"), object.required<std::vector<std::string>>("evidence"),
            object.required<TarvikProvenance>("provenance")};
}

// The format number written is the one the brain holds and not the constant, so a brain read with
// another number keeps it.
Value Coding<TarvikBrain>::encode(const TarvikBrain& brain)
{
    return ObjectWriter()
        .set("brainFormat", brain.brainFormat)
        .set("projectID", brain.projectID)
        .set("name", brain.name)
        .set("updatedAt", brain.updatedAt)
        .set("sourceRef", brain.sourceRef)
        .set("intent", brain.intent)
        .set("dna", brain.dna)
        .set("constraints", brain.constraints)
        .set("decisions", brain.decisions)
        .set("components", brain.components)
        .set("edges", brain.edges)
        .set("evolution", brain.evolution)
        .take();
}

// When this runs for a brain's text, BrainText.cpp has already restored escaped names in the
// parsed value, so strings are taken here as they stand. Of the twelve members only "sourceRef"
// may be missing.
TarvikBrain Coding<TarvikBrain>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<std::int64_t>("brainFormat"),
            object.required<Uuid>("projectID"),
            object.required<std::string>("name"),
            object.required<Date>("updatedAt"),
            object.optional<std::string>("sourceRef"),
            object.required<TarvikIntent>("intent"),
            object.required<TarvikDNA>("dna"),
            object.required<std::vector<TarvikConstraint>>("constraints"),
            object.required<std::vector<TarvikDecision>>("decisions"),
            object.required<std::vector<TarvikComponent>>("components"),
            object.required<std::vector<TarvikEdge>>("edges"),
            object.required<std::vector<TarvikEvolutionEvent>>("evolution")};
}

// A snapshot carries a whole brain, not a difference from an earlier one, so its size grows with
// the project.
Value Coding<TarvikSnapshot>::encode(const TarvikSnapshot& snapshot)
{
    return ObjectWriter()
        .set("id", snapshot.id)
        .set("takenAt", snapshot.takenAt)
        .set("label", snapshot.label)
        .set("brain", snapshot.brain)
        .set("agents", snapshot.agents)
        .set("document", snapshot.document)
        .take();
}

// The document is optional and comes last here, while in a universe it stands before the agents;
// the two lists of keys are not interchangeable.
TarvikSnapshot Coding<TarvikSnapshot>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<Uuid>("id"),
            object.required<Date>("takenAt"),
            object.required<std::string>("label"),
            object.required<TarvikBrain>("brain"),
            object.required<std::vector<std::string>>("agents"),
            object.optional<Bytes>("document")};
}

// The history nests complete snapshots, so a universe with 5 of them encodes 6 brains: its own and
// one in each snapshot.
Value Coding<TarvikUniverse>::encode(const TarvikUniverse& universe)
{
    return ObjectWriter()
        .set("id", universe.id)
        .set("name", universe.name)
        .set("hypothesis", universe.hypothesis)
        .set("brain", universe.brain)
        .set("document", universe.document)
        .set("agents", universe.agents)
        .set("history", universe.history)
        .take();
}

// Decoding goes down through the history into each snapshot and its brain, so one missing required
// key deep inside affects the whole universe.
TarvikUniverse Coding<TarvikUniverse>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<std::string>("id"),
            object.required<std::string>("name"),
            object.required<std::string>("hypothesis"),
            object.required<TarvikBrain>("brain"),
            object.optional<Bytes>("document"),
            object.required<std::vector<std::string>>("agents"),
            object.required<std::vector<TarvikSnapshot>>("history")};
}

} // namespace tarvik::json
