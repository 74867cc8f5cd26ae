#pragma once

#include "TarvikKit/Runtime/FileRequest.hpp"
#include "TarvikKit/Runtime/PermissionMode.hpp"
#include "TarvikKit/Runtime/PermissionVerdict.hpp"

#include <set>
#include <string>

// The person's file permission setting for one agent: a mode and the kinds of request allowed
// for good. A plain value; whoever shares one between threads serialises access to it.
class TarvikPermissionPolicy {
public:
    explicit TarvikPermissionPolicy(TarvikPermissionMode mode) : mode(mode) {}

    // Changeable at any time; the standing permissions stay.
    TarvikPermissionMode mode;

    const std::set<std::string>& standing() const { return m_standing; }

    TarvikPermissionVerdict decides(const TarvikFileRequest& request) const;
    void remember(const TarvikFileRequest& request);
    // Deletes cannot be pre-approved: `action` must not be `delete_`.
    void preauthorize(TarvikFileRequest::Action action, bool insideProject);

    // "run:inside", "edit:outside", …
    static std::string key(const TarvikFileRequest& request);

    friend bool operator==(const TarvikPermissionPolicy&, const TarvikPermissionPolicy&) = default;

private:
    std::set<std::string> m_standing;
};
