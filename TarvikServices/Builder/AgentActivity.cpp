/*
 * Gives the parts of a document their ids and labels, and makes the activity feed countable and
 * hashable. The label methods each switch on the kind of part and treat the checks as one nameless
 * part. The hashes build on one another: an activity feeds in its steps, and a step its target and
 * diff lines, so a change to an inner hash alters the outer ones.
 */
#include "TarvikServices/Builder/AgentActivity.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <algorithm>

std::string TarvikDocumentRef::id() const
{
    // The prefix keeps equal names of different kinds apart: a screen and a collection called
    // "Home" become "screen:Home" and "collection:Home".
    switch (m_case) {
    case Case::screen: return "screen:" + m_name;
    case Case::collection: return "collection:" + m_name;
    case Case::state: return "state:" + m_name;
    case Case::check: break;
    }
    return "check";
}

std::string TarvikDocumentRef::displayName() const
{
    return m_case == Case::check ? TarvikL10n::s("structure.node.checks") : m_name;
}

std::string TarvikDocumentRef::fileLabel() const
{
    switch (m_case) {
    case Case::screen: return m_name + ".screen";
    case Case::collection: return m_name + ".collection";
    case Case::state: return m_name + ".state";
    case Case::check: break;
    }
    return "checks";
}

std::string TarvikDocumentRef::pathLabel() const
{
    // Here the kind leads as a folder, so a screen "Home" reads "screens/Home" where fileLabel
    // gives "Home.screen".
    switch (m_case) {
    case Case::screen: return "screens/" + m_name;
    case Case::collection: return "collections/" + m_name;
    case Case::state: return "state/" + m_name;
    case Case::check: break;
    }
    return "checks";
}

// The view points at string literals, which outlive every caller; a string built here would leave
// it dangling.
std::string_view TarvikDocumentRef::systemImage() const
{
    switch (m_case) {
    case Case::screen: return "doc.text";
    case Case::collection: return "cylinder";
    case Case::state: return "textformat";
    case Case::check: break;
    }
    return "checkmark.seal";
}

std::string feedLabel(TarvikAgentActivityVerb verb)
{
    // Creating and editing share one label, so the feed words both alike. The raw name is part of
    // the text key, so the two must change together.
    const TarvikAgentActivityVerb labelled = verb == TarvikAgentActivityVerb::create ? TarvikAgentActivityVerb::edit
                                                                                     : verb;
    return TarvikL10n::s("agent.activity.verb." + std::string(tarvik::rawName(labelled)));
}

std::size_t TarvikAgentActivity::fileEditCount() const
{
    // Counts steps, not distinct targets: two edits of the same screen add two, and a step without
    // a target adds none.
    return static_cast<std::size_t>(std::count_if(steps.begin(), steps.end(), [](const TarvikAgentActivityStep& step) {
        return step.target &&
               (step.verb == TarvikAgentActivityVerb::create || step.verb == TarvikAgentActivityVerb::edit);
    }));
}

std::size_t std::hash<TarvikDocumentRef>::operator()(const TarvikDocumentRef& ref) const noexcept
{
    // Values that compare equal must hash equal, so feed in only fields that equality also
    // compares.
    return tarvik::HashFeed().add(ref.kind()).add(ref.name()).value();
}

std::size_t std::hash<TarvikDiffLine>::operator()(const TarvikDiffLine& line) const noexcept
{
    return tarvik::HashFeed().add(line.id).add(line.number).add(line.kind).add(line.text).value();
}

std::size_t std::hash<TarvikAgentActivityStep>::operator()(const TarvikAgentActivityStep& step) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(step.id).add(step.verb).add(step.target).add(step.detail).add(step.added).add(step.removed);
    // The length goes in ahead of the lines, marking where the list ends and thoughtLabel begins.
    feed.add(step.lines.size());
    for (const TarvikDiffLine& line : step.lines)
        feed.add(line);
    return feed.add(step.thoughtLabel).value();
}

std::size_t std::hash<TarvikAgentActivity>::operator()(const TarvikAgentActivity& activity) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(activity.summary).add(activity.seconds).add(activity.steps.size());
    for (const TarvikAgentActivityStep& step : activity.steps)
        feed.add(step);
    return feed.add(activity.added).add(activity.removed).add(activity.prose).value();
}
