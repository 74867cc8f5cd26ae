/*
 * Answers file requests from the mode and the remembered kinds of request. The order of the checks
 * matters: reads pass first, read-only mode refuses the rest, and standing permissions count only
 * after deletes and outside paths have been sent to the person.
 */
#include "TarvikKit/Runtime/PermissionPolicy.hpp"

#include <cassert>

namespace {

using Action = TarvikFileRequest::Action;

std::string keyOf(Action action, bool insideProject)
{
    return std::string(tarvik::rawName(action)) + (insideProject ? ":inside" : ":outside");
}

} // namespace

TarvikPermissionVerdict TarvikPermissionPolicy::decides(const TarvikFileRequest& request) const
{
    if (request.action == Action::read)
        return TarvikPermissionVerdict::allowed();
    if (mode == TarvikPermissionMode::readOnly)
        return TarvikPermissionVerdict::refused("This agent is set to read only.");
    // Comes before the standing lookup, so even a remembered "edit:outside" is still asked.
    if (request.action == Action::delete_ || !request.insideProject)
        return TarvikPermissionVerdict::ask();
    // The key leaves out the path: one remembered "run:inside" covers every run request inside the
    // project, in `ask` mode too.
    if (m_standing.contains(key(request)))
        return TarvikPermissionVerdict::allowed();
    switch (mode) {
    case TarvikPermissionMode::guided:
        return request.action == Action::run ? TarvikPermissionVerdict::ask() : TarvikPermissionVerdict::allowed();
    case TarvikPermissionMode::edits:
        return request.action == Action::edit ? TarvikPermissionVerdict::allowed() : TarvikPermissionVerdict::ask();
    case TarvikPermissionMode::ask:
    case TarvikPermissionMode::readOnly: break;
    }
    return TarvikPermissionVerdict::ask();
}

void TarvikPermissionPolicy::remember(const TarvikFileRequest& request)
{
    m_standing.insert(key(request));
}

void TarvikPermissionPolicy::preauthorize(Action action, bool insideProject)
{
    assert(action != Action::delete_);
    m_standing.insert(keyOf(action, insideProject));
}

std::string TarvikPermissionPolicy::key(const TarvikFileRequest& request)
{
    return keyOf(request.action, request.insideProject);
}
