/*
 * Lays out stacks and grids that build only the cells near the visible area. When views change,
 * children() expands them into entries and keeps the cells already built; place() then builds the
 * lines around the viewport, measures them and positions them. Sizes and positions of other lines
 * come from recorded extents or their average, so the total length can change as more lines are
 * measured. This bookkeeping lives in a LazyState on the node and is shared by all passes. Stacks
 * and grids differ only in how tracks() divides the cross axis, and the number of tracks is the
 * number of entries per line.
 */
#include "TarvikViews/Grids.hpp"
#include "TarvikViews/Internal/Graph.hpp"
#include "TarvikViews/Internal/Primitives.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace tarvik::views {

namespace detail {

namespace {

// Used between lines and also between grid tracks when no spacing is given.
constexpr double defaultSpacing = 8;
// The extent a line is assumed to have before any line has been measured.
constexpr double firstEstimate = 44;

// One slot across the lines of a lazy container: a column of a vertical grid, a row of a horizontal
// one. A lazy stack has a single slot as wide as itself.
struct Track {
    // Measured from the container's edge across the axis; place() adds the container's own
    // position.
    double offset = 0;
    double length = 0;
    Alignment alignment;
};

struct LazyState {
    StackEnvironment environment;
    // Replaced whenever children() runs. Both measuring and placing index into it.
    std::vector<LazyEntry> entries;
    // Measured extents of lines along the axis, by the key of a line's first entry, and the track
    // lengths they were measured with.
    std::unordered_map<std::string, double> extents;
    // Its length also tells spanOf() how many entries make up a line.
    std::vector<double> measuredTracks;
};

// A stack or grid whose lines (rows of a vertical container, columns of a horizontal one) are built
// only while they are near the visible part of the enclosing scroll view. Lines not measured yet
// count with the average extent of those that were.
struct LazyPrimitive : Primitive {
    Axis axis = Axis::vertical;
    Alignment alignment;           // of a cell's content in its slot
    std::optional<double> spacing; // between lines
    std::vector<View> views;

    // The slots across every line for a cross-axis proposal.
    virtual std::vector<Track> tracks(Node& node, std::optional<double> cross) const = 0;

    bool vertical() const { return axis == Axis::vertical; }
    double mainOf(Size s) const { return vertical() ? s.height : s.width; }
    double crossOf(Size s) const { return vertical() ? s.width : s.height; }
    ProposedSize cellProposal(double cross) const
    {
        // Only the cross length is proposed, so that a cell chooses its own extent along the axis.
        return vertical() ? ProposedSize{cross, std::nullopt} : ProposedSize{std::nullopt, cross};
    }
    double gap() const { return spacing.value_or(defaultSpacing); }

    std::vector<ChildSpec> children(Node& node) const override
    {
        auto& state = node.extra<LazyState>();
        state.entries = expandLazily(views);
        // Keep the cells that are built; new ones come in at layout as they scroll into view.
        std::vector<ChildSpec> out;
        std::map<std::string, bool> built;
        for (auto& c : node.children)
            built[c->key] = true;
        // Walks the entries rather than the old children, so the result follows the new order and
        // leaves out cells whose entry has gone. make() runs only for built cells; before the
        // first layout there are none and the result is empty.
        for (auto& e : state.entries) {
            if (built.count(e.key))
                out.push_back(ChildSpec{e.key, e.make()});
        }
        return out;
    }
    EnvironmentValues childEnvironment(Node& node, const EnvironmentValues& env) const override
    {
        return node.extra<LazyState>().environment.of(env, vertical() ? 2 : 1);
    }

