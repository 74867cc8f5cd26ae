#include "TarvikViews/Grids.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tarvik::views {

namespace detail {

namespace {

constexpr double defaultSpacing = 8;
// The extent a line is assumed to have before any line has been measured.
constexpr double firstEstimate = 44;
constexpr double notMeasured = std::numeric_limits<double>::quiet_NaN();

// One slot across the lines of a lazy container: a column of a vertical grid, a row of a horizontal
// one. A lazy stack has a single slot as wide as itself.
struct Track {
    double offset = 0;
    double length = 0;
    Alignment alignment;
};

struct CellMemory;

struct LazyState {
    StackEnvironment environment;
    std::vector<LazyEntry> entries;
    // For each view the entries were expanded from, the id list it gave as a ForEach of one; null
    // for the others.
    std::vector<std::shared_ptr<const std::vector<std::string>>> idLists;
    // The extent along the axis each entry had when it was last built, aligned with `entries` and
    // carried over by key when they change; NaN for entries never measured. Entries off screen keep
    // their last extent until they are built again, and are measured anew then.
    std::vector<double> measured;
    // The track lengths the extents were measured with: at other lengths every entry measures anew.
    std::vector<double> measuredTracks;
    // Where each line starts along the axis, unmeasured lines counting with the average of the
    // measured ones; the last value is where a line after the last would start.
    std::vector<double> lineStarts;
    std::size_t linesPerLine = 0; // entries per line `lineStarts` was computed for; 0 when stale
    double linesGap = 0;          // the spacing between lines `lineStarts` was computed with
    // The first entry of the built cells: they are the entries from here on, in order.
    std::size_t firstBuilt = 0;
    // What dropped cells leave behind, by the cell's key, while the key stays in `entries`: the view
    // state of the row, and what lazy containers inside it had measured, so that the cell built again
    // reports the size it was last seen with, not an estimate of its lines (a reply holding one list
    // thousands of points high would otherwise come back as a few estimated lines).
    std::unordered_map<std::string, std::shared_ptr<CellMemory>> dropped;
};

// The measurements of one lazy container inside a dropped cell, found again by its path of keys
// below the cell.
struct ContainerMemory {
    std::string path;
    std::vector<std::string> keys; // of the measured entries only
    std::vector<double> extents;
    std::vector<double> tracks;
    std::unordered_map<std::string, std::shared_ptr<CellMemory>> dropped;
};

// What a dropped cell leaves to be built again as it was: the measurements of the lazy containers
// inside it, and the view state of its nodes (a row closed by a tap stays closed after scrolling
// away and back), both by their path of keys below the cell.
struct CellMemory {
    std::vector<ContainerMemory> containers;
    std::unordered_map<std::string, std::unordered_map<std::string, StateSlotData>> states;
};

bool isLazy(const Node& node);

// The keys from just below `cell` down to `node`, each ended by "/". Made for every node of every
// cell built or dropped while scrolling: written once at its length rather than grown from the front.
std::string pathBelow(const Node& cell, const Node& node)
{
    std::size_t length = 0;
    for (const Node* step = &node; step && step != &cell; step = step->parent)
        length += step->key.size() + 1;
    std::string path(length, '/');
    for (const Node* step = &node; step && step != &cell; step = step->parent) {
        length -= step->key.size() + 1;
        std::copy(step->key.begin(), step->key.end(), path.begin() + std::ptrdiff_t(length));
    }
    return path;
}

std::shared_ptr<CellMemory> rememberCell(Node& cell);

// A lazy container inside a dropped cell: what it measured, and its rows, those built now
// remembered as if they had scrolled away.
std::optional<ContainerMemory> rememberContainer(Node& cell, Node& container)
{
    if (!container.hasExtra())
        return std::nullopt;
    auto& state = container.extra<LazyState>();
    ContainerMemory memory{pathBelow(cell, container), {}, {}, state.measuredTracks, std::move(state.dropped)};
    for (auto& row : container.children) {
        if (auto remembered = rememberCell(*row))
            memory.dropped.insert_or_assign(row->key, std::move(remembered));
    }
    for (std::size_t i = 0; i < state.entries.size() && i < state.measured.size(); ++i) {
        if (!std::isnan(state.measured[i])) {
            memory.keys.push_back(state.entries[i].key);
            memory.extents.push_back(state.measured[i]);
        }
    }
    if (memory.keys.empty() && memory.dropped.empty())
        return std::nullopt;
    return memory;
}

// What `cell` leaves behind when it is dropped; null when nothing.
std::shared_ptr<CellMemory> rememberCell(Node& cell)
{
    auto memory = std::make_shared<CellMemory>();
    std::function<void(Node&)> visit = [&](Node& inside) {
        if (isLazy(inside)) {
            if (auto container = rememberContainer(cell, inside))
                memory->containers.push_back(std::move(*container));
            return;
        }
        if (!inside.state.empty()) {
            auto& slots = memory->states[pathBelow(cell, inside)];
            for (auto& [name, slot] : inside.state)
                slots.emplace(name, StateSlotData{slot.box, nullptr});
        }
        for (auto& child : inside.children)
            visit(*child);
        for (auto& child : inside.presented)
            visit(*child);
    };
    visit(cell);
    if (memory->containers.empty() && memory->states.empty())
        return nullptr;
    return memory;
}

// Gives the lazy containers of a cell built again what they had measured before it was dropped.
void restoreCell(Node& cell, CellMemory& memory)
{
    forEachNode(cell, [&](Node& inside) {
        if (!isLazy(inside))
            return;
        const std::string path = pathBelow(cell, inside);
        auto found = std::find_if(memory.containers.begin(), memory.containers.end(),
                                  [&](const ContainerMemory& container) { return container.path == path; });
        if (found == memory.containers.end())
            return;
        auto& state = inside.extra<LazyState>();
        std::unordered_map<std::string_view, double> extents;
        for (std::size_t k = 0; k < found->keys.size(); ++k)
            extents.emplace(found->keys[k], found->extents[k]);
        for (std::size_t i = 0; i < state.entries.size(); ++i) {
            if (auto extent = extents.find(state.entries[i].key); extent != extents.end())
                state.measured[i] = extent->second;
        }
        state.measuredTracks = std::move(found->tracks);
        state.dropped = std::move(found->dropped);
        state.linesPerLine = 0;
        inside.invalidateLayout();
    });
}

// Builds the cell of `entry` under `container`, its nodes taking the view state `memory` kept for
// them before their bodies first run.
void buildCell(Node& container, const LazyEntry& entry, CellMemory* memory)
{
    Graph& graph = container.graph;
    struct Adopting {
        Graph& graph;
        std::function<void(Node&)> saved;
        ~Adopting() { graph.adoptState = std::move(saved); }
    } adopting{graph, std::exchange(graph.adoptState, nullptr)};
    if (memory && !memory->states.empty()) {
        graph.adoptState = [&container, memory](Node& fresh) {
            if (memory->states.empty())
                return;
            const Node* cell = &fresh;
            while (cell && cell->parent != &container)
                cell = cell->parent;
            if (!cell)
                return;
            auto found = memory->states.find(pathBelow(*cell, fresh));
            if (found == memory->states.end())
                return;
            for (auto& [name, slot] : found->second)
                fresh.state.insert_or_assign(name, StateSlotData{slot.box, fresh.observer});
            memory->states.erase(found);
        };
    }
    Node& cell = graph.materialize(container, container.children, ChildSpec{entry.key, entry.make()}, nullptr);
    if (memory)
        restoreCell(cell, *memory);
}

bool sameKeys(const std::vector<LazyEntry>& left, const std::vector<LazyEntry>& right)
{
    return std::equal(
        left.begin(), left.end(), right.begin(), right.end(),
        [](const LazyEntry& leftEntry, const LazyEntry& rightEntry) { return leftEntry.key == rightEntry.key; });
}

// A stack or grid whose lines (rows of a vertical container, columns of a horizontal one) are built
// only while they are near the visible part of the enclosing scroll view. What a line measured is
// kept while it is off screen, so a frame lays out only the lines it shows.
struct LazyPrimitive : Primitive {
    Axis axis = Axis::vertical;
    Alignment alignment;           // of a cell's content in its slot
    std::optional<double> spacing; // between lines
    std::vector<View> views;

