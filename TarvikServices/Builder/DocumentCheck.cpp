/*
 * Examines an app document for parts that would not work when the app is used, such as buttons
 * without effect, links to missing screens or state that is shown but never set. A Checker first
 * indexes screens, collections and initial state, then walks the elements, raising what can be
 * judged on the spot, noting state reads and writes and queueing the actions of controls. Working
 * through that queue completes the sets of written keys, filled collections and linked screens,
 * which the closing checks compare with what the document declares. The problems come back ordered
 * by their id.
 */
#include "TarvikServices/Builder/DocumentCheck.hpp"

#include "TarvikPlatform/Overloaded.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace {

using E = TarvikElement;
using Kind = TarvikDocumentProblem::Kind;
using Severity = TarvikDocumentProblem::Severity;

// Stands between the screen id and the item in a problem's place, and so is part of the id that
// problems are sorted by.
constexpr std::string_view separator = " · ";

// True when the action, with all nested sequences opened, contains nothing but None. An empty
// sequence is therefore dead, while one holding None and Navigate is not.
bool isDead(const TarvikAction& action)
{
    // Nested sequences are opened through a list, not by recursion.
    std::vector<TarvikAction> pending{action};
    while (!pending.empty()) {
        // Taken out by value because pop_back destroys the element and the insert below may
        // reallocate pending, either of which would leave a reference dangling.
        const TarvikAction next = std::move(pending.back());
        pending.pop_back();
        if (const auto* sequence = std::get_if<TarvikAction::Sequence>(&next.kind()))
            pending.insert(pending.end(), sequence->actions.begin(), sequence->actions.end());
        else if (!std::holds_alternative<TarvikAction::None>(next.kind()))
            return false;
    }
    return true;
}

// Gives a source a readable name for problem texts: a literal shows its text, the others the name
// they refer to, so a CountWhere on collection tasks and field done reads "tasks.done". There is
// no catch-all handler, so a new source kind will not compile until it gets a label here.
std::string label(const TarvikSource& source)
{
    return std::visit(tarvik::Overloaded{
                          [](const TarvikSource::Literal& s) { return s.text; },
                          [](const TarvikSource::Field& s) { return s.name; },
                          [](const TarvikSource::State& s) { return s.key; },
                          [](const TarvikSource::Count& s) { return s.collection; },
                          [](const TarvikSource::CountWhere& s) { return s.collection + "." + s.field; },
                      },
                      source.kind());
}

// Lists the sources an element shows itself, without those of its children or of a list's row;
// walkRows reaches these as elements of their own. Kinds not named here give an empty list.
std::vector<TarvikSource> sources(const TarvikElement& element)
{
    std::vector<TarvikSource> found;
    // Taking an optional lets required and optional members go through the same call, with absent
    // ones skipped.
    const auto add = [&](const std::optional<TarvikSource>& source) {
        if (source)
            found.push_back(*source);
    };
    std::visit(tarvik::Overloaded{
                   [&](const E::Text& e) { add(e.source); },
                   [&](const E::Avatar& e) { add(e.source); },
                   [&](const E::Badge& e) { add(e.source); },
                   [&](const E::Metric& e) { add(e.value); },
                   [&](const E::Steps& e) { add(e.current); },
                   [&](const E::Hero& e) {
                       add(e.eyebrow);
                       add(e.title);
                       add(e.subtitle);
                   },
                   [&](const E::RowCard& e) {
                       add(e.title);
                       add(e.subtitle);
                       add(e.trailing);
                   },
                   [&](const E::ProgressBar& e) {
                       add(e.value);
                       add(e.total);
                   },
                   [](const auto&) {},
               },
               element.kind());
    return found;
}

// The element and everything under it, each with whether it sits inside a list's row template.
void walkRows(const TarvikElement& element, bool inRow, const std::function<void(const TarvikElement&, bool)>& visit)
{
    visit(element, inRow);
    // Children inherit the flag unchanged. Only the step into a list's row sets it, and it then
    // stays true for everything below, however deeply nested.
    if (const auto* children = element.children())
        for (const TarvikElement& child : *children)
            walkRows(child, inRow, visit);
    else if (const auto* list = std::get_if<E::List>(&element.kind()))
        walkRows(list->row, true, visit);
}

