/*
 * Builds, compares and hashes actions and turns them to and from JSON, where an action is an
 * object with a single member: its kind's name, holding that kind's payload. The position of the
 * kind in the `Kind` variant ties this together: it picks the name when writing, selects the case
 * when reading and opens the hash. Both ways of writing take their payload members from
 * `actionMembers`, while `readAction` looks the same names up again. Sequences hold further
 * actions, so comparing, hashing, writing and reading all recurse.
 */
#include "TarvikServices/AppDocument/Action.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Overloaded.hpp"
#include "TarvikPlatform/SortedJsonWriter.hpp"
#include "TarvikServices/AppDocument/DocumentHasher.hpp"

TarvikAction TarvikAction::none()
{
    return None{};
}

TarvikAction TarvikAction::navigate(std::string screen)
{
    return Navigate{std::move(screen)};
}

TarvikAction TarvikAction::back()
{
    return Back{};
}

TarvikAction TarvikAction::sequence(std::vector<TarvikAction> actions)
{
    return Sequence{std::move(actions)};
}

const TarvikAction::Kind& TarvikAction::kind() const
{
    return *m_box;
}

bool operator==(const TarvikAction& a, const TarvikAction& b)
{
    // Compares what the boxes hold: the kinds must match, then their members, down through nested
    // sequences.
    return *a.m_box == *b.m_box;
}

void TarvikAction::hashInto(TarvikDocumentHasher& hasher) const
{
    // The kind goes in first, so that navigating to "notes" and deleting the current entry of
    // "notes" feed different input although their text is the same.
    hasher.addIndex(m_box->index());
    std::visit(tarvik::Overloaded{
                   [](const None&) {},
                   [](const Back&) {},
                   [&](const Navigate& c) { hasher.addText(c.screen); },
                   [&](const Append& c) {
                       hasher.addText(c.collection);
                       hasher.addIndex(c.fields.size());
                       for (const auto& [name, source] : c.fields) {
                           hasher.addText(name);
                           source.hashInto(hasher);
                       }
                   },
                   [&](const DeleteCurrent& c) { hasher.addText(c.collection); },
                   [&](const ToggleField& c) {
                       hasher.addText(c.collection);
                       hasher.addText(c.field);
                   },
                   [&](const SetState& c) {
                       hasher.addText(c.key);
                       c.to.hashInto(hasher);
                   },
                   [&](const ClearState& c) {
                       hasher.addIndex(c.keys.size());
                       for (const auto& key : c.keys)
                           hasher.addText(key);
                   },
                   [&](const Sequence& c) {
                       // The count marks where a nested sequence ends. A sequence of [back] and
                       // back feeds 8, 2, 8, 1, 2, 2, and a sequence holding only [back, back]
                       // feeds 8, 1, 8, 2, 2, 2; without counts both would be 8, 8, 2, 2.
                       hasher.addIndex(c.actions.size());
                       for (const auto& action : c.actions)
                           action.hashInto(hasher);
                   },
               },
               *m_box);
}

std::size_t std::hash<TarvikAction>::operator()(const TarvikAction& action) const
{
    TarvikDocumentHasher hasher;
    action.hashInto(hasher);
    return hasher.finish();
}