    // The mean of the measured extents: 40 and 60 give 50. The early return also avoids dividing
    // by zero.
    static double estimate(const LazyState& state)
    {
        if (state.extents.empty())
            return firstEstimate;
        double sum = 0;
        for (auto& [k, v] : state.extents)
            sum += v;
        return sum / double(state.extents.size());
    }
    static double lineExtent(const LazyState& state, std::size_t first, double estimate)
    {
        // Lines are known by their first entry. If an insertion in a grid shifts which entry
        // starts a line, that line may have no record under its new key and falls back to the
        // estimate until it is measured.
        auto it = state.extents.find(state.entries[first].key);
        return it != state.extents.end() ? it->second : estimate;
    }
    // Calls `visit(first, end, start, extent)` for each line, in order.
    template <class Visit>
    static void forEachLine(const LazyState& state, std::size_t perLine, double start, double gap, Visit visit)
    {
        // With a step of zero the loop below would never advance.
        if (perLine == 0)
            return;
        // Taken once before the loop, so a visitor that records extents does not shift the
        // estimate for the lines still to come.
        double est = estimate(state);
        double cursor = start;
        for (std::size_t first = 0; first < state.entries.size(); first += perLine) {
            double extent = lineExtent(state, first, est);
            // The last line may be short: 7 entries at 3 per line end with the range from 6 to 7.
            visit(first, std::min(state.entries.size(), first + perLine), cursor, extent);
            cursor += extent + gap;
        }
    }
    static double extentOf(const std::vector<Track>& tracks)
    {
        return tracks.empty() ? 0 : tracks.back().offset + tracks.back().length;
    }

    Size sizeThatFits(Node& node, ProposedSize p) const override
    {
        auto& state = node.extra<LazyState>();
        auto lineTracks = tracks(node, vertical() ? p.width : p.height);
        double main = 0;
        // Each visit overwrites the value, so the end of the last line remains and no gap is
        // counted after it. Three unmeasured lines with a gap of 8 start at 0, 52 and 104 and give
        // 148. No cell is built for this.
        forEachLine(state, lineTracks.size(), 0, gap(),
                    [&](std::size_t, std::size_t, double start, double extent) { main = start + extent; });
        double cross = extentOf(lineTracks);
        return vertical() ? Size{cross, main} : Size{main, cross};
    }

    // The frame of the nearest enclosing scroll view, else that of the root, else the node's own.
    // place() compares it directly with the container's frame, so both must be in the same
    // coordinates. The scroll view is recognised by its kind string.
    static Rect viewport(Node& node)
    {
        for (Node* n = node.parent; n; n = n->parent) {
            if (std::string(n->desc->kind()) == "ScrollView")
                return n->frame;
        }
        return node.graph.root() ? node.graph.root()->frame : node.frame;
    }

    // Builds the cells of `specs` (keeping those already built) and drops the others.
    static void rebuild(Node& node, std::vector<ChildSpec> specs)
    {
        // The same keys in the same order mean there is nothing to build or drop, and the existing
        // nodes stay as they are.
        bool same = specs.size() == node.children.size();
        for (std::size_t i = 0; same && i < specs.size(); ++i)
            same = specs[i].key == node.children[i]->key;
        if (same)
            return;
        std::vector<std::unique_ptr<Node>> old = std::move(node.children);
        // A moved-from vector has no guaranteed contents, so it is cleared before it is filled
        // again.
        node.children.clear();
        std::map<std::string, std::unique_ptr<Node>> byKey;
        for (auto& c : old) {
            std::string k = c->key;
            byKey.emplace(std::move(k), std::move(c));
        }
        for (auto& spec : specs) {
            if (auto it = byKey.find(spec.key); it != byKey.end()) {
                // The node moves over with its state; the view in the spec is not applied to it
                // here. Taking it out of the map leaves only unwanted cells there at the end.
                node.children.push_back(std::move(it->second));
                byKey.erase(it);
            } else {
                node.graph.materialize(node, node.children, spec, nullptr);
            }
        }
        // Cells no spec asked for are handed to the graph, which takes over their ownership.
        for (auto& [k, n] : byKey)
            node.graph.retire(std::move(n));
    }