    // The slots across every line for a cross-axis proposal.
    virtual std::vector<Track> tracks(Node& node, std::optional<double> cross) const = 0;

    bool vertical() const { return axis == Axis::vertical; }
    double mainOf(Size size) const { return vertical() ? size.height : size.width; }
    double crossOf(Size size) const { return vertical() ? size.width : size.height; }
    double mainOf(Rect rect) const { return vertical() ? rect.y : rect.x; }
    double lengthOf(Rect rect) const { return vertical() ? rect.height : rect.width; }
    ProposedSize cellProposal(double cross) const
    {
        return vertical() ? ProposedSize{cross, std::nullopt} : ProposedSize{std::nullopt, cross};
    }
    double gap() const { return spacing.value_or(defaultSpacing); }

    // When the views give the entries they gave last time (each ForEach the very id list it gave
    // then, every other view the same keys), the entries keep their keys and take the new views.
    bool rebind(LazyState& state) const
    {
        if (state.idLists.size() != views.size())
            return false;
        std::vector<std::pair<std::size_t, std::shared_ptr<const ForEachPrimitive>>> runs;
        std::vector<std::pair<std::size_t, View>> others;
        std::size_t at = 0;
        for (std::size_t i = 0; i < views.size(); ++i) {
            if (auto each = std::dynamic_pointer_cast<const ForEachPrimitive>(views[i].primitive())) {
                if (!each->ids || each->ids != state.idLists[i])
                    return false;
                runs.emplace_back(at, each);
                at += each->count;
                continue;
            }
            if (state.idLists[i])
                return false;
            for (auto& spec : expand({views[i]})) {
                if (at >= state.entries.size() || state.entries[at].key != std::to_string(i) + "." + spec.key)
                    return false;
                others.emplace_back(at++, std::move(spec.view));
            }
        }
        if (at != state.entries.size())
            return false;
        for (const auto& [start, each] : runs)
            for (std::size_t j = 0; j < each->count; ++j)
                state.entries[start + j].each = each;
        for (auto& [index, view] : others)
            state.entries[index].view = std::move(view);
        return true;
    }

