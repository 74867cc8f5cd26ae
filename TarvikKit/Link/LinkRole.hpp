#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// The two ends of a link: this computer hosts, the phone is the guest.
#define TARVIK_ENUMERATE_LINK_ROLES(X) X(host) X(guest)
enum class TarvikLinkRole { TARVIK_ENUMERATE_LINK_ROLES(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikLinkRole, TARVIK_ENUMERATE_LINK_ROLES)
