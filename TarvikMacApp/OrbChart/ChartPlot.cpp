/*
 * Draws a chart from a flat list of marks. plot wraps the marks in a canvas with optional titles
 * and legend, and drawPlot runs at each drawing: it groups the marks into series, chooses ticks
 * and labels, derives from them the area left for the marks, and then draws the grid and the marks
 * over it. One PlotScale converts values to canvas points for both grid and marks, so the two stay
 * aligned. A series' order of first appearance fixes its colour in the drawing and in the legend.
 * Dense series are reduced to what half-point cells can show.
 */
#include "TarvikMacApp/OrbChart/ChartPlot.hpp"

#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbTheme/OrbFlow.hpp"
#include "TarvikViews/Views.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tarvik::charts {

using namespace tarvik::views;

namespace {

constexpr std::array<Color, 8> plotPalette{
    Color::rgb(0.0, 0.478, 1.0),     Color::rgb(0.204, 0.78, 0.349),  Color::rgb(1.0, 0.584, 0.0),
    Color::rgb(0.686, 0.322, 0.871), Color::rgb(1.0, 0.231, 0.188),   Color::rgb(0.353, 0.784, 0.98),
    Color::rgb(1.0, 0.8, 0.0),       Color::rgb(0.635, 0.518, 0.369),
};

// plotAxes reserves room with these two lengths and the font below, and drawGrid places ticks and
// labels with them, so both must keep using the same ones.
constexpr double plotTickLength = 4;
constexpr double plotLabelGap = 3;
const Font plotLabelFont = Font::system(10);

// The standard library has no hash for a pair, which the set of taken cells in distinctCells
// needs.
struct PlotCellHash {
    std::size_t operator()(const std::pair<long long, long long>& cell) const
    {
        return std::hash<long long>()(cell.first) * 31 + std::hash<long long>()(cell.second);
    }
};

// Writes a tick with just the decimals its step needs: a step of 0.2 gives one, 0.05 gives two, 1
// or more gives none, and six is the most.
std::string plotLabel(double value, double step)
{
    // A tick that should be zero can come out as a tiny rounding remainder, or as negative zero;
    // snapping it keeps the label from reading "-0.0".
    if (std::fabs(value) < step * 1e-9)
        value = 0;
    // The small subtraction absorbs rounding in log10, so that a step of 0.001 is not pushed from
    // three decimals to four.
    const int decimals = step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Everything the drawing needs, worked out once from the marks.
struct PlotLayout {
    // Names in the order they first appear; the index here is also the index into seriesMarks and
    // the position given to seriesColor.
    std::vector<std::string> series;
    // The marks of each series, in order.
    std::vector<std::vector<const Mark*>> seriesMarks;
    // Distinct texts in order of first appearance. A category's index is its x position, so the
    // first sits at 0 and the second at 1.
    std::vector<std::string> categories;
    std::unordered_map<std::string, std::size_t> categoryIndex;
    // The x range in axis values, not canvas points. It must not be empty, since PlotScale divides
    // by its width.
    double xLower = 0;
    double xUpper = 1;

    double position(const Mark& mark) const
    {
        // The lookup throws for an unknown category, so a mark passed here must be among those the
        // layout was built from.
        return mark.category ? static_cast<double>(categoryIndex.at(*mark.category)) : mark.x;
    }
};

// Groups the marks and finds the x range in one go. The layout keeps pointers into `marks`, so the
// vector must outlive it and stay unchanged.
PlotLayout plotLayoutOf(const std::vector<Mark>& marks)
{
    PlotLayout layout;
    std::unordered_map<std::string, std::size_t> seriesIndex;
    for (const Mark& mark : marks) {
        // The size offered is the index the new name is about to get; for a name already known,
        // the entry keeps its earlier index.
        const auto [entry, added] = seriesIndex.try_emplace(mark.series, layout.series.size());
        if (added) {
            layout.series.push_back(mark.series);
            layout.seriesMarks.emplace_back();
        }
        layout.seriesMarks[entry->second].push_back(&mark);
        if (mark.category && layout.categoryIndex.try_emplace(*mark.category, layout.categories.size()).second)
            layout.categories.push_back(*mark.category);
    }
    // One category is enough to make the axis categorical, and then numeric positions have no say
    // in the range. Half a slot is added at either end: three categories at 0, 1 and 2 give -0.5
    // to 2.5.
    if (!layout.categories.empty()) {
        layout.xLower = -0.5;
        layout.xUpper = static_cast<double>(layout.categories.size()) - 0.5;
        return layout;
    }
    std::vector<double> positions;
    // A NaN would break the ordering std::sort relies on, and an infinity would make the range
    // infinite, so only fully finite marks count.
    for (const Mark& mark : marks)
        if (std::isfinite(mark.x) && std::isfinite(mark.y))
            positions.push_back(mark.x);
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    // With nothing finite to place, the range is built around 0, which keeps front() and back()
    // valid.
    if (positions.empty())
        positions.push_back(0);
    layout.xLower = positions.front();
    layout.xUpper = positions.back();
    const bool bars = std::any_of(marks.begin(), marks.end(),
                                  [](const Mark& mark) { return mark.kind == MarkKind::bar; });
    if (bars) {
        // Room for half a bar slot on either side of the outer bars.
        double spacing = 1;
        // The first gap replaces the initial 1 instead of being compared with it, so gaps wider
        // than 1 count in full: bars at 0 and 10 give a range of -5 to 15. A single position keeps
        // the spacing of 1.
        for (std::size_t index = 1; index < positions.size(); ++index)
            spacing = index == 1 ? positions[1] - positions[0]
                                 : std::min(spacing, positions[index] - positions[index - 1]);
        layout.xLower -= spacing / 2;
        layout.xUpper += spacing / 2;
    } else if (layout.xLower == layout.xUpper) {
        // A single position would leave a range of zero width to divide by; x = 5 becomes 4 to 6.
        layout.xLower -= 1;
        layout.xUpper += 1;
    }
    return layout;
}

// Marks closer together than this, in points, look like one; a dense series is drawn with one
// mark per such cell, so that the largest chart draws as fast as a screenful of marks.
constexpr double plotResolution = 0.5;

// Numbers the half-point cell a coordinate falls in: 10.3 is in cell 20. Rounding down rather than
// towards zero puts -0.2 in cell -1 instead of sharing cell 0, and the clamp keeps far-off
// coordinates within the integer's range.
long long plotCell(double coordinate)
{
    return static_cast<long long>(std::floor(std::clamp(coordinate, -1e9, 1e9) / plotResolution));
}

// Of each run of points that falls in one column of cells, the first, lowest, highest and last, in
// their order: the outline of a dense line stays the same with at most four points per column.
std::vector<std::size_t> thinnedIndices(const std::vector<Point>& points)
{
    std::vector<std::size_t> kept;
    for (std::size_t start = 0; start < points.size();) {
        // A run covers neighbouring entries only; a series that comes back to the same column
        // later starts a new run, so the line's path is kept.
        const long long column = plotCell(points[start].x);
        std::size_t end = start;
        std::size_t lowest = start;
        std::size_t highest = start;
        while (end + 1 < points.size() && plotCell(points[end + 1].x) == column) {
            ++end;
            if (points[end].y < points[lowest].y)
                lowest = end;
            if (points[end].y > points[highest].y)
                highest = end;
        }
        // With y values 5, 6, 7, 1, 4 the highest is at index 2 and the lowest at 3, so 0, 2, 3
        // and 4 stay and 1 goes. The four may coincide, as in a run of one point; the check
        // against the last kept index drops the repeats.
        std::array<std::size_t, 4> run{start, std::min(lowest, highest), std::max(lowest, highest), end};
        for (std::size_t index : run)
            if (kept.empty() || kept.back() < index)
                kept.push_back(index);
        start = end + 1;
    }
    return kept;
}

// The points that fall in cells no earlier point took.
std::vector<Point> distinctCells(const std::vector<Point>& points)
{
    std::unordered_set<std::pair<long long, long long>, PlotCellHash> taken;
    std::vector<Point> kept;
    for (const Point& point : points)
        if (taken.insert({plotCell(point.x), plotCell(point.y)}).second)
            kept.push_back(point);
    return kept;
}

// A cardinal spline of tension 0.5 through the points, as a path of cubic curves.
Path smoothPath(const std::vector<Point>& points)
{
    // The tangent at a point is half the distance between its two neighbours times (1 - tension),
    // and a Bézier control point lies a third of the tangent away. Neighbours 12 apart thus put
    // the control point 1 away.
    constexpr double tangentScale = (1 - 0.5) / 6;
    Path path;
    // Needs at least one point; drawLineSeries calls this with three or more.
    path.moveTo(points.front());
    for (std::size_t index = 0; index + 1 < points.size(); ++index) {
        // The first and last points have a neighbour on one side only, so each stands in for its
        // own missing neighbour.
        const Point before = points[index == 0 ? 0 : index - 1];
        const Point start = points[index];
        const Point end = points[index + 1];
        const Point after = points[std::min(index + 2, points.size() - 1)];
        path.cubicTo(end, {start.x + tangentScale * (end.x - before.x), start.y + tangentScale * (end.y - before.y)},
                     {end.x - tangentScale * (after.x - start.x), end.y - tangentScale * (after.y - start.y)});
    }
    return path;
}

// The ticks and labels along both axes and the area they leave for the marks.
struct PlotAxes {
    // Ticks are in axis values, while `area` is in canvas points. Each tick list runs in parallel
    // with its label list and must keep the same length.
    std::vector<double> yTicks;
    std::vector<std::string> yLabels;
    std::vector<double> xTicks;
    std::vector<std::string> xLabels;
    Rect area;
};

// Works out the y axis first, because the width of its widest label sets the left edge, and the
// width that remains decides how many x ticks there is room for.
PlotAxes plotAxes(GraphicsContext& context, Size size, const PlotLayout& layout, const PlotOptions& options)
{
    PlotAxes axes;
    const double labelHeight = context.measure("0", plotLabelFont).height;
    // Aims at one tick for every 36 points of height and at two or more: a height of 220 asks for
    // 6.
    axes.yTicks = axisPositions(options.yLower, options.yUpper, std::max(2, static_cast<int>(size.height / 36)));
    const double yStep = axes.yTicks.size() > 1 ? axes.yTicks[1] - axes.yTicks[0] : 1;
    double yLabelWidth = 0;
    for (double tick : axes.yTicks) {
        axes.yLabels.push_back(plotLabel(tick, yStep));
        yLabelWidth = std::max(yLabelWidth, context.measure(axes.yLabels.back(), plotLabelFont).width);
    }

    const double left = yLabelWidth + plotLabelGap + plotTickLength;
    if (!layout.categories.empty()) {
        // Every category while they fit, else every second, fifth, … one.
        const auto room = static_cast<std::size_t>(std::max(1.0, (size.width - left) / 24));
        // Division rounded up, so the labels never outnumber the room: 10 categories with room for
        // 4 give a stride of 3 and the labels 0, 3, 6 and 9.
        const std::size_t stride = (layout.categories.size() + room - 1) / room;
        for (std::size_t index = 0; index < layout.categories.size(); index += stride) {
            axes.xTicks.push_back(static_cast<double>(index));
            axes.xLabels.push_back(layout.categories[index]);
        }
    } else {
        axes.xTicks = axisPositions(layout.xLower, layout.xUpper,
                                    std::max(2, static_cast<int>((size.width - left) / 70)));
        // With fewer than two ticks there is no distance to measure, so labels are written as for
        // a step of 1.
        const double xStep = axes.xTicks.size() > 1 ? axes.xTicks[1] - axes.xTicks[0] : 1;
        for (double tick : axes.xTicks)
            axes.xLabels.push_back(plotLabel(tick, xStep));
    }
    const double lastLabelWidth = axes.xLabels.empty() ? 0 : context.measure(axes.xLabels.back(), plotLabelFont).width;
    // Labels are centred on their ticks, so half a label height is left above the top and half the
    // last label's width on the right. The 4 points kept at least on the right match the overhang
    // drawPlot's clip allows. The lower bound of 1 keeps the area positive on a tiny canvas.
    axes.area = {left, labelHeight / 2, std::max(1.0, size.width - left - std::max(4.0, lastLabelWidth / 2)),
                 std::max(1.0, size.height - labelHeight / 2 - plotTickLength - plotLabelGap - labelHeight)};
    return axes;
}

// Where a value lands in the plot's area.
struct PlotScale {
    Rect area;
    double xLower;
    double xSpan;
    double yLower;
    double ySpan;

    double x(double value) const { return area.x + (value - xLower) / xSpan * area.width; }
    // Canvas y grows downwards, so the value is measured up from the bottom edge. With an area
    // from y = 6 of height 180 and a range of 0 to 10, the value 10 lands at 6, 5 at 96 and 0 at
    // 186.
    double y(double value) const { return area.y + area.height - (value - yLower) / ySpan * area.height; }
};

void drawGrid(GraphicsContext& context, const PlotAxes& axes, const PlotScale& scale)
{
    const Rect& area = axes.area;
    const Color hairline = Dad::hairline;
    const double bottom = area.y + area.height;
    for (std::size_t index = 0; index < axes.yTicks.size(); ++index) {
        const double y = scale.y(axes.yTicks[index]);
        Path grid;
        // Each grid line starts a tick's length outside the area, so the tick and the line are one
        // stroke. The x lines below do the same past the bottom edge.
        grid.moveTo({area.x - plotTickLength, y});
        grid.lineTo({area.x + area.width, y});
        context.stroke(grid, hairline, 1);
        context.draw(axes.yLabels[index], {area.x - plotTickLength - plotLabelGap, y}, plotLabelFont, Dad::inkTertiary,
                     UnitPoint::trailing());
    }
    // Starts at minus infinity so that the first label has nothing to collide with.
    double labelsEnd = -infinity;
    for (std::size_t index = 0; index < axes.xTicks.size(); ++index) {
        const double x = scale.x(axes.xTicks[index]);
        Path grid;
        grid.moveTo({x, area.y});
        grid.lineTo({x, bottom + plotTickLength});
        context.stroke(grid, hairline, 1);
        // Labels that would run into the one before are left out.
        const double width = context.measure(axes.xLabels[index], plotLabelFont).width;
        // Skipping comes after the stroke, so a tick whose label is left out still has its grid
        // line. labelsEnd then stays at the last label that was drawn.
        if (x - width / 2 < labelsEnd + 4)
            continue;
        labelsEnd = x + width / 2;
        context.draw(axes.xLabels[index], {x, bottom + plotTickLength + plotLabelGap}, plotLabelFont, Dad::inkTertiary,
                     UnitPoint::top());
    }
}

// The room each position gives its bars: a category's share of the width, or on a numeric axis
// the narrowest gap between distinct positions.
double barSlot(const std::vector<Mark>& marks, const PlotLayout& layout, const PlotScale& scale)
{
    const Rect& area = scale.area;
    if (!layout.categories.empty())
        return area.width / static_cast<double>(layout.categories.size());
    std::vector<double> positions;
    for (const Mark& mark : marks)
        positions.push_back(scale.x(mark.x));
    std::sort(positions.begin(), positions.end());
    // Half the width is the upper limit, and also what bars at a single position get. Gaps of up
    // to half a point are taken as the same position, so that bars of several series at one x do
    // not shrink the slot to nothing.
    double slot = area.width / 2;
    for (std::size_t index = 1; index < positions.size(); ++index)
        if (positions[index] - positions[index - 1] > plotResolution)
            slot = std::min(slot, positions[index] - positions[index - 1]);
    return slot;
}

// `first` only supplies the smoothing flag, which therefore holds for the whole series. `points`
// must not be empty.
void drawLineSeries(GraphicsContext& context, const Mark& first, const std::vector<Point>& points, Color color)
{
    // A line needs two points to be visible, so a lone one is drawn as a dot 4 points across.
    if (points.size() == 1) {
        context.fill(Path::ellipse({points[0].x - 2, points[0].y - 2, 4, 4}), color);
        return;
    }
    const std::vector<std::size_t> kept = thinnedIndices(points);
    Path line;
    // A line thinned to its outline has no curve left to smooth.
    if (first.smoothed && points.size() > 2 && kept.size() == points.size()) {
        line = smoothPath(points);
    } else {
        std::vector<Point> outline;
        for (std::size_t index : kept)
            outline.push_back(points[index]);
        line.addLines(outline);
    }
    context.stroke(line, color, StrokeStyle{.lineWidth = 2, .lineCap = LineCap::round, .lineJoin = LineJoin::round});
}

// Each area series is stacked on the ones before it at the same position; stackedTops holds the
// top reached so far at each position.
void drawAreaSeries(GraphicsContext& context, const std::vector<const Mark*>& own, const PlotLayout& layout,
                    const PlotScale& scale, std::map<double, double>& stackedTops, Color color)
{
    std::vector<Point> tops;
    std::vector<Point> bases;
    for (const Mark* mark : own) {
        const double position = layout.position(*mark);
        // A position not met before starts at 0. The reference lets the base be read before this
        // mark is added: values 3 and then 2 at one position fill 0 to 3 and 3 to 5. Positions
        // match only when the doubles are equal.
        double& top = stackedTops[position];
        bases.push_back({scale.x(position), scale.y(top)});
        top += mark->y;
        tops.push_back({scale.x(position), scale.y(top)});
    }
    // Tops and bases are filled in step, so the indices kept for the tops pick the matching bases
    // as well.
    const std::vector<std::size_t> kept = thinnedIndices(tops);
    Path shape;
    shape.moveTo(tops[kept.front()]);
    for (std::size_t index : kept)
        shape.lineTo(tops[index]);
    // Walks the bases backwards so that the outline runs round the shape instead of crossing it.
    for (auto index = kept.rbegin(); index != kept.rend(); ++index)
        shape.lineTo(bases[*index]);
    shape.closeSubpath();
    context.fill(shape, color);
}

// Draws the series in order of first appearance, so later ones lie over earlier ones. Bars of
// different series stand side by side, while areas pile up through the shared stackedTops, which
// makes their order matter.
void drawMarks(GraphicsContext& context, const std::vector<Mark>& marks, const PlotLayout& layout,
               const PlotOptions& options, const PlotScale& scale)
{
    // Bars grow from zero, or from the nearest edge when zero is out of range: with a range of 5
    // to 10 they start at the bottom.
    const double zeroY = scale.y(std::clamp(0.0, options.yLower, options.yUpper));
    std::map<double, double> stackedTops;
    std::size_t barSeriesCount = 0;
    for (const auto& own : layout.seriesMarks)
        barSeriesCount += std::any_of(own.begin(), own.end(),
                                      [](const Mark* mark) { return mark->kind == MarkKind::bar; });
    // Bars take 70 percent of a slot, shared equally among the bar series, and the rest separates
    // the groups. The lower limit of 1 avoids dividing by zero when there are no bars.
    const double barWidth = barSlot(marks, layout, scale) * 0.7 /
                            static_cast<double>(std::max<std::size_t>(1, barSeriesCount));
    std::size_t barSeriesPosition = 0;

    for (std::size_t seriesPosition = 0; seriesPosition < layout.series.size(); ++seriesPosition) {
        // Taken by the series' position among all series, counting those skipped below, so that it
        // agrees with the legend.
        const Color color = seriesColor(seriesPosition);
        std::vector<const Mark*> own;
        std::vector<Point> points;
        for (const Mark* mark : layout.seriesMarks[seriesPosition]) {
            const Point point{scale.x(layout.position(*mark)), scale.y(mark->y)};
            // Marks that cannot be placed are dropped here; `own` and `points` are filled together
            // and stay parallel.
            if (std::isfinite(point.x) && std::isfinite(point.y)) {
                own.push_back(mark);
                points.push_back(point);
            }
        }
        // The drawing functions read the first point without checking, so an empty series must not
        // reach them.
        if (own.empty())
            continue;
        // The first mark that can be placed decides how the whole series is drawn.
        switch (own.front()->kind) {
        case MarkKind::line: drawLineSeries(context, *own.front(), points, color); break;
        case MarkKind::point: {
            Path dots;
            for (const Point& point : distinctCells(points))
                dots.addEllipse({point.x - 3.5, point.y - 3.5, 7, 7});
            context.fill(dots, color);
            break;
        }
        case MarkKind::bar: {
            // Centres the group on its position: three series with bars 10 wide are shifted by
            // -10, 0 and 10, two by -5 and 5.
            const double offset =
                (static_cast<double>(barSeriesPosition) - static_cast<double>(barSeriesCount - 1) / 2) * barWidth;
            ++barSeriesPosition;
            Path bars;
            for (const Point& point : distinctCells(points))
                bars.addRect(
                    {point.x + offset - barWidth / 2, std::min(point.y, zeroY), barWidth, std::fabs(zeroY - point.y)});
            context.fill(bars, color);
            break;
        }
        case MarkKind::area: drawAreaSeries(context, own, layout, scale, stackedTops, color); break;
        }
    }
}

void drawPlot(GraphicsContext& context, Size size, const std::vector<Mark>& marks, const PlotOptions& options)
{
    // The layout points into `marks`, which holds because it lives no longer than this call.
    const PlotLayout layout = plotLayoutOf(marks);
    const PlotAxes axes = plotAxes(context, size, layout, options);
    const PlotScale scale{axes.area, layout.xLower, layout.xUpper - layout.xLower, options.yLower,
                          options.yUpper - options.yLower};
    drawGrid(context, axes, scale);

    // Marks stay inside the plot's height; sideways they may reach past it by a point's radius, so
    // the first and last points show whole.
    GraphicsContext marksContext = context;
    const Rect& area = axes.area;
    marksContext.clip(Path::rect({area.x - 4, area.y, area.width + 8, area.height}));
    drawMarks(marksContext, marks, layout, options, scale);
}

// Collects names by first appearance, just as plotLayoutOf does; the two must agree, or the legend
// would show another series' colour.
View legend(const std::vector<Mark>& marks)
{
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const Mark& mark : marks)
        if (seen.insert(mark.series).second)
            names.push_back(mark.series);
    std::vector<View> entries;
    for (std::size_t index = 0; index < names.size(); ++index)
        entries.push_back(
            HStack({.spacing = 4},
                   {Circle().fill(seriesColor(index)).frame({.width = 8, .height = 8}),
                    Text(names[index]).font(Font::system(11)).foregroundColor(Dad::inkSecondary).lineLimit(1)}));
    return TarvikOrbFlow(12)(std::move(entries));
}

} // namespace