    std::vector<ChildSpec> children(Node& node) const override
    {
        auto& state = node.extra<LazyState>();
        const bool sameEntries = rebind(state);
        std::vector<LazyEntry> replaced;
        if (!sameEntries) {
            replaced = std::exchange(state.entries, expandLazily(views));
            state.idLists.clear();
            for (const View& view : views) {
                auto each = std::dynamic_pointer_cast<const ForEachPrimitive>(view.primitive());
                state.idLists.push_back(each ? each->ids : nullptr);
            }
        }
        const std::vector<LazyEntry>& previous = sameEntries ? state.entries : replaced;
        // Keep the cells that are built; new ones come in at layout as they scroll into view.
        std::vector<ChildSpec> out;
        bool builtRun = state.firstBuilt + node.children.size() <= previous.size();
        for (std::size_t k = 0; builtRun && k < node.children.size(); ++k)
            builtRun = node.children[k]->key == previous[state.firstBuilt + k].key;
        if (builtRun && (sameEntries || sameKeys(previous, state.entries))) {
            // Every entry keeps its place: what each measured, and so where the lines start, stay.
            for (std::size_t i = state.firstBuilt; i < state.firstBuilt + node.children.size(); ++i)
                out.push_back(ChildSpec{state.entries[i].key, state.entries[i].make()});
            return out;
        }
        std::vector<double> previousMeasured = std::exchange(state.measured, {});
        state.measured.assign(state.entries.size(), notMeasured);
        state.linesPerLine = 0;
        if (!state.dropped.empty()) {
            // The dropped cells are few and the entries many: the entries are looked up among them.
            std::unordered_set<std::string_view> gone;
            for (const auto& memory : state.dropped)
                gone.insert(memory.first);
            for (const LazyEntry& entry : state.entries)
                if (gone.erase(entry.key) && gone.empty())
                    break;
            for (const std::string_view key : gone)
                state.dropped.erase(std::string(key));
        }
        struct Kept {
            double measured = notMeasured;
            bool built = false;
        };
        std::unordered_map<std::string_view, Kept> kept;
        for (std::size_t i = 0; i < previous.size(); ++i) {
            if (!std::isnan(previousMeasured[i]))
                kept.emplace(previous[i].key, Kept{previousMeasured[i], false});
        }
        for (auto& child : node.children)
            kept[child->key].built = true;
        std::optional<std::size_t> firstBuilt;
        for (std::size_t i = 0; i < state.entries.size() && !kept.empty(); ++i) {
            auto found = kept.find(state.entries[i].key);
            if (found == kept.end())
                continue;
            state.measured[i] = found->second.measured;
            if (found->second.built) {
                firstBuilt = firstBuilt.value_or(i);
                out.push_back(ChildSpec{state.entries[i].key, state.entries[i].make()});
            }
        }
        // The cells kept need not be one run of entries any more; layout builds the run it shows.
        state.firstBuilt = firstBuilt.value_or(0);
        return out;
    }
    EnvironmentValues childEnvironment(Node& node, const EnvironmentValues& env) const override
    {
        return node.extra<LazyState>().environment.of(env, vertical() ? 2 : 1);
    }