// Serves one document and one run: the sets are not reset, and run moves the problems out at its
// end.
class Checker {
public:
    explicit Checker(const TarvikAppDocument& document) : m_document(document)
    {
        // Notes which collections some list displays, as collectionPass reports only those.
        m_document.walk([this](const TarvikScreenDoc&, const TarvikElement& element) {
            if (const auto* list = std::get_if<E::List>(&element.kind()))
                m_listed.insert(list->collection);
        });
        for (const TarvikScreenDoc& screen : document.screens)
            m_screenIDs.insert(screen.id);
        // When two collections share a name, try_emplace keeps the first, and fields are checked
        // against that one. The stored pointers lead into the document.
        for (const TarvikCollectionDoc& collection : document.collections)
            m_collections.try_emplace(collection.name, &collection);
        // A key with a starting value counts as written, so showing it needs no control or action
        // that sets it.
        for (const auto& [key, value] : document.initialState)
            m_written.insert(key);
    }

    // m_document is a reference, so a Checker built from a temporary would outlive its document;
    // this overload turns that into a compile error.
    Checker(const TarvikAppDocument&&) = delete;

    std::vector<TarvikDocumentProblem> run()
    {
        // This walk has to come first, because it fills m_actions for the action pass.
        m_document.walk(
            [this](const TarvikScreenDoc& screen, const TarvikElement& element) { visit(screen, element); });
        // The checks further down depend on this pass, which adds to m_read, m_written,
        // m_navigated and m_appended. Run earlier, they would report collections, keys and screens
        // that some action does take care of.
        actionPass();
        for (const TarvikScreenDoc& screen : m_document.screens)
            walkRows(screen.root, false, [&](const TarvikElement& element, bool inRow) {
                // Inside a row template a Field source has a record to read from; outside one it
                // has none, so only those are reported.
                if (inRow)
                    return;
                for (const TarvikSource& source : sources(element))
                    if (const auto* field = std::get_if<TarvikSource::Field>(&source.kind()))
                        raise(Kind::fieldWithoutARecord, screen.id + std::string(separator) + field->name,
                              "check.fieldoutsiderow", {field->name});
            });
        collectionPass();
        // Both are sets, so a key shown in five places is reported once.
        for (const std::string& key : m_read)
            if (!m_written.contains(key))
                raise(Kind::unwrittenState, key, "check.unwritten", {key});
        // The first screen needs no link to it, so the check starts at index 1. It asks whether
        // some control's action names the screen, not whether a path leads there from the first
        // one.
        if (m_document.screens.size() >= 2)
            for (std::size_t index = 1; index < m_document.screens.size(); ++index)
                if (const TarvikScreenDoc& screen = m_document.screens[index]; !m_navigated.contains(screen.id))
                    raise(Kind::unreachableScreen, screen.id, "check.unreachable", {screen.title});
        std::vector<std::pair<std::string, TarvikDocumentProblem>> keyed;
        keyed.reserve(m_problems.size());
        // The sort key is computed once per problem instead of in every comparison. Normalising to
        // NFC makes an accented letter sort the same whether it is stored as one code point or as
        // a letter plus a combining mark. The id is built before emplace_back moves the problem's
        // contents away.
        for (TarvikDocumentProblem& problem : m_problems)
            keyed.emplace_back(tarvik::text::nfc(problem.id()), std::move(problem));
        // Only the keys are compared, and problems with the same id keep the order in which they
        // were raised.
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<TarvikDocumentProblem> sorted;
        sorted.reserve(keyed.size());
        for (auto& [key, problem] : keyed)
            sorted.push_back(std::move(problem));
        return sorted;
    }

private:
    // Everything is broken except an unreachable screen, which is merely suspicious. Repeats are
    // kept: two buttons leading to the same missing screen give two problems with equal ids.
    void raise(Kind kind, std::string where, std::string_view key, const std::vector<TarvikL10n::Argument>& arguments)
    {
        m_problems.push_back({kind, std::move(where), TarvikL10n::s(key, arguments),
                              kind == Kind::unreachableScreen ? Severity::suspicious : Severity::broken});
    }

