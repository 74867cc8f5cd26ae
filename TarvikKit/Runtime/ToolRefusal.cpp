#include "TarvikKit/Runtime/ToolRefusal.hpp"

#include "TarvikPlatform/Overloaded.hpp"

std::string TarvikToolRefusal::sentence() const
{
    using R = TarvikToolRefusal;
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
                              return "Stopped after " + std::to_string(r.limit) + " tool calls in one turn.";
                          },
                          [](const R::NotPermitted& r) { return "Not allowed on " + r.path + ": " + r.reason; },
                          [](const R::MissingPath& r) {
                              return r.tool + " needs the path of its file in the \"" + r.argument + "\" argument.";
                          },
                      },
                      value);
}
