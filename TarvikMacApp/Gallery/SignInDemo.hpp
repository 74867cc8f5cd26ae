#pragma once

#include "TarvikViews/View.hpp"

#include <functional>

class TarvikSupabaseAuth;

// The gallery page of the phone-style sign-in: the screen's Google, send and verify buttons go to
// the backend's sign-in service the configuration names, which keeps the phone-style session of
// tokens; signed in, the page says as whom and offers to sign out again. "Later" closes the window.
struct TarvikSignInDemo {
    static tarvik::views::View make(TarvikSupabaseAuth* auth, std::function<void()> close);
};
