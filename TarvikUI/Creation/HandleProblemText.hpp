#pragma once

#include "TarvikKit/Team/Handle.hpp"

#include <string>

// The text shown for a refused handle: the key "agent.handle.problem." and the problem's suffix.
std::string tarvikHandleProblemText(TarvikHandle::Problem problem);