    // Handles a source on display: a state key is noted for the check at the end of run, whereas a
    // count over an unknown collection can be reported at once, since the collections were indexed
    // in the constructor.
    void readShown(const TarvikScreenDoc& screen, const TarvikSource& source)
    {
        if (const auto* state = std::get_if<TarvikSource::State>(&source.kind()))
            m_read.insert(state->key);
        else if (const auto* count = std::get_if<TarvikSource::Count>(&source.kind()))
            if (!m_collections.contains(count->collection))
                raise(Kind::listOfNothing, screen.id + std::string(separator) + count->collection,
                      "check.unknowncollection", {count->collection});
    }

    void control(const TarvikScreenDoc& screen, const TarvikAction& action, const std::string& controlLabel)
    {
        // The queue holds the bare action without its screen or label, which is why the
        // dead-button test happens here and not in actionPass.
        m_actions.push_back(action);
        if (isDead(action))
            raise(Kind::deadButton, screen.id + std::string(separator) + controlLabel, "check.deadbutton",
                  {controlLabel});
    }

    // An input control both shows its key and lets the user fill it, so the key can never end up
    // as unwritten, and other elements showing it are covered too.
    void bound(const std::string& key)
    {
        m_read.insert(key);
        m_written.insert(key);
    }

    void visit(const TarvikScreenDoc& screen, const TarvikElement& element)
    {
        std::visit(tarvik::Overloaded{
                       [&](const E::Text& e) { readShown(screen, e.source); },
                       [&](const E::Avatar& e) { readShown(screen, e.source); },
                       [&](const E::Badge& e) { readShown(screen, e.source); },
                       [&](const E::Metric& e) { readShown(screen, e.value); },
                       [&](const E::Steps& e) { readShown(screen, e.current); },
                       [&](const E::ProgressBar& e) {
                           // The total is optional and appears as a null pointer when absent,
                           // hence the test inside the loop.
                           for (const auto* source : {&e.value, e.total ? &*e.total : nullptr})
                               if (source)
                                   if (const auto* state = std::get_if<TarvikSource::State>(&source->kind()))
                                       m_read.insert(state->key);
                       },
                       [&](const E::List& e) {
                           if (!m_collections.contains(e.collection))
                               raise(Kind::listOfNothing, screen.id + std::string(separator) + e.collection,
                                     "check.unknowncollection", {e.collection});
                       },
                       [&](const E::Button& e) { control(screen, e.action, e.label); },
                       [&](const E::Hero& e) {
                           // A hero without an action is no control and cannot be dead. With one,
                           // it is named by its action label or, failing that, by its title.
                           if (e.action)
                               control(screen, *e.action, e.actionLabel ? *e.actionLabel : label(e.title));
                       },
                       [&](const E::SectionHeader& e) {
                           if (e.action)
                               control(screen, *e.action, e.actionLabel ? *e.actionLabel : e.title);
                       },
                       [&](const E::RowCard& e) {
                           if (const auto* state = std::get_if<TarvikSource::State>(&e.title.kind()))
                               m_read.insert(state->key);
                           // A row card's action is not optional, so a card whose action is None
                           // is reported as a dead button.
                           control(screen, e.action, label(e.title));
                       },
                       [&](const E::Field& e) { bound(e.state); },
                       [&](const E::Notes& e) { bound(e.state); },
                       [&](const E::Chips& e) { bound(e.state); },
                       [&](const E::Picker& e) { bound(e.state); },
                       [&](const E::Toggle& e) {
                           const auto collection = m_collections.find(e.collection);
                           // The end() test must come first, since the second half dereferences
                           // the iterator.
                           if (collection != m_collections.end() && !collection->second->fields.contains(e.field))
                               raise(Kind::unknownField,
                                     screen.id + std::string(separator) + e.collection + "." + e.field,
                                     "check.unknownfield", {e.field, e.collection});
                       },
                       [](const auto&) {},
                   },
                   element.kind());
    }

