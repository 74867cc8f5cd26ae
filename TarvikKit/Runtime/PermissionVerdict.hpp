#pragma once

#include <string>

// The policy's answer to one file request: go ahead, ask the person, or refused with a reason.
struct TarvikPermissionVerdict {
    enum class Kind { allowed, ask, refused };

    Kind kind;
    std::string reason{}; // only for `refused`

    static TarvikPermissionVerdict allowed() { return {Kind::allowed}; }
    static TarvikPermissionVerdict ask() { return {Kind::ask}; }
    static TarvikPermissionVerdict refused(std::string reason) { return {Kind::refused, std::move(reason)}; }

    bool needsAsking() const { return kind == Kind::ask; }

    friend bool operator==(const TarvikPermissionVerdict&, const TarvikPermissionVerdict&) = default;
};
