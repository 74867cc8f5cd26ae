#pragma once

#include "TarvikUI/Model/Model.hpp"
