#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// What sort of observation a piece of evidence is, declared from weakest to strongest.
enum class TarvikEvidenceKind { assertion, human, file, apiResponse, pageState, diff, commandOutput, testResult };

template <>
struct tarvik::EnumNames<TarvikEvidenceKind> {
    using K = TarvikEvidenceKind;
    static constexpr std::array<std::pair<K, std::string_view>, 8> table{{
        {K::assertion, "assertion"},
        {K::human, "human"},
        {K::file, "file"},
        {K::apiResponse, "apiResponse"},
        {K::pageState, "pageState"},
        {K::diff, "diff"},
        {K::commandOutput, "commandOutput"},
        {K::testResult, "testResult"},
    }};
};

// Everything but a bare assertion is evidence independent of the one who claims.
constexpr bool isIndependent(TarvikEvidenceKind kind)
{
    return kind != TarvikEvidenceKind::assertion;
}