    // Works in a fixed order: discard extents that no longer apply, choose and build the lines
    // near the viewport, measure them, and only then place them. Placing has to come last because
    // a newly measured line moves the lines after it.
    void place(Node& node, Rect frame) const override
    {
        auto& state = node.extra<LazyState>();
        auto lineTracks = tracks(node, crossOf(frame.size()));
        std::vector<double> lengths;
        for (auto& t : lineTracks)
            lengths.push_back(t.length);
        // An extent holds only for the track lengths it was measured with; wrapped text, for
        // instance, gets taller in a narrower column.
        if (lengths != state.measuredTracks) {
            state.extents.clear();
            state.measuredTracks = lengths;
        }
        Rect view = viewport(node);
        // The band reaches half a viewport beyond each end. A viewport at 100 with a height of 400
        // gives a band from -100 to 700.
        double bandStart = vertical() ? view.y - view.height * 0.5 : view.x - view.width * 0.5;
        double bandEnd = bandStart + 2 * (vertical() ? view.height : view.width);
        double start = vertical() ? frame.y : frame.x;
        std::vector<ChildSpec> specs;
        forEachLine(state, lineTracks.size(), start, gap(),
                    [&](std::size_t first, std::size_t end, double lo, double extent) {
                        // Positions here still rest on earlier measurements and estimates. A line
                        // that just touches the band is kept.
                        if (lo + extent < bandStart || lo > bandEnd)
                            return;
                        for (std::size_t i = first; i < end; ++i)
                            specs.push_back(ChildSpec{state.entries[i].key, state.entries[i].make()});
                    });
        rebuild(node, std::move(specs));

        // The raw pointers stay valid for the rest of the method because the children do not
        // change after rebuild().
        std::map<std::string, Node*> built;
        for (auto& c : node.children)
            built[c->key] = c.get();
        // Visits only the cells of a line that are built and measures each against its own track.
        // The position within the line selects the track.
        auto cellsOf = [&](std::size_t first, std::size_t end, auto visit) {
            for (std::size_t i = first; i < end; ++i) {
                if (auto b = built.find(state.entries[i].key); b != built.end()) {
                    const Track& t = lineTracks[i - first];
                    visit(*b->second, t, b->second->sizeThatFits(cellProposal(t.length)));
                }
            }
        };
        forEachLine(state, lineTracks.size(), start, gap(), [&](std::size_t first, std::size_t end, double, double) {
            // Stays empty when none of the line's cells is built, so that an earlier measurement
            // is kept instead of being replaced by zero. Otherwise the largest cell sets the
            // extent of the whole line.
            std::optional<double> extent;
            cellsOf(first, end, [&](Node&, const Track&, Size s) { extent = std::max(extent.value_or(0), mainOf(s)); });
            if (extent)
                state.extents[state.entries[first].key] = *extent;
        });
        double crossStart = vertical() ? frame.x : frame.y;
        // Walks the lines anew, so their starts and the estimate already include the extents
        // recorded just above.
        forEachLine(state, lineTracks.size(), start, gap(),
                    [&](std::size_t first, std::size_t end, double lo, double extent) {
                        cellsOf(first, end, [&](Node& cell, const Track& t, Size s) {
                            // The slot covers the full extent of the line, so smaller cells are
                            // aligned within it. With centre guides at half the size, a cell of 20
                            // in a line of 60 starts 20 after the line does.
                            Rect slot = vertical() ? Rect{crossStart + t.offset, lo, t.length, extent}
                                                   : Rect{lo, crossStart + t.offset, extent, t.length};
                            double x = t.alignment.horizontal.value({slot.width, slot.height}) -
                                       cell.horizontalGuide(t.alignment.horizontal, s);
                            double y = t.alignment.vertical.value({slot.width, slot.height}) -
                                       cell.verticalGuide(t.alignment.vertical, s);
                            cell.place({slot.x + x, slot.y + y, s.width, s.height});
                        });
                    });
    }

