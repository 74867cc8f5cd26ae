#pragma once

#include "TarvikKit/LiveIntents/LiveIntent.hpp"

#include <string_view>

// Reads what a message typed while work runs asks for, from English and Russian word lists.
namespace TarvikIntentReader {

// A lone "stop", "cancel" or "continue" (in either language) is urgent; a question that asks for
// nothing more is a question; then corrections, additions and adjustments by the words they hold.
TarvikLiveIntent read(std::string_view message, bool working);

} // namespace TarvikIntentReader