    // Brings the line starts up to date for `perLine` entries a line. It runs after every change
    // of what the built cells measure, over every entry: it keeps no scratch list of its own.
    void updateLines(LazyState& state, std::size_t perLine) const
    {
        const double spacing = gap();
        if (perLine == 0 || (state.linesPerLine == perLine && state.linesGap == spacing))
            return;
        const std::size_t count = state.entries.size();
        const std::size_t lineCount = (count + perLine - 1) / perLine;
        // The largest extent measured among a line's entries; NaN when none of them is measured.
        const auto measuredExtent = [&state, count, perLine](std::size_t line) {
            double extent = notMeasured;
            for (std::size_t i = line * perLine; i < std::min(count, (line + 1) * perLine); ++i) {
                if (!std::isnan(state.measured[i]))
                    extent = std::isnan(extent) ? state.measured[i] : std::max(extent, state.measured[i]);
            }
            return extent;
        };
        double sum = 0;
        std::size_t measuredLines = 0;
        for (std::size_t line = 0; line < lineCount; ++line) {
            if (const double extent = measuredExtent(line); !std::isnan(extent)) {
                sum += extent;
                ++measuredLines;
            }
        }
        const double estimate = measuredLines ? sum / double(measuredLines) : firstEstimate;
        state.lineStarts.resize(lineCount + 1);
        state.lineStarts[0] = 0;
        for (std::size_t line = 0; line < lineCount; ++line) {
            const double extent = measuredExtent(line);
            state.lineStarts[line + 1] = state.lineStarts[line] + (std::isnan(extent) ? estimate : extent) + spacing;
        }
        state.linesPerLine = perLine;
        state.linesGap = spacing;
    }
    double lineExtent(const LazyState& state, std::size_t line) const
    {
        return state.lineStarts[line + 1] - state.lineStarts[line] - gap();
    }
    // The first line that ends after `position`, along the axis from the container's start.
    std::size_t lineEndingAfter(const LazyState& state, double position) const
    {
        auto ends = std::upper_bound(state.lineStarts.begin() + 1, state.lineStarts.end(), position + gap());
        return std::size_t(ends - (state.lineStarts.begin() + 1));
    }
    static double extentOf(const std::vector<Track>& tracks)
    {
        return tracks.empty() ? 0 : tracks.back().offset + tracks.back().length;
    }