    // Finds the line of an entry without building it. The span is relative to the container's
    // start, and it is an estimate as far as the line or those before it are unmeasured.
    std::optional<LazySpan> spanOf(Node& node, const std::string& id) const
    {
        auto& state = node.extra<LazyState>();
        std::optional<LazySpan> found;
        // Before the first placement no tracks are recorded, and one entry per line is assumed.
        forEachLine(state, std::max<std::size_t>(1, state.measuredTracks.size()), 0, gap(),
                    [&](std::size_t first, std::size_t end, double lo, double extent) {
                        // forEachLine() cannot stop early, so the check on `found` makes the first
                        // match win.
                        for (std::size_t i = first; !found && i < end; ++i) {
                            const std::string& key = state.entries[i].key;
                            // The id has to be the whole key after "@" or its last part after "#":
                            // the id "a" matches "@a" and "x#a" but not "xa".
                            if (key == "@" + id || key.ends_with("#" + id))
                                found = LazySpan{lo, extent};
                        }
                    });
        return found;
    }
};

struct LazyStackPrimitive final : LazyPrimitive {
    const char* kind() const override { return vertical() ? "LazyVStack" : "LazyHStack"; }
    std::vector<Track> tracks(Node& node, std::optional<double> cross) const override
    {
        double length = cross.value_or(0);
        // Without a proposal the stack is as wide as the widest cell built so far, or zero when
        // there is none.
        if (!cross) {
            for (auto& c : node.children)
                length = std::max(length, crossOf(c->sizeThatFits({})));
        }
        return {Track{0, length, alignment}};
    }
};

// Fixed items take their length; the others share what is left, the least flexible first, each
// within its bounds. An adaptive item holds as many tracks of at least its minimum as its share
// allows, widened up to its maximum.
std::vector<Track> resolveTracks(const std::vector<GridItem>& items, double available, Alignment fallback)
{
    auto spacingAfter = [&](std::size_t i) { return items[i].spacing.value_or(defaultSpacing); };
    auto flexibility = [&](std::size_t i) {
        const GridItem::Size& s = items[i].size;
        // Adaptive items count as the most flexible, so they are served after items with a finite
        // range.
        return s.kind == GridItem::Size::Kind::adaptive ? infinity : s.maximum - s.minimum;
    };
    std::vector<std::vector<double>> lengths(items.size());
    std::vector<std::size_t> sharing;
    double remaining = available;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The last item's spacing is not taken off, as no item follows it.
        if (i + 1 < items.size())
            remaining -= spacingAfter(i);
        if (items[i].size.kind == GridItem::Size::Kind::fixed) {
            lengths[i] = {items[i].size.minimum};
            remaining -= items[i].size.minimum;
        } else {
            sharing.push_back(i);
        }
    }
    // The stable sort keeps equally flexible items in their given order.
    std::stable_sort(sharing.begin(), sharing.end(),
                     [&](std::size_t a, std::size_t b) { return flexibility(a) < flexibility(b); });
    // Each item gets an even part of what is left, and what it cannot use goes to those after it.
    // With 400 available, spacing 8, a fixed item of 100 and two others ranging from 50 to 80 and
    // from 50 upwards without limit, 284 is left: the first is offered 142 and takes 80, the
    // second takes the remaining 204.
    for (std::size_t k = 0; k < sharing.size(); ++k) {
        std::size_t i = sharing[k];
        const GridItem::Size& size = items[i].size;
        double share = std::max(0.0, remaining / double(sharing.size() - k));
        int count = 1;
        double gap = spacingAfter(i);
        if (size.kind == GridItem::Size::Kind::adaptive && size.minimum + gap > 0) {
            // A number n of tracks needs n minimums and n - 1 gaps, hence the gap added on both
            // sides of the division. A share of 320 with minimum 100 and gap 8 gives 328 / 108, so
            // 3 tracks of about 101.3 each. The tiny addition keeps an exact fit from being lost
            // to rounding.
            count = std::max(1, int(std::floor((share + gap) / (size.minimum + gap) + 1e-9)));
        }
        // The minimum wins over the share, so tracks can exceed the available length. What remains
        // may then turn negative, which the share above treats as zero.
        double each = std::max(size.minimum, std::min(size.maximum, (share - gap * (count - 1)) / count));
        lengths[i].assign(std::size_t(count), each);
        remaining -= each * count + gap * (count - 1);
    }
    std::vector<Track> out;
    double cursor = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (double length : lengths[i]) {
            out.push_back(Track{cursor, length, items[i].alignment.value_or(fallback)});
            // An item's spacing also separates the tracks of that same item when it is adaptive.
            cursor += length + spacingAfter(i);
        }
    }
    return out;
}

