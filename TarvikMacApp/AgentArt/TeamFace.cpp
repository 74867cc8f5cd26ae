/*
 * Draws up to three member faces as overlapping discs in a fixed square, stacked in list order.
 */
#include "TarvikMacApp/AgentArt/TeamFace.hpp"

#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

#include <algorithm>

using namespace tarvik::views;

namespace {

constexpr std::size_t teamFaceShown = 3;

} // namespace

View TarvikTeamFace::body() const
{
    const double face = 0.66 * size;
    std::vector<View> faces;
    const std::size_t shown = std::min(members.size(), teamFaceShown);
    // At size 34 a face is 22.44 points wide, so indexes 0, 1 and 2 shift about -7.6, 0 and 7.6
    // points across and 2.2 points up, down and up.
    for (std::size_t index = 0; index < shown; ++index) {
        const double position = static_cast<double>(index);
        const double lift = index % 2 == 0 ? -0.1 : 0.1;
        faces.push_back(View(TarvikAgentFace{.id = members[index], .size = face, .teams = {}})
                            .frame({.width = face, .height = face})
                            .background(Circle().fill(Dad::panelWarm))
                            .offset((position - 1) * 0.34 * face, lift * face));
    }
    return ZStack(std::move(faces)).frame({.width = size, .height = size});
}
