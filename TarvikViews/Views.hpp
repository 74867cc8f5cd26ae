#pragma once

// Everything a view file needs.
#include "TarvikViews/Animation.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/Canvas.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Grids.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Layout.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"
#include "TarvikViews/Toolbar.hpp"
#include "TarvikViews/View.hpp"