Color seriesColor(std::size_t position)
{
    // Starts over after the last colour, so the ninth series shares the first one's.
    return plotPalette[position % plotPalette.size()];
}

std::vector<double> axisPositions(double lower, double upper, int count)
{
    std::vector<double> positions;
    // Written as a negation so that a NaN bound is refused too; the result is then an axis without
    // ticks.
    if (!(upper > lower) || !std::isfinite(upper - lower) || count < 1)
        return positions;
    // Rounds the ideal step up to 1, 2, 5 or 10 times a power of ten: 0 to 100 with a count of 6
    // gives 16.7, hence a step of 20 and ticks at 0, 20, 40, 60, 80 and 100.
    const double rough = (upper - lower) / count;
    const double magnitude = std::pow(10, std::floor(std::log10(rough)));
    // Stays in force when the rough step is more than 5 times the magnitude, as 7 is, which gives
    // 10.
    double step = magnitude * 10;
    for (double factor : {1.0, 2.0, 5.0})
        if (magnitude * factor >= rough) {
            step = magnitude * factor;
            break;
        }
    // Counted rather than stepped, so that a step below the numbers' precision cannot loop forever.
    const double first = std::ceil(lower / step) * step;
    for (int index = 0; index <= 2 * count + 2; ++index) {
        const double tick = first + step * index;
        // The tolerance keeps a last tick that rounding has put a hair above `upper`.
        if (tick > upper + step * 1e-9)
            break;
        positions.push_back(tick);
    }
    return positions;
}

View plot(std::vector<Mark> marks, PlotOptions options)
{
    // The canvas closure keeps the marks for later drawings, after this function has returned;
    // sharing them means copying the closure does not copy the marks.
    auto shared = std::make_shared<const std::vector<Mark>>(std::move(marks));
    std::vector<View> parts;
    if (!options.yTitle.empty())
        parts.push_back(Text(options.yTitle).font(Font::system(11)).foregroundColor(Dad::inkSecondary));
    parts.push_back(
        Canvas([shared, options](GraphicsContext& context, Size size) { drawPlot(context, size, *shared, options); }));
    if (!options.xTitle.empty())
        parts.push_back(Text(options.xTitle)
                            .font(Font::system(11))
                            .foregroundColor(Dad::inkSecondary)
                            .frame({.maxWidth = infinity, .alignment = Alignment::trailing}));
    if (options.legendShown)
        parts.push_back(legend(*shared));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 6}, std::move(parts))
        .frame({.height = options.height});
}

} // namespace tarvik::charts
