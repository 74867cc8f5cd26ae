#include "TarvikUI/DesignSystem/ProjectIcon.hpp"

uint64_t ProjectIcon::magnitude() const {
    return seed < 0 ? uint64_t{0} - static_cast<uint64_t>(seed) : static_cast<uint64_t>(seed);
}

ProjectIcon::Pattern ProjectIcon::pattern() const { return static_cast<Pattern>(magnitude() % 12); }
int ProjectIcon::quarterTurns() const { return static_cast<int>((magnitude() / 12) % 4); }
bool ProjectIcon::inverted() const { return (magnitude() / 48) % 2 == 1; }

std::vector<ProjectIcon::Dot> ProjectIcon::noiseDots(double w, double h) const {
    constexpr uint64_t step = 0x5851F42D4C957F2DULL;
    const uint64_t base = static_cast<uint64_t>(seed) * 0x9E3779B1ULL;
    uint64_t y = base - 0x3B569C266F6D8057ULL;
    uint64_t x = y - step;
    uint64_t s = y + step;
    uint64_t o = y - 0x4F5C17A566D501A6ULL;
    auto mix = [](uint64_t v) { return (v ^ (v >> 29)) * 0x2545F4914F6CDD1DULL; };
    std::vector<Dot> dots;
    dots.reserve(64);
    for (int i = 0; i < 64; ++i) {
        const double r = w * (static_cast<double>(mix(s) % 1000) * 0.035 / 1000 + 0.015);
        const double cx = w * (static_cast<double>(mix(x) % 1000) * 0.84 / 1000 + 0.08);
        const double cy = h * (static_cast<double>(mix(y) % 1000) * 0.84 / 1000 + 0.08);
        dots.push_back({cx, cy, r, mix(o) % 3 == 0 ? 0.35 : 1.0});
        x += 0x6147D0B53255FCB4ULL;
        y += 0x6147D0B53255FCB4ULL;
        s += 0x6147D0B53255FCB4ULL;
        o += 0x6147D0B53255FCB4ULL;
    }
    return dots;
}