struct LazyGridPrimitive final : LazyPrimitive {
    std::vector<GridItem> items;
    const char* kind() const override { return vertical() ? "LazyVGrid" : "LazyHGrid"; }
    std::vector<Track> tracks(Node&, std::optional<double> cross) const override
    {
        // Without a proposal there is nothing to share out, so the items come down to their
        // minimum lengths.
        return resolveTracks(items, cross.value_or(0), alignment);
    }
};

// Fills in the fields that stacks and grids have in common. The grid items are already set by
// grid() at this point.
template <class P>
View lazy(std::shared_ptr<P> p, Axis axis, Alignment alignment, std::optional<double> spacing,
          std::vector<View> children)
{
    p->axis = axis;
    p->alignment = alignment;
    p->spacing = spacing;
    p->views = std::move(children);
    return View(std::move(p));
}

std::shared_ptr<LazyGridPrimitive> grid(std::vector<GridItem> items)
{
    auto p = std::make_shared<LazyGridPrimitive>();
    p->items = std::move(items);
    return p;
}

} // namespace

// Gives no result both for a node that is not a lazy container and for an id that none of its
// entries has.
std::optional<LazySpan> lazySpanOf(Node& node, const std::string& id)
{
    if (auto* p = dynamic_cast<const LazyPrimitive*>(node.desc.get()))
        return p->spanOf(node, id);
    return std::nullopt;
}

} // namespace detail

using namespace detail;

View LazyVStack(std::vector<View> children)
{
    return LazyVStack(VStackOptions{}, std::move(children));
}
View LazyVStack(VStackOptions o, std::vector<View> children)
{
    // The caller's alignment applies across the axis; along it, cells are centred in their line.
    return lazy(std::make_shared<LazyStackPrimitive>(), Axis::vertical, {o.alignment, VerticalAlignment::center},
                o.spacing, std::move(children));
}
View LazyHStack(HStackOptions o, std::vector<View> children)
{
    return lazy(std::make_shared<LazyStackPrimitive>(), Axis::horizontal, {HorizontalAlignment::center, o.alignment},
                o.spacing, std::move(children));
}

View LazyVGrid(std::vector<GridItem> columns, std::vector<View> children)
{
    return LazyVGrid(std::move(columns), VStackOptions{}, std::move(children));
}
View LazyVGrid(std::vector<GridItem> columns, VStackOptions o, std::vector<View> children)
{
    // The alignment built here is only a fallback: a column with an alignment of its own replaces
    // both parts of it, including the vertical centring of shorter cells in a row.
    return lazy(grid(std::move(columns)), Axis::vertical, {o.alignment, VerticalAlignment::center}, o.spacing,
                std::move(children));
}
View LazyHGrid(std::vector<GridItem> rows, std::vector<View> children)
{
    return LazyHGrid(std::move(rows), HStackOptions{}, std::move(children));
}
View LazyHGrid(std::vector<GridItem> rows, HStackOptions o, std::vector<View> children)
{
    return lazy(grid(std::move(rows)), Axis::horizontal, {HorizontalAlignment::center, o.alignment}, o.spacing,
                std::move(children));
}

} // namespace tarvik::views