    Size sizeThatFits(Node& node, ProposedSize proposal) const override
    {
        auto& state = node.extra<LazyState>();
        auto lineTracks = tracks(node, vertical() ? proposal.width : proposal.height);
        updateLines(state, lineTracks.size());
        double main = lineTracks.empty() || state.lineStarts.size() < 2 ? 0 : state.lineStarts.back() - gap();
        double cross = extentOf(lineTracks);
        return vertical() ? Size{cross, main} : Size{main, cross};
    }

    static Node* enclosingScrollView(Node& node)
    {
        for (Node* ancestor = node.parent; ancestor; ancestor = ancestor->parent) {
            if (std::string_view(ancestor->desc->kind()) == "ScrollView")
                return ancestor;
        }
        return nullptr;
    }

    // Builds the cells of entries [first, end) (keeping those already built) and drops the others,
    // remembering what lazy containers inside them measured.
    static void rebuild(Node& node, LazyState& state, std::size_t first, std::size_t end)
    {
        bool same = end - first == node.children.size();
        for (std::size_t i = first; same && i < end; ++i)
            same = state.entries[i].key == node.children[i - first]->key;
        state.firstBuilt = first;
        if (same)
            return;
        std::vector<std::unique_ptr<Node>> old = std::move(node.children);
        node.children.clear();
        std::unordered_map<std::string_view, std::unique_ptr<Node>> byKey;
        for (auto& child : old) {
            std::string_view key = child->key;
            byKey.emplace(key, std::move(child));
        }
        for (std::size_t i = first; i < end; ++i) {
            if (auto it = byKey.find(state.entries[i].key); it != byKey.end()) {
                node.children.push_back(std::move(it->second));
                byKey.erase(it);
            } else {
                auto memory = state.dropped.extract(state.entries[i].key);
                buildCell(node, state.entries[i], memory ? memory.mapped().get() : nullptr);
            }
        }
        for (auto& [key, cell] : byKey) {
            if (auto memory = rememberCell(*cell))
                state.dropped.insert_or_assign(std::string(key), std::move(memory));
            node.graph.retire(std::move(cell));
        }
    }

    // Measures the built cells; true when an extent changed.
    bool measureBuilt(Node& node, LazyState& state, const std::vector<Track>& lineTracks) const
    {
        bool changed = false;
        for (std::size_t k = 0; k < node.children.size(); ++k) {
            const std::size_t i = state.firstBuilt + k;
            const Track& track = lineTracks[i % lineTracks.size()];
            const double extent = mainOf(node.children[k]->sizeThatFits(cellProposal(track.length)));
            if (state.measured[i] != extent) {
                state.measured[i] = extent;
                changed = true;
            }
        }
        if (changed)
            state.linesPerLine = 0;
        return changed;
    }