    void actionPass()
    {
        while (!m_actions.empty()) {
            // Moved out before the pop, because the Sequence handler appends to m_actions while
            // this action is still being visited.
            const TarvikAction action = std::move(m_actions.back());
            m_actions.pop_back();
            std::visit(tarvik::Overloaded{
                           [&](const TarvikAction::Navigate& a) {
                               // Recording a screen that does not exist does no harm: the
                               // reachability check only looks up ids of screens in the document.
                               m_navigated.insert(a.screen);
                               if (!m_screenIDs.contains(a.screen))
                                   raise(Kind::linkToNothing, a.screen, "check.linktonothing", {a.screen});
                           },
                           [&](const TarvikAction::Append& a) {
                               // The append and the state keys it reads are recorded before the
                               // lookup, so they count even when the collection is unknown. The
                               // return below leaves only this handler, not the loop.
                               m_appended.insert(a.collection);
                               for (const auto& [field, source] : a.fields)
                                   if (const auto* state = std::get_if<TarvikSource::State>(&source.kind()))
                                       m_read.insert(state->key);
                               const auto collection = m_collections.find(a.collection);
                               if (collection == m_collections.end())
                                   return;
                               for (const auto& [field, source] : a.fields)
                                   if (!collection->second->fields.contains(field))
                                       raise(Kind::unknownField, a.collection + "." + field, "check.unknownfield",
                                             {field, a.collection});
                           },
                           [&](const TarvikAction::SetState& a) { m_written.insert(a.key); },
                           [&](const TarvikAction::ClearState& a) { m_written.insert(a.keys.begin(), a.keys.end()); },
                           [&](const TarvikAction::Sequence& a) {
                               // Steps go back into the queue and are taken from its end, so a
                               // sequence of Append and Navigate handles Navigate first. The sets
                               // come out the same in either order.
                               m_actions.insert(m_actions.end(), a.actions.begin(), a.actions.end());
                           },
                           [](const auto&) {},
                       },
                       action.kind());
        }
    }

    // Relies on actionPass having filled m_appended.
    void collectionPass()
    {
        for (const TarvikCollectionDoc& collection : m_document.collections) {
            // A collection has content if some action appends to it or it starts with at least one
            // record; missing records and an empty list are treated alike.
            if (m_appended.contains(collection.name) || (collection.records && !collection.records->empty()))
                continue;
            // An empty collection that no list displays is passed over.
            if (m_listed.contains(collection.name))
                raise(Kind::collectionNobodyCanFillIn, collection.name, "check.nofill", {collection.name});
        }
    }

    const TarvikAppDocument& m_document;
    std::set<std::string> m_screenIDs;
    // Points into m_document, which must stay alive and unchanged while the Checker is in use.
    std::map<std::string, const TarvikCollectionDoc*> m_collections;
    // State keys that are shown, bound to an input or copied into an appended record.
    std::set<std::string> m_read;
    // State keys with a starting value, bound to an input, or set or cleared by an action;
    // clearing counts as writing.
    std::set<std::string> m_written;
    std::set<std::string> m_navigated;
    std::set<std::string> m_appended;
    std::set<std::string> m_listed;
    // Work list filled by control and emptied by actionPass, which also puts the steps of
    // sequences back into it.
    std::vector<TarvikAction> m_actions;
    std::vector<TarvikDocumentProblem> m_problems;
};

} // namespace

// Joins the kind's raw name and the place, so a dead button Save on screen home ends in ":home ·
// Save". Sorting by it groups problems by kind first, then by place.
std::string TarvikDocumentProblem::id() const
{
    return std::string(tarvik::rawName(kind)) + ":" + where_;
}

namespace TarvikDocumentCheck {

// Each call gets a fresh Checker, so no findings carry over from one document to the next.
std::vector<TarvikDocumentProblem> run(const TarvikAppDocument& document)
{
    return Checker(document).run();
}

// Performs the whole check and keeps the dead buttons in their sorted order. What it returns is
// the place, meaning screen id, separator and label, not the bare label.
std::vector<std::string> deadControlLabels(const TarvikAppDocument& document)
{
    std::vector<std::string> labels;
    for (const TarvikDocumentProblem& problem : run(document))
        if (problem.severity == TarvikDocumentProblem::Severity::broken &&
            problem.kind == TarvikDocumentProblem::Kind::deadButton)
            labels.push_back(problem.where_);
    return labels;
}

} // namespace TarvikDocumentCheck
