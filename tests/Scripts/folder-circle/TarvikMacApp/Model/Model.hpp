#pragma once

#include "TarvikMacApp/Store/Store.hpp"
