#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

class TarvikOrbAuth;

// Lends the desktop sign-in to the app builder for as long as it lives: the builder's calls through
// the backend's build function, and its test of whether the person can reach a model, carry the
// access token of `auth`, renewed when it has expired. Where the desktop has no session (signed
// out, or a renewal that found no backend), the token the phone-style sign-in kept stands.
// Lenders nest: a later one stands in for an earlier one until it ends, in the reverse order of
// their starts. A renewal still running when the lender ends is cancelled.
class TarvikBuilderSignIn {
public:
    explicit TarvikBuilderSignIn(TarvikOrbAuth& auth);
    ~TarvikBuilderSignIn();
    TarvikBuilderSignIn(const TarvikBuilderSignIn&) = delete;
    TarvikBuilderSignIn& operator=(const TarvikBuilderSignIn&) = delete;

private:
    struct Lent;
    std::shared_ptr<Lent> m_lent;
    std::function<std::optional<std::string>()> m_before;
};
