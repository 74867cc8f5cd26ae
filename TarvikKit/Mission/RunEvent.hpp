/*
 * Defines the audit trail of a mission run as a closed set of small value types, with one wrapper
 * to carry whichever occurred. Every case struct pairs its payload members with static metadata, a
 * case name and a field list, so generic code can walk a payload without knowing the case.
 * TarvikRunEvent stores exactly one case in a variant, and TarvikRunRecord adds an id and a date
 * to it. A new case needs both its struct and an entry in the variant, and a new payload member
 * needs its entry in the field list.
 */
#pragma once

#include "TarvikKit/Agent/VerificationStatus.hpp"
#include "TarvikKit/Mission/RunState.hpp"
#include "TarvikKit/Work/WorkState.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

// One step of a mission run's audit trail. Each case lists its payload in `fields`: its label
// (an unlabelled item is "_0" or "_1") and its member. JSON, text form, equality and hashing all
// follow from that one list.
namespace TarvikRunEvents {

// One payload item as a label and a pointer to member, so that generic code reads the value from
// an instance with `event.*field.member`. T differs from item to item, which is why the lists are
// tuples and not arrays.
template <class Case, class T>
struct Field {
    std::string_view label;
    T Case::*member;
    // Judged from the first character alone: "_0" is unlabelled, "role" is labelled. A real label
    // must therefore not begin with an underscore.
    bool isLabelled() const { return !label.starts_with('_'); }
};

// Derives the item's type from the member, so the two cannot disagree. The static initialiser is
// read while the struct is still incomplete, so `fields` has to stand below the members it names.
#define TARVIK_RUN_EVENT_FIELD(Case, label, member)                                                                    \
    Field<Case, decltype(Case::member)>                                                                                \
    {                                                                                                                  \
        label, &Case::member                                                                                           \
    }

// Has no payload, so the list is empty and two values of this case are always equal.
struct RunStarted {
    static constexpr std::string_view caseName = "runStarted";
    static constexpr std::tuple<> fields{};
    // The defaulted comparison, here and in the other cases, looks at the non-static members and
    // not at `fields`. A member missing from the list would still count for equality, yet stay
    // invisible to code that walks the list.
    friend bool operator==(const RunStarted&, const RunStarted&) = default;
};
struct PlanCreated {
    static constexpr std::string_view caseName = "planCreated";
    // Signed 64-bit, as are the other numbers in the payloads; the type itself does not rule out a
    // negative value.
    std::int64_t nodes = 0;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(PlanCreated, "nodes", nodes)};
    friend bool operator==(const PlanCreated&, const PlanCreated&) = default;
};
struct TaskStarted {
    static constexpr std::string_view caseName = "taskStarted";
    tarvik::Uuid task;
    // "_0" marks the item as unlabelled and gives its position; the member name `task` does not
    // appear in the list.
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(TaskStarted, "_0", task)};
    friend bool operator==(const TaskStarted&, const TaskStarted&) = default;
};
struct TaskFinished {
    static constexpr std::string_view caseName = "taskFinished";
    tarvik::Uuid task;
    // Starts as created(), so whoever records the event has to set the state the task really ended
    // in.
    TarvikWorkState state = TarvikWorkState::created();
    // List order is payload order: "_0" has to stay the task and "_1" the state, since these
    // labels say nothing else about their meaning.
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(TaskFinished, "_0", task),
                                       TARVIK_RUN_EVENT_FIELD(TaskFinished, "_1", state)};
    friend bool operator==(const TaskFinished&, const TaskFinished&) = default;
};
struct AgentSpawned {
    static constexpr std::string_view caseName = "agentSpawned";
    tarvik::Uuid agent;
    std::string role;
    // Mixes both kinds of item: the id is positional while the role carries its label, so
    // labelling is decided per item and not per case.
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(AgentSpawned, "_0", agent),
                                       TARVIK_RUN_EVENT_FIELD(AgentSpawned, "role", role)};
    friend bool operator==(const AgentSpawned&, const AgentSpawned&) = default;
};
struct AgentFinished {
    static constexpr std::string_view caseName = "agentFinished";
    tarvik::Uuid agent;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(AgentFinished, "_0", agent)};
    friend bool operator==(const AgentFinished&, const AgentFinished&) = default;
};
struct ToolCalled {
    static constexpr std::string_view caseName = "toolCalled";
    std::string name;
    // Empty when the call is not attributed to an agent. An empty value and a present id compare
    // unequal, so the same tool name with and without an agent gives two different events.
    std::optional<tarvik::Uuid> byAgent;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(ToolCalled, "name", name),
                                       TARVIK_RUN_EVENT_FIELD(ToolCalled, "byAgent", byAgent)};
    friend bool operator==(const ToolCalled&, const ToolCalled&) = default;
};
struct ToolFailed {
    static constexpr std::string_view caseName = "toolFailed";
    std::string name;
    std::string reason;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(ToolFailed, "name", name),
                                       TARVIK_RUN_EVENT_FIELD(ToolFailed, "reason", reason)};
    friend bool operator==(const ToolFailed&, const ToolFailed&) = default;
};
// Has the shape of ToolFailed, but its second item is labelled "detail" where that one has
// "reason". The separate type keeps the two apart even when their texts are the same.
struct ToolFalseSuccess {
    static constexpr std::string_view caseName = "toolFalseSuccess";
    std::string name;
    std::string detail;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(ToolFalseSuccess, "name", name),
                                       TARVIK_RUN_EVENT_FIELD(ToolFalseSuccess, "detail", detail)};
    friend bool operator==(const ToolFalseSuccess&, const ToolFalseSuccess&) = default;
};
struct ArtifactCreated {
    static constexpr std::string_view caseName = "artifactCreated";
    tarvik::Uuid artifact;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(ArtifactCreated, "_0", artifact)};
    friend bool operator==(const ArtifactCreated&, const ArtifactCreated&) = default;
};
// Its payload matches that of ArtifactCreated item for item, so only the case name tells the two
// apart once the type is gone.
struct ArtifactChanged {
    static constexpr std::string_view caseName = "artifactChanged";
    tarvik::Uuid artifact;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(ArtifactChanged, "_0", artifact)};
    friend bool operator==(const ArtifactChanged&, const ArtifactChanged&) = default;
};
struct EvidenceRecorded {
    static constexpr std::string_view caseName = "evidenceRecorded";
    tarvik::Uuid evidence;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(EvidenceRecorded, "_0", evidence)};
    friend bool operator==(const EvidenceRecorded&, const EvidenceRecorded&) = default;
};
// The granted and refused cases repeat only the capability, not the detail or an id of the
// request. An answer can thus be tied to its request only through the capability text and its
// place in the trail.
struct ApprovalRequested {
    static constexpr std::string_view caseName = "approvalRequested";
    std::string capability;
    std::string detail;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(ApprovalRequested, "capability", capability),
                                       TARVIK_RUN_EVENT_FIELD(ApprovalRequested, "detail", detail)};
    friend bool operator==(const ApprovalRequested&, const ApprovalRequested&) = default;
};
struct ApprovalGranted {
    static constexpr std::string_view caseName = "approvalGranted";
    std::string capability;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(ApprovalGranted, "capability", capability)};
    friend bool operator==(const ApprovalGranted&, const ApprovalGranted&) = default;
};
struct ApprovalRefused {
    static constexpr std::string_view caseName = "approvalRefused";
    std::string capability;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(ApprovalRefused, "capability", capability)};
    friend bool operator==(const ApprovalRefused&, const ApprovalRefused&) = default;
};
struct VerificationStarted {
    static constexpr std::string_view caseName = "verificationStarted";
    tarvik::Uuid work;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(VerificationStarted, "_0", work)};
    friend bool operator==(const VerificationStarted&, const VerificationStarted&) = default;
};
struct VerificationFinished {
    static constexpr std::string_view caseName = "verificationFinished";
    tarvik::Uuid work;
    // Defaults to `unverified`, so a forgotten status does not read as a successful verification.
    TarvikVerificationStatus status = TarvikVerificationStatus::unverified;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(VerificationFinished, "_0", work),
                                       TARVIK_RUN_EVENT_FIELD(VerificationFinished, "_1", status)};
    friend bool operator==(const VerificationFinished&, const VerificationFinished&) = default;
};
struct Replanned {
    static constexpr std::string_view caseName = "replanned";
    std::string reason;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(Replanned, "reason", reason)};
    friend bool operator==(const Replanned&, const Replanned&) = default;
};
struct CheckpointWritten {
    static constexpr std::string_view caseName = "checkpointWritten";
    std::int64_t index = 0;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(CheckpointWritten, "index", index)};
    friend bool operator==(const CheckpointWritten&, const CheckpointWritten&) = default;
};
// `fromCheckpoint` is a number like the `index` of CheckpointWritten. Nothing here checks that
// such a checkpoint was recorded, and the default 0 cannot be told from an explicit 0.
struct Resumed {
    static constexpr std::string_view caseName = "resumed";
    std::int64_t fromCheckpoint = 0;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(Resumed, "fromCheckpoint", fromCheckpoint)};
    friend bool operator==(const Resumed&, const Resumed&) = default;
};
// Both amounts are stored as given, with no check that `spent` is below `limit`. BudgetExhausted
// keeps only the limit.
struct BudgetWarning {
    static constexpr std::string_view caseName = "budgetWarning";
    std::int64_t spent = 0;
    std::int64_t limit = 0;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(BudgetWarning, "spent", spent),
                                       TARVIK_RUN_EVENT_FIELD(BudgetWarning, "limit", limit)};
    friend bool operator==(const BudgetWarning&, const BudgetWarning&) = default;
};
struct BudgetExhausted {
    static constexpr std::string_view caseName = "budgetExhausted";
    std::int64_t limit = 0;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(BudgetExhausted, "limit", limit)};
    friend bool operator==(const BudgetExhausted&, const BudgetExhausted&) = default;
};
struct Failed {
    static constexpr std::string_view caseName = "failed";
    std::string reason;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(Failed, "reason", reason)};
    friend bool operator==(const Failed&, const Failed&) = default;
};
struct RunFinished {
    static constexpr std::string_view caseName = "runFinished";
    // Defaults to `completed`, so a run that failed or was cancelled must set its state
    // explicitly. The type also accepts states that are not terminal, such as `running`.
    TarvikRunState state = TarvikRunState::completed;
    static constexpr std::tuple fields{TARVIK_RUN_EVENT_FIELD(RunFinished, "_0", state)};
    friend bool operator==(const RunFinished&, const RunFinished&) = default;
};