namespace tarvik::json {

namespace {

// In the order of the variant's alternatives, and of the cases in `readAction`. A kind inserted in
// the middle of one must go to the same place in the others, or actions are written and read under
// another kind's name.
constexpr std::array<std::string_view, 9> actionKindNames{
    "none", "navigate", "back", "append", "deleteCurrent", "toggleField", "setState", "clearState", "sequence"};

// Names the members of an action kind's payload, for the tree and for the sorted writer alike.
template <class Members>
void actionMembers(const TarvikAction::Kind& kind, Members& o)
{
    // A member renamed here must be renamed in `readAction` too, and documents already saved would
    // still carry the former name.
    std::visit(Overloaded{
                   [](const TarvikAction::None&) {},
                   [](const TarvikAction::Back&) {},
                   [&](const TarvikAction::Navigate& c) { o.set("screen", c.screen); },
                   [&](const TarvikAction::Append& c) { o.set("collection", c.collection).set("fields", c.fields); },
                   [&](const TarvikAction::DeleteCurrent& c) { o.set("collection", c.collection); },
                   [&](const TarvikAction::ToggleField& c) { o.set("collection", c.collection).set("field", c.field); },
                   [&](const TarvikAction::SetState& c) { o.set("key", c.key).set("to", c.to); },
                   [&](const TarvikAction::ClearState& c) { o.set("keys", c.keys); },
                   [&](const TarvikAction::Sequence& c) { o.set("_0", c.actions); },
               },
               kind);
}

// `enclosing` counts the sequences around this action.
TarvikAction readAction(const Value& value, const Path& path, std::size_t enclosing)
{
    // Checked before anything is read, so that deeply nested input cannot exhaust the stack. The
    // outermost action has 0 around it, so an action inside exactly `tarvikNestingLimit` sequences
    // is still read and one level more is refused.
    if (enclosing > tarvikNestingLimit)
        throwCorrupted(path, "TarvikAction", "The action is nested too deeply.");
    const CaseEntry entry = readCase(value, path, actionKindNames);
    const Path payloadPath = path.child(actionKindNames[entry.index]);
    const ObjectReader payload(*entry.payload, payloadPath);
    switch (entry.index) {
    case 0: return TarvikAction::none();
    case 1: return TarvikAction::navigate(payload.required<std::string>("screen"));
    case 2: return TarvikAction::back();
    case 3: {
        // Taken in a statement of its own, ahead of the fields, so a payload with both members
        // wrong is reported for the collection.
        auto collection = payload.required<std::string>("collection");
        return TarvikAction::Append{std::move(collection),
                                    payload.required<std::map<std::string, TarvikSource>>("fields")};
    }
    case 4: return TarvikAction::DeleteCurrent{payload.required<std::string>("collection")};
    case 5: {
        auto collection = payload.required<std::string>("collection");
        return TarvikAction::ToggleField{std::move(collection), payload.required<std::string>("field")};
    }
    case 6: {
        auto key = payload.required<std::string>("key");
        return TarvikAction::SetState{std::move(key), payload.required<TarvikSource>("to")};
    }
    case 7: return TarvikAction::ClearState{payload.required<std::vector<std::string>>("keys")};
    // The list is read by hand because decoding it as a vector of actions would go through
    // `decode`, which starts counting at 0 again, and the nesting limit would not hold.
    default: {
        const Value* list = payload.find("_0");
        // The member is known to be absent here, so this is called only for the error it raises;
        // the lines below rely on it not returning.
        if (!list)
            payload.required<Value>("_0");
        const Path listPath = payloadPath.child("_0");
        if (!list->is_array())
            throwMismatch(*list, listPath, "array");
        std::vector<TarvikAction> actions;
        actions.reserve(list->size());
        // The index goes into the path, so an error names the very action in the list that caused
        // it.
        for (std::size_t index = 0; index < list->size(); ++index)
            actions.push_back(readAction((*list)[index], listPath.child(index), enclosing + 1));
        return TarvikAction::sequence(std::move(actions));
    }
    }
}

} // namespace

Value Coding<TarvikAction>::encode(const TarvikAction& action)
{
    // Navigating to "home" becomes {"navigate":{"screen":"home"}}.
    ObjectWriter payload;
    actionMembers(action.kind(), payload);
    return encodeCase(actionKindNames[action.kind().index()], payload.take());
}

void Coding<TarvikAction>::write(SortedWriter& writer, const TarvikAction& action)
{
    writer.singleMember(actionKindNames[action.kind().index()], [&](SortedWriter& inside) {
        // Writes the same form as `encode` without building the whole tree first. The members are
        // collected before `write` puts them out, so `actionMembers` need not name them in sorted
        // order.
        auto payload = inside.members();
        actionMembers(action.kind(), payload);
        payload.write();
    });
}

TarvikAction Coding<TarvikAction>::decode(const Value& value, const Path& path)
{
    return readAction(value, path, 0);
}

} // namespace tarvik::json
