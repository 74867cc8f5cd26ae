#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

// "delete" is a keyword, so that case is spelled apart from its raw name.
#define TARVIK_ENUMERATE_FILE_ACTIONS(X)                                                                               \
    X(read, "read") X(create, "create") X(edit, "edit") X(delete_, "delete") X(run, "run")

// One wish of an agent to touch a file or run something, put to the permission policy.
struct TarvikFileRequest {
    enum class Action { TARVIK_ENUMERATE_FILE_ACTIONS(TARVIK_ENUM_SPELLED_CASE) };

    tarvik::Uuid id;
    Action action;
    std::string path;
    bool insideProject;
    std::string reason;

    bool isDestructive() const { return action == Action::delete_; }

    friend bool operator==(const TarvikFileRequest&, const TarvikFileRequest&) = default;
};

TARVIK_ENUM_NAMES_SPELLED(TarvikFileRequest::Action, TARVIK_ENUMERATE_FILE_ACTIONS)
