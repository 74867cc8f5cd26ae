/*
 * Restores the sign-in within the member initialisers, so that m_lent is built from an m_auth
 * already restored.
 */
#include "TarvikMacApp/Entry/LaunchSignIn.hpp"

#include "TarvikPlatform/CurlHttpClient.hpp"

#include <memory>

namespace {

TarvikOrbAuth& restored(TarvikOrbAuth& auth)
{
    auth.restore();
    return auth;
}

} // namespace

TarvikLaunchSignIn::TarvikLaunchSignIn()
    : m_auth(m_queue, std::make_shared<tarvik::http::CurlHttpClient>()), m_lent(restored(m_auth))
{}
