/*
 * Turns a model's free-form reply into a list of moves that the app can carry out.
 * TarvikDriveSurface::of first gathers the names found in the document, and instructionFor and
 * requestFor put them into the prompt. read then parses the reply and checks each move against the
 * same surface, sorting names into steps and refusals. The same surface should serve for asking
 * and for reading, or names that were offered may be refused.
 */
#include "TarvikUI/Drive/DrivePlan.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Overloaded.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"

#include <algorithm>
#include <set>

const std::string& TarvikDriveMove::target() const
{
    // The lambdas spell out their reference return type; without it each would return a copy and
    // the caller would get a dangling reference. The result points into the move and is valid only
    // as long as the move is alive and unchanged.
    return std::visit(tarvik::Overloaded{
                          [](const OpenScreen& m) -> const std::string& { return m.screen; },
                          [](const TapButton& m) -> const std::string& { return m.label; },
                          [](const Type& m) -> const std::string& { return m.into; },
                          [](const Point& m) -> const std::string& { return m.at; },
                      },
                      m_kind);
}

namespace {

// The same containers the running app searches for a button by its label, and no others.
void collectSurface(const TarvikElement& root, std::set<std::string>& buttons, std::set<std::string>& fields)
{
    // An explicit stack takes the place of recursion, so a deeply nested document does not deepen
    // the call stack. The pointers refer into the document's own tree, which has to stay unchanged
    // during the walk.
    std::vector<const TarvikElement*> pending{&root};
    while (!pending.empty()) {
        const TarvikElement* element = pending.back();
        pending.pop_back();
        std::visit(tarvik::Overloaded{
                       [&](const TarvikElement::Button& e) { buttons.insert(e.label); },
                       [&](const TarvikElement::Field& e) { fields.insert(e.state); },
                       [&](const TarvikElement::List& e) { pending.push_back(&e.row); },
                       [&](const auto& e) {
                           using K = std::decay_t<decltype(e)>;
                           // Kinds not named here add nothing and their contents are not entered.
                           // Children are pushed in reverse so that they are popped in document
                           // order.
                           if constexpr (std::is_same_v<K, TarvikElement::Column> ||
                                         std::is_same_v<K, TarvikElement::Row> ||
                                         std::is_same_v<K, TarvikElement::Card>)
                               for (auto child = e.children.rbegin(); child != e.children.rend(); ++child)
                                   pending.push_back(&*child);
                       },
                   },
                   element->kind());
    }
}

std::string joinedNames(const std::vector<std::string>& names)
{
    return tarvik::text::joined(names, ", ");
}

// A string member, or the empty text when it is missing or not a string.
std::string textOf(const tarvik::json::Value& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return {};
    return found->get<std::string>();
}

// Over the limit, the text is cut on a whole character and ends with an ellipsis.
std::string bounded(std::string text)
{
    constexpr auto limit = static_cast<std::int64_t>(TarvikDrivePlanner::maxTextCharacters);
    // A character takes at least one byte, so a text of at most 200 bytes passes without the
    // costlier count. A longer one may still pass: 150 characters of three bytes each make 450
    // bytes but are under the limit.
    if (text.size() <= TarvikDrivePlanner::maxTextCharacters ||
        tarvik::text::graphemeCount(text) <= TarvikDrivePlanner::maxTextCharacters)
        return text;
    // One character is given up for the ellipsis: 201 characters become the first 199 and the
    // ellipsis, 200 in all.
    return tarvik::text::prefix(text, limit - 1) + "…";
}

} // namespace

TarvikDriveSurface TarvikDriveSurface::of(const TarvikAppDocument& document)
{
    // Names from all screens are pooled, so the surface does not tell which screen a button or
    // field belongs to.
    TarvikDriveSurface surface;
    std::set<std::string> buttons;
    std::set<std::string> fields;
    for (const TarvikScreenDoc& screen : document.screens) {
        surface.screens.push_back(screen.id);
        collectSurface(screen.root, buttons, fields);
    }
    // Only the screens need sorting, as the sets already hand out their names in order. The order
    // of screens in the document therefore changes neither the prompt nor a comparison of
    // surfaces.
    std::sort(surface.screens.begin(), surface.screens.end());
    surface.buttons.assign(buttons.begin(), buttons.end());
    surface.fields.assign(fields.begin(), fields.end());
    return surface;
}

