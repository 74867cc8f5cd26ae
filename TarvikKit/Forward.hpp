/*
 * Lets a header name these types without including their definitions, which keeps include chains
 * short. The classes and structs are incomplete here, so they serve for references, pointers and
 * function declarations, not for members held by value.
 */
#pragma once

// Forward declarations of the domain records, for headers that only pass them along.

enum class TarvikAgentOrigin;
// An enum class declared without a type has int underneath, so its size is known and it can be
// passed by value; the definition must keep that same underlying type.
enum class TarvikAgentRole;
enum class TarvikArtifactEdge;
enum class TarvikArtifactKind;
enum class TarvikAutonomy;
enum class TarvikCapability;
enum class TarvikDomain;
enum class TarvikEnforcement;
enum class TarvikEvidenceKind;
enum class TarvikExecutionCapability;
enum class TarvikMessageKind;
enum class TarvikPermission;
enum class TarvikPriority;
enum class TarvikReviewKind;
enum class TarvikRuleOrigin : int;
enum class TarvikTrust : int;
enum class TarvikVerificationStatus;
enum class TarvikWorkLevel;

class TarvikAgentGrant;
class TarvikArtifactGraph;
class TarvikExecutionKind;
class TarvikRuleScope;
class TarvikWorkState;

struct TarvikAgentDefinition;
struct TarvikAgentMessage;
struct TarvikAgentResult;
struct TarvikArtifact;
struct TarvikArtifactLink;
struct TarvikCapabilityGrant;
struct TarvikClaim;
struct TarvikContent;
struct TarvikContentReview;
struct TarvikDoneCriteria;
struct TarvikDomainPack;
struct TarvikEvidence;
struct TarvikExecutionEnvironment;
struct TarvikGrantRecord;
struct TarvikInstruction;
struct TarvikModelAbilities;
struct TarvikModelChoice;
struct TarvikModelNeeds;
struct TarvikPermissionAuthority;
struct TarvikRoleReading;
struct TarvikRule;
struct TarvikToolCall;
struct TarvikToolResult;
struct TarvikVerification;
struct TarvikWorkItem;
