#pragma once

#include "TarvikUI/Store/Store.hpp"
