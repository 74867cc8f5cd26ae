#pragma once

#include "TarvikMacApp/Model/Model.hpp"
