#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

// One wish of an agent to touch a file or run something, put to the permission policy.
struct TarvikFileRequest {
    enum class Action { read, create, edit, delete_, run };

    tarvik::Uuid id;
    Action action;
    std::string path;
    bool insideProject;
    std::string reason;

    bool isDestructive() const { return action == Action::delete_; }

    friend bool operator==(const TarvikFileRequest&, const TarvikFileRequest&) = default;
};

template <>
struct tarvik::EnumNames<TarvikFileRequest::Action> {
    static constexpr std::array<std::pair<TarvikFileRequest::Action, std::string_view>, 5> table{{
        {TarvikFileRequest::Action::read, "read"},
        {TarvikFileRequest::Action::create, "create"},
        {TarvikFileRequest::Action::edit, "edit"},
        {TarvikFileRequest::Action::delete_, "delete"},
        {TarvikFileRequest::Action::run, "run"},
    }};
};
