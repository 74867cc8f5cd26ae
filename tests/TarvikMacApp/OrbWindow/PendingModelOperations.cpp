// The model operations the window calls whose definitions come with the reply loop, which is built
// beside the window. Until they are merged these do nothing, so the window
// and its tests link; they are weak, so the real definitions take their place once present.
#include "TarvikMacApp/Model/MacModel.hpp"

[[gnu::weak]] void TarvikMacModel::ask(const std::string&, const std::string&)
{}
[[gnu::weak]] void TarvikMacModel::stop()
{}
