/*
 * Works out the role, handle and look from what is typed, and drafts the agent on request. The
 * checks rest on one another: handleProblem judges effectiveHandle, canContinue asks
 * handleProblem, and build does nothing until canContinue holds. build stores the finished draft,
 * and edit clears it while the typed fields stay.
 */
#include "TarvikUI/Creation/CreateAgentModel.hpp"

#include "TarvikKit/Team/AgentRoleReader.hpp"
#include "TarvikKit/Team/AgentScanner.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikUI/AgentCharacters/AgentPalette.hpp"
#include "TarvikUI/AgentCharacters/AgentRoster.hpp"

namespace {

constexpr std::size_t createAgentShortestResponsibility = 13;

} // namespace

TarvikCreateAgentModel::TarvikCreateAgentModel() : taken(TarvikAgentRoster::takenHandles())
{}

TarvikRoleReading TarvikCreateAgentModel::reading() const
{
    return TarvikAgentRoleReader::read(written.get());
}

TarvikAgentRole TarvikCreateAgentModel::role() const
{
    // A role name the enum does not know becomes custom instead of a failure.
    return tarvik::enumFromRawName<TarvikAgentRole>(reading().role).value_or(TarvikAgentRole::custom);
}

std::string TarvikCreateAgentModel::effectiveHandle() const
{
    const std::string& typed = handle.get();
    return typed.empty() ? TarvikHandle::suggestion(name.get()) : TarvikHandle::normalise(typed);
}

std::optional<TarvikHandle::Problem> TarvikCreateAgentModel::handleProblem() const
{
    if (name.get().empty() && handle.get().empty())
        return std::nullopt;
    return TarvikHandle::check(effectiveHandle(), taken.get());
}

bool TarvikCreateAgentModel::canContinue() const
{
    // Blanks at the ends do not count: twelve characters and a space fail, thirteen pass.
    // Graphemes are counted, so an accented letter is one.
    return !tarvik::text::trimmingWhitespace(name.get()).empty() &&
           tarvik::text::graphemeCount(tarvik::text::trimmingWhitespace(written.get())) >=
               createAgentShortestResponsibility &&
           !handleProblem();
}

TarvikAgentLook TarvikCreateAgentModel::look() const
{
    const std::string effective = effectiveHandle();
    // Until a handle can be formed, "draft" stands in for the first argument.
    return TarvikAgentPalette::custom(effective.empty() ? "draft" : effective, name.get(), effective, reading().role);
}

void TarvikCreateAgentModel::build()
{
    if (!canContinue())
        return;
    // The random id is new on each call, so drafting again after edit gives the agent another id.
    auto drafted = TarvikPromptBuilder::draft(written.peek(), tarvik::text::trimmingWhitespace(name.peek()), role(),
                                              roleTitle.peek(), tarvik::Uuid::random().string(),
                                              tarvik::SystemClock::shared().now());
    drafted.config.identity.handle = effectiveHandle();
    // The report describes the configuration as it is handed on, handle included.
    drafted.safety = TarvikAgentScanner::scan(drafted.config);
    m_draft = std::move(drafted);
}

void TarvikCreateAgentModel::edit()
{
    m_draft = std::nullopt;
}