#undef TARVIK_RUN_EVENT_FIELD

// A case of the audit trail: a struct with a case name and a field list.
template <class C>
concept Case = requires
{
    C::caseName;
    C::fields;
};

} // namespace TarvikRunEvents

// The 24 cases, in declaration order.
class TarvikRunEvent {
public:
    using Value = std::variant<
        TarvikRunEvents::RunStarted, TarvikRunEvents::PlanCreated, TarvikRunEvents::TaskStarted,
        TarvikRunEvents::TaskFinished, TarvikRunEvents::AgentSpawned, TarvikRunEvents::AgentFinished,
        TarvikRunEvents::ToolCalled, TarvikRunEvents::ToolFailed, TarvikRunEvents::ToolFalseSuccess,
        TarvikRunEvents::ArtifactCreated, TarvikRunEvents::ArtifactChanged, TarvikRunEvents::EvidenceRecorded,
        TarvikRunEvents::ApprovalRequested, TarvikRunEvents::ApprovalGranted, TarvikRunEvents::ApprovalRefused,
        TarvikRunEvents::VerificationStarted, TarvikRunEvents::VerificationFinished, TarvikRunEvents::Replanned,
        TarvikRunEvents::CheckpointWritten, TarvikRunEvents::Resumed, TarvikRunEvents::BudgetWarning,
        TarvikRunEvents::BudgetExhausted, TarvikRunEvents::Failed, TarvikRunEvents::RunFinished>;

