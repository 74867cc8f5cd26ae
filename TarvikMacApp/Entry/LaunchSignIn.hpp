#pragma once

#include "TarvikMacApp/AccountStore/BuilderSignIn.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikPlatform/MainQueue.hpp"

// The desktop sign-in, restored for the builder agent of a launch without a window of its own and
// lent to it while this lives.
class TarvikLaunchSignIn {
public:
    TarvikLaunchSignIn();
    TarvikLaunchSignIn(const TarvikLaunchSignIn&) = delete;
    TarvikLaunchSignIn& operator=(const TarvikLaunchSignIn&) = delete;

    TarvikOrbAuth& auth() { return m_auth; }

private:
    tarvik::MainQueue m_queue;
    TarvikOrbAuth m_auth;
    TarvikBuilderSignIn m_lent;
};