bool TarvikDriveSurface::allows(const TarvikDriveMove& move) const
{
    // The match is exact, including case and spaces.
    const auto holds = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    return std::visit(tarvik::Overloaded{
                          [&](const TarvikDriveMove::OpenScreen& m) { return holds(screens, m.screen); },
                          [&](const TarvikDriveMove::TapButton& m) { return holds(buttons, m.label); },
                          [&](const TarvikDriveMove::Type& m) { return holds(fields, m.into); },
                          [](const TarvikDriveMove::Point&) { return true; },
                      },
                      move.kind());
}

namespace TarvikDrivePlanner {

std::string instructionFor(const TarvikDriveSurface& surface)
{
    // The keys and verbs spelled out here are the ones read looks for, so a change to either must
    // be made in both places.
    return "You can work this app yourself. Reply with one JSON array and nothing else. Each item is {\"say\": "
           "\"...\", \"do\": \"...\", \"what\": \"...\", \"text\": \"...\"} where \"do\" is one of: open, tap, type, "
           "point.\n\n- open: \"what\" is a screen id. Screens: " +
           joinedNames(surface.screens) +
           "\n- tap: \"what\" is a button label. Buttons: " + joinedNames(surface.buttons) +
           "\n- type: \"what\" is a field key, \"text\" is what to type. Fields: " + joinedNames(surface.fields) +
           "\n- point: \"what\" is anything on screen you want to draw attention to.\n\n\"say\" is one short "
           "sentence in your own voice about why you are doing it. Use only the names listed above; anything else "
           "will be refused.";
}

std::string requestFor(const TarvikDriveSurface& surface)
{
    std::string text = "Walk me through this app.";
    // With the fields amount and name, the text gains "Its fields are amount, name."; without
    // fields the sentence is left out.
    if (!surface.fields.empty())
        text += " Its fields are " + joinedNames(surface.fields) + ".";
    return text;
}

TarvikDrivePlan read(std::string_view reply, const TarvikDriveSurface& surface)
{
    // Taking everything from the first opening bracket to the last closing one drops any prose
    // around the array, as in "Sure: [...] Enjoy!". The check that last is not before first keeps
    // the unsigned length below from wrapping.
    const std::size_t first = reply.find('[');
    const std::size_t last = reply.rfind(']');
    if (first == std::string_view::npos || last == std::string_view::npos || last < first)
        return {};
    const auto parsed = tarvik::json::parseOrNothing(reply.substr(first, last - first + 1));
    // One item that is not an object voids the whole reply, and the loop relies on this when it
    // looks up keys. An empty array passes and gives an empty plan.
    if (!parsed || !parsed->is_array() ||
        !std::all_of(parsed->begin(), parsed->end(), [](const auto& item) { return item.is_object(); }))
        return {};

    TarvikDrivePlan plan;
    for (const tarvik::json::Value& item : *parsed) {
        // Only accepted steps count towards the limit. Whatever follows the last one that fits is
        // neither played nor listed as refused.
        if (plan.steps.size() == maxSteps)
            break;
        std::string what = textOf(item, "what");
        // Without a name there is nothing to report, so the item is dropped silently.
        if (what.empty())
            continue;
        const auto verb = item.find("do");
        if (verb == item.end() || !verb->is_string()) {
            plan.refused.push_back(std::move(what));
            continue;
        }
        // The verb matches in any letter case, unlike the names.
        const std::string word = tarvik::text::lowercased(verb->get<std::string>());
        // Stays empty for an unknown verb, which the check below treats as a refusal. Each branch
        // copies what, because the refusal still needs it afterwards.
        std::optional<TarvikDriveMove> move;
        if (word == "open")
            move = TarvikDriveMove(TarvikDriveMove::OpenScreen{what});
        else if (word == "tap")
            move = TarvikDriveMove(TarvikDriveMove::TapButton{what});
        else if (word == "type")
            move = TarvikDriveMove(TarvikDriveMove::Type{bounded(textOf(item, "text")), what});
        else if (word == "point")
            move = TarvikDriveMove(TarvikDriveMove::Point{what});
        // The order matters: allows may only be handed a move that exists.
        if (!move || !surface.allows(*move)) {
            plan.refused.push_back(std::move(what));
            continue;
        }
        plan.steps.push_back({tarvik::Uuid::random(), bounded(textOf(item, "say")), std::move(*move)});
    }
    return plan;
}

} // namespace TarvikDrivePlanner
