/*
 * Turns a refused tool call into the English text that the model reads as the call's error result.
 * The public method picks a phrase by the alternative held in the refusal's variant. A team guard
 * refusal takes a longer path through a helper, which opens the variant of the decision and then
 * the refusal or approval reason nested inside it. Nothing is stored or changed, so equal refusals
 * give equal sentences.
 */
#include "TarvikKit/Runtime/ToolRefusal.hpp"

#include "TarvikPlatform/Overloaded.hpp"

namespace {

// Builds two sentences: a fixed one saying that the tool did not run, then the reason. The outer
// visit at the end picks one of the two lambdas, and each of those visits its own nested variant.
std::string guardSentence(const std::string& tool, const TarvikGuardDecision& decision)
{
    // Copies the raw name into a std::string, so that the branches below can join it to literals
    // with +.
    const auto name = [](TarvikCapability capability) { return std::string(tarvik::rawName(capability)); };
    using Refusal = TarvikRefusal;
    using Reason = TarvikApprovalReason;
    const auto refusal = [&](const Refusal& r) {
        return std::visit(tarvik::Overloaded{
                              [](const Refusal::SafetyBlocked&) {
                                  // The explicit std::string is needed because std::visit demands
                                  // one return type from all branches, and a bare literal would
                                  // give a const char pointer.
                                  return std::string(
                                      "This agent's brief did not pass the safety check, so it may not act.");
                              },
                              [&](const Refusal::Unownable& c) { return "No agent may " + name(c.capability) + "."; },
                              [&](const Refusal::NotGranted& c) {
                                  return "This agent has not been granted " + name(c.capability) + ".";
                              },
                              [](const Refusal::Constitution& c) {
                                  return "Article " + c.article + " of the team's constitution forbids this.";
                              },
                              [](const Refusal::ProjectConstraint& c) {
                                  // Both texts are inserted as they are, with no period added:
                                  // matched "deploy" and statement "Ask first" give "The project
                                  // forbids this (deploy): Ask first".
                                  return "The project forbids this (" + c.matched + "): " + c.statement;
                              },
                          },
                          r.value);
    };
    const auto approval = [&](const Reason& r) {
        return std::visit(tarvik::Overloaded{
                              [&](const Reason::GrantRequiresIt& c) {
                                  return "A person must approve " + name(c.capability) + " first.";
                              },
                              [](const Reason::Constitution& c) {
                                  return "Article " + c.article +
                                         " of the team's constitution needs a person to approve this first.";
                              },
                              [](const Reason::ReviewRequired& c) {
                                  return "Article " + c.article + " needs a review by the " +
                                         std::string(tarvik::rawName(c.role)) + " first.";
                              },
                          },
                          r.value);
    };
    // An Allowed decision adds no reason, so the text then ends after "did not run. ".
    return tool + " did not run. " +
           std::visit(tarvik::Overloaded{
                          [](const TarvikGuardDecision::Allowed&) { return std::string(); },
                          [&](const TarvikGuardDecision::NeedsApproval& d) { return approval(d.reason); },
                          [&](const TarvikGuardDecision::Refused& d) { return refusal(d.refusal); },
                      },
                      decision.value);
}

} // namespace

std::string TarvikToolRefusal::sentence() const
{
    using R = TarvikToolRefusal;
    // There is no catch-all branch, so an alternative added to the variant stops compiling here
    // until it gets its own sentence.
    return std::visit(tarvik::Overloaded{
                          [](const R::NoSuchTool& r) { return "There is no tool called " + r.name + "."; },
                          [](const R::BeyondCapabilities& r) {
                              return r.tool + " would " + r.verb + ", and this agent is not allowed to.";
                          },
                          [](const R::NeedsApproval& r) {
                              return "Waiting for you to allow " + std::string(tarvik::rawName(r.request.action)) +
                                     " on " + r.request.path + ".";
                          },
                          [](const R::FileLocked& r) { return r.path + " is being edited by another agent."; },
                          [](const R::TooManyCalls& r) {
                              // The number is the limit carried by the refusal, not a count made
                              // here: a limit of 25 reads "Stopped after 25 tool calls in one
                              // turn."
                              return "Stopped after " + std::to_string(r.limit) + " tool calls in one turn.";
                          },
                          [](const R::NotPermitted& r) { return "Not allowed on " + r.path + ": " + r.reason; },
                          [](const R::MissingPath& r) {
                              // Quotes the argument's name so the model can repeat the call with
                              // it, as in: readFile needs the path of its file in the "path"
                              // argument.
                              return r.tool + " needs the path of its file in the \"" + r.argument + "\" argument.";
                          },
                          [](const R::UnreadableArguments& r) {
                              return "The arguments of " + r.tool + " were not a JSON object; the call did not run.";
                          },
                          [](const R::TeamGuard& r) { return guardSentence(r.tool, r.decision); },
                      },
                      value);
}
