#pragma once

#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Geometry.hpp"
#include "TarvikViews/Text.hpp"

#include <QTextLayout>

#include <memory>
#include <optional>
#include <vector>

namespace tarvik::views::detail {

// Text shaped and broken into lines for one width, kept in a cache keyed by content, font and width.
struct TextLayoutResult {
    std::unique_ptr<QTextLayout> layout;
    std::unique_ptr<QTextLayout> tail; // the last shown line, truncated
    double tailY = 0;
    double clipHeight = 0; // lines of `layout` above this are drawn
    Size size;
    double firstBaseline = 0;
    double lastBaseline = 0;
    int lineCount = 0;
};

std::shared_ptr<const TextLayoutResult> layoutText(const std::vector<TextRun>& runs, const EnvironmentValues& env,
                                                   std::optional<double> width, std::optional<double> height);
class Painter;
void drawText(Painter& painter, const TextLayoutResult& text, Point origin);

} // namespace tarvik::views::detail
