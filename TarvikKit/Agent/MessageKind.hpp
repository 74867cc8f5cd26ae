#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// What sort of message one agent sends another.
enum class TarvikMessageKind {
    taskRequest,
    accepted,
    rejected,
    progress,
    question,
    answer,
    handoff,
    result,
    decision,
    conflict,
    blocker,
    reviewRequest,
    reviewResult,
    cancel,
};

template <>
struct tarvik::EnumNames<TarvikMessageKind> {
    using K = TarvikMessageKind;
    static constexpr std::array<std::pair<K, std::string_view>, 14> table{{
        {K::taskRequest, "taskRequest"},
        {K::accepted, "accepted"},
        {K::rejected, "rejected"},
        {K::progress, "progress"},
        {K::question, "question"},
        {K::answer, "answer"},
        {K::handoff, "handoff"},
        {K::result, "result"},
        {K::decision, "decision"},
        {K::conflict, "conflict"},
        {K::blocker, "blocker"},
        {K::reviewRequest, "reviewRequest"},
        {K::reviewResult, "reviewResult"},
        {K::cancel, "cancel"},
    }};
};