    // Not explicit, so a case can be passed wherever an event is expected. The concept asks only
    // for the two names; a type that has them but is no alternative of Value still fails to
    // compile, at the initialiser. Declaring this constructor also removes the default one, so an
    // event cannot be made without a case.
    template <TarvikRunEvents::Case C>
    TarvikRunEvent(C event) : m_value(std::move(event))
    {}

    const Value& value() const { return m_value; }
    // The zero-based position in Value: RunStarted gives 0, RunFinished gives 23. Inserting or
    // moving an alternative shifts the numbers after it, whereas the case name stays the same.
    std::size_t index() const { return m_value.index(); }
    std::string_view caseName() const;
    // Gives null when the event holds another case, so test the result before using it. The
    // pointer leads into this event and ends with it, or when another case is assigned. C must be
    // one of the alternatives, or the call does not compile.
    template <class C>
    const C* as() const
    {
        return std::get_if<C>(&m_value);
    }

    // Routine steps (a tool call, a piece of evidence, a checkpoint) are not notable.
    bool isNotable() const;
    // One line: the case name, and its payload in parentheses with the labels of labelled items.
    std::string text() const;

    // Compares the case first and then the payload, so ToolFailed{"a", "b"} and
    // ToolFalseSuccess{"a", "b"} differ although their texts match.
    friend bool operator==(const TarvikRunEvent&, const TarvikRunEvent&) = default;

private:
    Value m_value;
};

// One dated entry of a run's audit trail.
struct TarvikRunRecord {
    tarvik::Uuid id;
    tarvik::Date at;
    // Has no default, so a record must be given its event when it is created.
    TarvikRunEvent event;

    // The id and the date count too: the same event recorded twice under two ids gives two unequal
    // records.
    friend bool operator==(const TarvikRunRecord&, const TarvikRunRecord&) = default;
};

// Has to agree with operator==, as hashed containers require: equal events must give equal hashes.
// Declared beside the type so that it is known before a container of events first needs it.
template <>
struct std::hash<TarvikRunEvent> {
    std::size_t operator()(const TarvikRunEvent& event) const noexcept;
};

// Since equality covers id, date and event, the hash may use any of these but nothing beyond them.
template <>
struct std::hash<TarvikRunRecord> {
    std::size_t operator()(const TarvikRunRecord& record) const noexcept;
};

// Declared here so that code including this header picks this coding and not the primary template.
template <>
struct tarvik::json::Coding<TarvikRunEvent> {
    static Value encode(const TarvikRunEvent& value);
    // Returns a finished event by value; as there is no empty event, the result cannot stand for
    // input that failed to decode.
    static TarvikRunEvent decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikRunRecord> {
    static Value encode(const TarvikRunRecord& value);
    static TarvikRunRecord decode(const Value& value, const Path& path);
};
