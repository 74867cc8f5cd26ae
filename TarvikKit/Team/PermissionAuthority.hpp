/*
 * Pairs a permission's origin with a date. Equality compares both fields, so the same source at
 * another time is a different record; a value built without a source counts as set by a human.
 */
#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/Time.hpp"

#define TARVIK_ENUMERATE_PERMISSION_AUTHORITY_SOURCE(X) X(human) X(roleDefault)
// Who set a permission, and when.
struct TarvikPermissionAuthority {
    enum class Source { TARVIK_ENUMERATE_PERMISSION_AUTHORITY_SOURCE(TARVIK_ENUM_CASE) };

    Source source = Source::human;
    tarvik::Date at;

    static TarvikPermissionAuthority human(tarvik::Date at) { return {Source::human, at}; }

    friend bool operator==(const TarvikPermissionAuthority&, const TarvikPermissionAuthority&) = default;
};

TARVIK_ENUM_NAMES(TarvikPermissionAuthority::Source, TARVIK_ENUMERATE_PERMISSION_AUTHORITY_SOURCE)