    void place(Node& node, Rect frame) const override
    {
        auto& state = node.extra<LazyState>();
        auto lineTracks = tracks(node, crossOf(frame.size()));
        if (lineTracks.empty()) {
            rebuild(node, state, 0, 0);
            return;
        }
        const std::size_t perLine = lineTracks.size();
        Node* scrollView = enclosingScrollView(node);
        const Rect view = scrollView ? scrollView->frame : node.graph.root() ? node.graph.root()->frame : frame;
        const double viewStart = mainOf(view) - mainOf(frame);
        const double viewLength = lengthOf(view);

        // The first entry in view stays where it is on screen while lines above it are measured, and
        // across a change of width; it is found in the lines as they were last laid out.
        const std::size_t shownPerLine = state.measuredTracks.empty() ? perLine : state.measuredTracks.size();
        updateLines(state, shownPerLine);
        const std::size_t anchorLine = lineEndingAfter(state, viewStart);
        const std::size_t anchor = anchorLine * shownPerLine;
        const double anchorStart = anchorLine + 1 < state.lineStarts.size() ? state.lineStarts[anchorLine] : 0;

        std::vector<double> lengths;
        for (auto& track : lineTracks)
            lengths.push_back(track.length);
        if (lengths != state.measuredTracks) {
            std::fill(state.measured.begin(), state.measured.end(), notMeasured);
            state.measuredTracks = lengths;
            state.linesPerLine = 0;
        }
        updateLines(state, perLine);
        const std::size_t lineCount = state.lineStarts.size() - 1;

        bool changed = false;
        for (int pass = 0; pass < 4; ++pass) {
            const std::size_t firstLine = lineEndingAfter(state, viewStart - viewLength * 0.5);
            std::size_t endLine = firstLine;
            while (endLine < lineCount && state.lineStarts[endLine] <= viewStart + viewLength * 1.5)
                ++endLine;
            rebuild(node, state, std::min(state.entries.size(), firstLine * perLine),
                    std::min(state.entries.size(), endLine * perLine));
            if (!measureBuilt(node, state, lineTracks))
                break;
            changed = true;
            updateLines(state, perLine);
        }
        if (changed) {
            node.invalidateLayout();
            const double shift = anchor < state.entries.size() ? state.lineStarts[anchor / perLine] - anchorStart : 0;
            if (!scrollView || !followLazyContent(*scrollView, axis, shift))
                node.graph.requestLayout();
        }

        const double start = mainOf(frame);
        const double crossStart = vertical() ? frame.x : frame.y;
        for (std::size_t k = 0; k < node.children.size(); ++k) {
            const std::size_t i = state.firstBuilt + k;
            const std::size_t line = i / perLine;
            const Track& track = lineTracks[i % perLine];
            const double lo = start + state.lineStarts[line];
            const double extent = lineExtent(state, line);
            Node& cell = *node.children[k];
            const Size cellSize = cell.sizeThatFits(cellProposal(track.length));
            Rect slot = vertical() ? Rect{crossStart + track.offset, lo, track.length, extent}
                                   : Rect{lo, crossStart + track.offset, extent, track.length};
            double x = track.alignment.horizontal.value({slot.width, slot.height}) -
                       cell.horizontalGuide(track.alignment.horizontal, cellSize);
            double y = track.alignment.vertical.value({slot.width, slot.height}) -
                       cell.verticalGuide(track.alignment.vertical, cellSize);
            cell.place({slot.x + x, slot.y + y, cellSize.width, cellSize.height});
        }
    }

