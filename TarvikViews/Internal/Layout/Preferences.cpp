/*
 * Carries values from views up to the readers around them, and names the rectangles that geometry
 * can be measured against. A publishing node holds a type-erased value under a key; a reader node
 * places its content first, then walks the nodes inside, merges the values found under its key and
 * runs its action if the merge changed. Two counters on the graph connect the parts: one rises
 * when a published value changes or leaves, letting readers skip the walk, the other when a named
 * space is updated or gets a different frame.
 */
#include "TarvikViews/GeometryReader.hpp"
#include "TarvikViews/Internal/Graph/Modifiers.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"

#include <cstdint>
#include <optional>

namespace tarvik::views {

namespace detail {
namespace {

struct PlacedSpace {
    std::optional<Rect> frame;
};

struct CoordinateSpacePrimitive final : Wrapper {
    std::string name;
    const char* kind() const override { return "CoordinateSpace"; }
    void didUpdate(Node& node, const Primitive* previous) const override
    {
        Wrapper::didUpdate(node, previous);
        // Raised without comparing names, since a renamed space may keep its frame and place would
        // then not notice.
        ++node.graph.coordinateSpaceGeneration;
    }
    void place(Node& node, Rect frame) const override
    {
        auto& placed = node.extra<PlacedSpace>();
        // The frame is empty before the first placement, so that one counts as a change too.
        if (placed.frame != frame) {
            placed.frame = frame;
            ++node.graph.coordinateSpaceGeneration;
        }
        Wrapper::place(node, frame);
    }
};

struct PreferencePrimitive final : Wrapper {
    const void* key = nullptr;
    std::shared_ptr<const void> value;
    bool (*equal)(const void*, const void*) = nullptr;
    const char* kind() const override { return "Preference"; }
    void didUpdate(Node& node, const Primitive* previous) const override
    {
        Wrapper::didUpdate(node, previous);
        // Readers gather again only when what is published changed: every rebuilt body makes a
        // new value, mostly an equal one.
        const auto* before = dynamic_cast<const PreferencePrimitive*>(previous);
        // A null previous or another key counts as a change; without an equal function only the
        // same pointer passes as unchanged.
        const bool same = before && before->key == key &&
                          (before->value == value || (equal && equal(before->value.get(), value.get())));
        if (!same)
            ++node.graph.preferenceGeneration;
    }
    void willDisappear(Node& node) const override
    {
        Wrapper::willDisappear(node);
        ++node.graph.preferenceGeneration;
    }
};

// The merge last told to the reader's action, and the graph's preference generation when the
// reader last gathered.
struct ToldPreference {
    std::shared_ptr<const void> value;
    // Empty until the first gathering, so a reader gathers once even when the counter is still 0.
    std::optional<std::uint64_t> gatheredAt;
};

struct PreferenceReaderPrimitive final : Wrapper {
    PreferenceReading reading;
    const char* kind() const override { return "PreferenceReader"; }
    // Values are gathered once everything inside is placed, since readers of geometry publish
    // what they measured while being placed.
    void place(Node& node, Rect frame) const override
    {
        Wrapper::place(node, frame);
        Node* content = child(node);
        auto& told = node.extra<ToldPreference>();
        // Nothing published anywhere came, changed or went since the last gathering.
        if (!content || told.gatheredAt == node.graph.preferenceGeneration)
            return;
        // Noted before the action runs: if the action leads to a new value, the counter moves past
        // this number and the next placement gathers again.
        told.gatheredAt = node.graph.preferenceGeneration;
        std::vector<const void*> values;
        forEachNode(*content, [&](Node& candidate) {
            if (auto* published = dynamic_cast<const PreferencePrimitive*>(candidate.desc.get());
                published && published->key == reading.key)
                values.push_back(published->value.get());
        });
        auto merged = reading.merge(values);
        if (told.value && reading.equal(told.value.get(), merged.get()))
            return;
        // Silence holds only before the first report. If 5 was told and its publisher leaves, a
        // merge of nothing that gives 0 still reaches the action.
        if (!told.value && values.empty())
            return;
        told.value = merged;
        reading.fire(merged.get());
    }
};

} // namespace

// Lists the innermost space first and leaves out one declared by the node itself; a repeated name
// appears once per ancestor.
std::vector<std::pair<std::string, Rect>> namedSpacesAround(const Node& node)
{
    std::vector<std::pair<std::string, Rect>> spaces;
    for (const Node* ancestor = node.parent; ancestor; ancestor = ancestor->parent)
        if (auto* space = dynamic_cast<const CoordinateSpacePrimitive*>(ancestor->desc.get()))
            spaces.emplace_back(space->name, ancestor->frame);
    return spaces;
}

} // namespace detail

using namespace detail;

View View::coordinateSpace(std::string name) const
{
    auto primitive = std::make_shared<CoordinateSpacePrimitive>();
    primitive->name = std::move(name);
    return wrap(*this, primitive);
}

// Keys are compared by address, so publisher and reader must pass the same pointer.
View View::withPreference(const void* key, std::shared_ptr<const void> value,
                          bool (*equal)(const void*, const void*)) const
{
    auto primitive = std::make_shared<PreferencePrimitive>();
    primitive->key = key;
    primitive->value = std::move(value);
    primitive->equal = equal;
    return wrap(*this, primitive);
}

View View::withPreferenceReader(PreferenceReading reading) const
{
    auto primitive = std::make_shared<PreferenceReaderPrimitive>();
    primitive->reading = std::move(reading);
    return wrap(*this, primitive);
}

} // namespace tarvik::views
