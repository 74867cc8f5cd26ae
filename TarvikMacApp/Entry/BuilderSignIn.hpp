#pragma once

#include "TarvikMacApp/Account/OrbAuth.hpp"
#include "TarvikPlatform/MainQueue.hpp"

// The desktop sign-in, restored for the builder agent of a launch without a window of its own:
// while it lives, the builder's calls through the backend carry its access token, renewed when it
// has expired.
class TarvikBuilderSignIn {
public:
    TarvikBuilderSignIn();
    ~TarvikBuilderSignIn();
    TarvikBuilderSignIn(const TarvikBuilderSignIn&) = delete;
    TarvikBuilderSignIn& operator=(const TarvikBuilderSignIn&) = delete;

private:
    tarvik::MainQueue m_queue;
    TarvikOrbAuth m_auth;
};
