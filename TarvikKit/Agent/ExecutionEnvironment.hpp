#pragma once

#include "TarvikKit/Agent/ExecutionCapability.hpp"
#include "TarvikKit/Agent/ExecutionKind.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <set>
#include <string>

// One place where an agent's work can be carried out.
struct TarvikExecutionEnvironment {
    std::string id;
    TarvikExecutionKind kind = TarvikExecutionKind::localMac();
    bool isOnline = false;
    std::set<TarvikExecutionCapability> supports;
    std::set<TarvikExecutionCapability> granted;
    bool hasProject = false;

    // This Mac: files and terminal, and git when the project is a repository.
    static TarvikExecutionEnvironment localMac(bool hasProject, bool isRepository);

    // Online, supported and granted.
    bool allows(TarvikExecutionCapability capability) const;
    bool satisfies(const std::set<TarvikExecutionCapability>& needs) const;

    friend bool operator==(const TarvikExecutionEnvironment&, const TarvikExecutionEnvironment&) = default;
};

template <>
struct tarvik::json::Coding<TarvikExecutionEnvironment> {
    static Value encode(const TarvikExecutionEnvironment& value);
    static TarvikExecutionEnvironment decode(const Value& value, const Path& path);
};