    std::optional<LazySpan> spanOf(Node& node, const std::string& id) const
    {
        auto& state = node.extra<LazyState>();
        const std::size_t perLine = std::max<std::size_t>(1, state.measuredTracks.size());
        updateLines(state, perLine);
        const std::string explicitKey = "@" + id;
        const std::string repeatedKey = "#" + id;
        for (std::size_t i = 0; i < state.entries.size(); ++i) {
            const std::string& key = state.entries[i].key;
            if (key == explicitKey || key.ends_with(repeatedKey))
                return LazySpan{state.lineStarts[i / perLine], lineExtent(state, i / perLine)};
        }
        return std::nullopt;
    }
};

struct LazyStackPrimitive final : LazyPrimitive {
    const char* kind() const override { return vertical() ? "LazyVStack" : "LazyHStack"; }
    std::vector<Track> tracks(Node& node, std::optional<double> cross) const override
    {
        double length = cross.value_or(0);
        if (!cross) {
            for (auto& child : node.children)
                length = std::max(length, crossOf(child->sizeThatFits({})));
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
        const GridItem::Size& itemSize = items[i].size;
        return itemSize.kind == GridItem::Size::Kind::adaptive ? infinity : itemSize.maximum - itemSize.minimum;
    };
    std::vector<std::vector<double>> lengths(items.size());
    std::vector<std::size_t> sharing;
    double remaining = available;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i + 1 < items.size())
            remaining -= spacingAfter(i);
        if (items[i].size.kind == GridItem::Size::Kind::fixed) {
            lengths[i] = {items[i].size.minimum};
            remaining -= items[i].size.minimum;
        } else {
            sharing.push_back(i);
        }
    }
    std::stable_sort(sharing.begin(), sharing.end(),
                     [&](std::size_t first, std::size_t second) { return flexibility(first) < flexibility(second); });
    for (std::size_t k = 0; k < sharing.size(); ++k) {
        std::size_t i = sharing[k];
        const GridItem::Size& size = items[i].size;
        double share = std::max(0.0, remaining / double(sharing.size() - k));
        int count = 1;
        double gap = spacingAfter(i);
        if (size.kind == GridItem::Size::Kind::adaptive && size.minimum + gap > 0) {
            count = std::max(1, int(std::floor((share + gap) / (size.minimum + gap) + 1e-9)));
        }
        double each = std::max(size.minimum, std::min(size.maximum, (share - gap * (count - 1)) / count));
        lengths[i].assign(std::size_t(count), each);
        remaining -= each * count + gap * (count - 1);
    }
    std::vector<Track> out;
    double cursor = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (double length : lengths[i]) {
            out.push_back(Track{cursor, length, items[i].alignment.value_or(fallback)});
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
        return resolveTracks(items, cross.value_or(0), alignment);
    }
};

template <class P>
View lazy(std::shared_ptr<P> primitive, Axis axis, Alignment alignment, std::optional<double> spacing,
          std::vector<View> children)
{
    primitive->axis = axis;
    primitive->alignment = alignment;
    primitive->spacing = spacing;
    primitive->views = std::move(children);
    return View(std::move(primitive));
}

std::shared_ptr<LazyGridPrimitive> grid(std::vector<GridItem> items)
{
    auto primitive = std::make_shared<LazyGridPrimitive>();
    primitive->items = std::move(items);
    return primitive;
}

bool isLazy(const Node& node)
{
    return dynamic_cast<const LazyPrimitive*>(node.desc.get()) != nullptr;
}

} // namespace

std::optional<LazySpan> lazySpanOf(Node& node, const std::string& id)
{
    if (auto* lazyPrimitive = dynamic_cast<const LazyPrimitive*>(node.desc.get()))
        return lazyPrimitive->spanOf(node, id);
    return std::nullopt;
}

} // namespace detail

using namespace detail;

View LazyVStack(std::vector<View> children)
{
    return LazyVStack(VStackOptions{}, std::move(children));
}
View LazyVStack(VStackOptions options, std::vector<View> children)
{
    return lazy(std::make_shared<LazyStackPrimitive>(), Axis::vertical, {options.alignment, VerticalAlignment::center},
                options.spacing, std::move(children));
}
View LazyHStack(HStackOptions options, std::vector<View> children)
{
    return lazy(std::make_shared<LazyStackPrimitive>(), Axis::horizontal,
                {HorizontalAlignment::center, options.alignment}, options.spacing, std::move(children));
}

View LazyVGrid(std::vector<GridItem> columns, std::vector<View> children)
{
    return LazyVGrid(std::move(columns), VStackOptions{}, std::move(children));
}
View LazyVGrid(std::vector<GridItem> columns, VStackOptions options, std::vector<View> children)
{
    return lazy(grid(std::move(columns)), Axis::vertical, {options.alignment, VerticalAlignment::center},
                options.spacing, std::move(children));
}
View LazyHGrid(std::vector<GridItem> rows, std::vector<View> children)
{
    return LazyHGrid(std::move(rows), HStackOptions{}, std::move(children));
}
View LazyHGrid(std::vector<GridItem> rows, HStackOptions options, std::vector<View> children)
{
    return lazy(grid(std::move(rows)), Axis::horizontal, {HorizontalAlignment::center, options.alignment},
                options.spacing, std::move(children));
}

} // namespace tarvik::views
