#pragma once

#include "TarvikKit/Connectors/ConnectorAccess.hpp"
#include "TarvikKit/Connectors/ConnectorManifest.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

// What a person is asked to approve before a step uses a connector.
struct TarvikApprovalRequest {
    tarvik::Uuid id;
    std::optional<tarvik::Uuid> missionID;
    tarvik::Date at;
    std::optional<std::string> connectorID;
    // The project's linked resource at the connector, when there is one.
    std::optional<std::string> resourceLabel;
    std::string missionSummary;
    // Summaries of the scopes approving allows.
    std::vector<std::string> willBeAbleTo;
    // Summaries of the dangerous scopes that stay out of reach.
    std::vector<std::string> willNotBeAbleTo;
    // The highest risk among the scopes the step needs.
    TarvikConnectorRisk risk = TarvikConnectorRisk::low;
    std::string ifDeclined;

    // The request that explains a gap to the person, listing the step's whole requirement; nothing
    // for no gap.
    static std::optional<TarvikApprovalRequest> forGap(const TarvikConnectorGap& gap,
                                                       const TarvikConnectorRequirement& requirement,
                                                       const TarvikConnectorManifest& manifest,
                                                       const std::optional<tarvik::Uuid>& missionID,
                                                       const std::string& missionSummary,
                                                       const std::optional<std::string>& resourceLabel,
                                                       const tarvik::Clock& clock = tarvik::SystemClock::shared());

    friend bool operator==(const TarvikApprovalRequest&, const TarvikApprovalRequest&) = default;
};

// A person's answer to a request.
#define TARVIK_ENUMERATE_APPROVAL_DECISION(X) X(approved) X(declined) X(expired)
enum class TarvikApprovalDecision { TARVIK_ENUMERATE_APPROVAL_DECISION(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikApprovalDecision, TARVIK_ENUMERATE_APPROVAL_DECISION)

// The threshold below which a step whose risk the policy decides goes ahead without asking. It
// only ever matters for medium risk: low always goes ahead, high and critical are always asked.
struct TarvikAutonomyPolicy {
    TarvikConnectorRisk autoUpTo = TarvikConnectorRisk::low;

    static const TarvikAutonomyPolicy readOnly;

    // Never `policy` or `blocked`.
    TarvikAutonomyDisposition disposition(TarvikConnectorRisk risk) const;

    friend bool operator==(const TarvikAutonomyPolicy&, const TarvikAutonomyPolicy&) = default;
};

inline constexpr TarvikAutonomyPolicy TarvikAutonomyPolicy::readOnly{TarvikConnectorRisk::low};

// Decides whether a step that uses a connector goes ahead on its own or a person is asked first.
namespace TarvikApprovalEngine {

struct Proceed {
    friend bool operator==(const Proceed&, const Proceed&) = default;
};
struct Ask {
    TarvikApprovalRequest request;
    friend bool operator==(const Ask&, const Ask&) = default;
};
struct Blocked {
    std::string reason;
    friend bool operator==(const Blocked&, const Blocked&) = default;
};
using Verdict = std::variant<Proceed, Ask, Blocked>;

// A gap is always put to the person; otherwise the policy weighs the highest risk the step needs.
Verdict evaluate(const TarvikConnectorRequirement& requirement, const std::optional<TarvikConnectorAccount>& account,
                 const std::optional<TarvikConnectorProjectLink>& link, const TarvikConnectorManifest& manifest,
                 const TarvikAutonomyPolicy& policy, const std::optional<tarvik::Uuid>& missionID,
                 const std::string& missionSummary, const tarvik::Clock& clock = tarvik::SystemClock::shared());

} // namespace TarvikApprovalEngine

template <>
struct std::hash<TarvikApprovalRequest> {
    std::size_t operator()(const TarvikApprovalRequest& request) const noexcept;
};

// "missionID", "connectorID" and "resourceLabel" may be missing or null; the others are required.
template <>
struct tarvik::json::Coding<TarvikApprovalRequest> {
    static Value encode(const TarvikApprovalRequest& request);
    static TarvikApprovalRequest decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikAutonomyPolicy> {
    static Value encode(const TarvikAutonomyPolicy& policy);
    static TarvikAutonomyPolicy decode(const Value& value, const Path& path);
};
