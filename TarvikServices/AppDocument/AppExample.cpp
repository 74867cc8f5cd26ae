/*
 * Builds complete app documents as C++ values: a grooming salon with four screens and two habit
 * trackers. Small helpers wrap elements, actions, sources and record rows, the screen functions
 * nest them into trees, and the document functions add collections and starting state. The parts
 * are tied together by plain strings: navigate actions name screen ids, lists and appends name
 * collections, and inputs share state keys with initialState. Those strings have to agree letter
 * for letter, so a rename must be carried through every place that uses the name.
 */
#include "TarvikServices/AppDocument/AppExample.hpp"

// The pieces the examples are assembled from.
namespace appExampleParts {

using E = TarvikElement;
using S = TarvikSource;
using A = TarvikAction;
using Style = TarvikElement::Style;
using ButtonStyle = TarvikElement::ButtonStyle;

// Shared so that a groomer is spelled the same in the booking picker, the seed appointments and
// the starting chosenGroomer. The visiting groomer appears only in a seed appointment and is not
// offered in the picker.
constexpr const char* masterGroomer = "Rosa Delgado";
constexpr const char* seniorGroomer = "Theo Marsh";
constexpr const char* spaGroomer = "Ingrid Falk";
constexpr const char* visitingGroomer = "Sam Okafor";

// The children are taken by value and moved into the element. A braced list at the call still
// copies each child into the vector, since the elements of an initializer list are const.
TarvikElement column(double spacing, std::vector<TarvikElement> children)
{
    return E::Column{spacing, std::move(children)};
}

TarvikElement row(double spacing, std::vector<TarvikElement> children)
{
    return E::Row{spacing, std::move(children)};
}

TarvikElement card(std::vector<TarvikElement> children)
{
    return E::Card{std::move(children)};
}

// The source decides where the words come from: fixed text, a state key, a field of the current
// record or a count over a collection. literal() below is the shortcut for fixed text.
TarvikElement text(S source, Style style)
{
    return E::Text{std::move(source), style};
}

TarvikElement literal(std::string words, Style style)
{
    return text(S::literal(std::move(words)), style);
}

// Takes the style before the action, the reverse of E::Button's own order, so the arguments are
// swapped on the way in.
TarvikElement button(std::string label, ButtonStyle style, A action)
{
    return E::Button{std::move(label), std::move(action), style};
}

// Sets the title alone and leaves the header's action members at their defaults. A header with its
// own action, such as "See all" on the home screen, is built from E::SectionHeader directly.
TarvikElement section(std::string title)
{
    return E::SectionHeader{.title = std::move(title)};
}

TarvikElement spacer()
{
    return E::Spacer{};
}

// The value is always wrapped as a literal, so this cannot copy one state key into another; that
// takes an A::SetState with an S::state source.
A setState(std::string key, std::string value)
{
    return A::SetState{std::move(key), S::literal(std::move(value))};
}

TarvikValue textValue(std::string value)
{
    return TarvikValue::text(std::move(value));
}

// The keys repeat the six fields declared for the "appointments" collection, and the home card
// reads five of them by name. Only done is a flag, the one countWhere tallies; the price is
// display text such as "$85", not a number.
TarvikRecordRow appointment(std::string pet, std::string service, std::string groomer, std::string when,
                            std::string price, bool done)
{
    return {{"pet", textValue(std::move(pet))},         {"service", textValue(std::move(service))},
            {"groomer", textValue(std::move(groomer))}, {"when", textValue(std::move(when))},
            {"price", textValue(std::move(price))},     {"done", TarvikValue::flag(done)}};
}

// The keys repeat the fields declared for the "pets" collection, all of them text.
TarvikRecordRow pet(std::string name, std::string breed, std::string size, std::string notes)
{
    return {{"name", textValue(std::move(name))},
            {"breed", textValue(std::move(breed))},
            {"size", textValue(std::move(size))},
            {"notes", textValue(std::move(notes))}};
}

// For display only: unlike serviceCard() it carries no button, so it changes no state.
TarvikElement featuredService(std::string symbol, std::string name, std::string price, std::string duration)
{
    return card({E::Illustration{std::move(symbol), true}, literal(std::move(name), Style::heading),
                 literal(std::move(price), Style::caption), literal(std::move(duration), Style::caption)});
}

// Puts the state changes ahead of the navigate, so the booking screen opens with the service
// chosen and the step at 2. The name doubles as the stored value and is spelled like the matching
// option in booking()'s picker.
TarvikElement serviceCard(std::string symbol, std::string name, std::string price, std::string description)
{
    // The name is passed by copy because the button's action needs it again. A braced list is
    // evaluated left to right, so moving it into the heading would leave chosenService set from a
    // moved-from string. The other strings are used once and can be moved.
    return card({
        row(10, {E::Icon{std::move(symbol)}, literal(name, Style::heading), spacer(),
                 literal(std::move(price), Style::caption)}),
        literal(std::move(description), Style::body),
        button("Book this service", ButtonStyle::soft,
               A::sequence({setState("chosenService", name), setState("step", "2"), A::navigate("booking")})),
    });
}

E::PickerOption option(std::string label, std::string detail, std::string symbol)
{
    return {std::move(label), std::move(detail), std::move(symbol)};
}

} // namespace appExampleParts

// The landing screen, first in the salon's list and therefore the one firstScreen() returns. Its
// sequence sets the step back to 1 before going to booking, so a visit started here begins at the
// first step even if an earlier one stopped further on.
TarvikScreenDoc TarvikAppExample::home()
{
    using namespace appExampleParts;
    // A row template rather than one appointment: the S::field sources name record fields, so the
    // same tree serves whichever record it is drawn for. It can be built once and moved into the
    // list below.
    TarvikElement appointmentCard = card({
        row(8, {E::Badge{S::literal("Upcoming"), E::Tone::accent}, spacer(), text(S::field("when"), Style::caption)}),
        row(12, {E::Avatar{S::field("pet"), "dog.fill", 44.0},
                 column(2, {text(S::field("service"), Style::heading), text(S::field("groomer"), Style::caption)}),
                 spacer(), text(S::field("price"), Style::heading)}),
    });
    // No largeTitle is given, and because the root column's first child is a hero, the constructor
    // sets it to false. Placing another element above the hero would turn it to true.
    return TarvikScreenDoc(
        "home", "Home",
        column(18,
               {
                   E::Hero{.eyebrow = S::literal("Good afternoon, pet parent"),
                           .title = S::literal("Time for a fresh look?"),
                           .actionLabel = "Book a visit",
                           .action = A::sequence({setState("step", "1"), A::navigate("booking")}),
                           .symbol = "pawprint.fill"},
                   section("Upcoming"),
                   E::List{"appointments", std::move(appointmentCard),
                           "No visits booked yet. Your pup is due for a pamper."},
                   E::SectionHeader{
                       .title = "Featured services", .actionLabel = "See all", .action = A::navigate("services")},
                   E::HScroll{12,
                              {featuredService("scissors", "The Full Pamper", "from $85", "120 min"),
                               featuredService("heart.fill", "Puppy's First Cut", "from $55", "90 min"),
                               featuredService("sparkles", "Spa Deluxe", "from $110", "150 min")}},
                   section("This month"),
                   row(12, {E::Metric{"Visits", S::count("appointments"), "calendar"},
                            E::Metric{"Groomed", S::countWhere("appointments", "done"), "checkmark.seal"}}),
               }),
        "house.fill");
}

// The root column starts with a text, so largeTitle becomes true here. The chips are tied to the
// "filter" key, whose starting value "Full Grooming" is one of the three labels. With its tab icon
// this screen makes the second tab beside home; without it tabScreens() would return nothing.
TarvikScreenDoc TarvikAppExample::services()
{
    using namespace appExampleParts;
    return TarvikScreenDoc(
        "services", "Services",
        column(16,
               {
                   literal("Boutique grooming for every pup", Style::heading),
                   literal("Pricing adjusts by size. Small dogs start at the listed price; medium +$15, large +$30.",
                           Style::caption),
                   E::Chips{{"Bath & Basics", "Full Grooming", "Specialty"}, "filter"},
                   serviceCard("scissors", "The Full Pamper", "from $85",
                               "Our signature full groom — bath, haircut, nails, ears, teeth, and a relaxing finish."),
                   serviceCard("heart.fill", "Puppy's First Cut", "from $55",
                               "A gentle introduction to grooming for pups under 6 months. Slow, patient, rewarding."),
               }),
        "scissors");
}

// Has no tab icon, so it is reached by navigation: from the home hero with step 1, or from a
// service card with step 2. The pickers and the notes field are tied to state keys, and confirm()
// reads the two chosen ones back under the same names.
TarvikScreenDoc TarvikAppExample::booking()
{
    using namespace appExampleParts;
    return TarvikScreenDoc("booking", "Book a visit",
                           column(18, {
                                          E::Steps{4, S::state("step")},
                                          literal("Choose a service", Style::title),
                                          literal("Pick the pampering that fits your pup.", Style::caption),
                                          E::Picker{{option("Bubble Bath", "60 min · from $45", "drop.fill"),
                                                     option("The Full Pamper", "120 min · from $85", "scissors"),
                                                     option("Puppy's First Cut", "90 min · from $55", "heart.fill"),
                                                     option("Spa Deluxe", "150 min · from $110", "sparkles")},
                                                    "chosenService"},
                                          section("Your groomer"),
                                          E::Picker{{option(masterGroomer, "Master groomer · 4.9", "person.fill"),
                                                     option(seniorGroomer, "Senior groomer · 4.8", "person.fill"),
                                                     option(spaGroomer, "Spa specialist · 5.0", "person.fill")},
                                                    "chosenGroomer"},
                                          section("Anything we should know?"),
                                          E::Notes{"e.g. Teddy bear cut, keep ears long", "requests", 3},
                                          button("Review booking", ButtonStyle::primary,
                                                 A::sequence({setState("step", "4"), A::navigate("confirm")})),
                                      }));
}

// The step indicator uses a literal 4 instead of the state key, so it shows the last step however
// the screen was reached.
TarvikScreenDoc TarvikAppExample::confirm()
{
    using namespace appExampleParts;
    // Gives two elements, a fixed label and a heading bound to the state key. The summary
    // therefore follows the current state rather than values copied while the document is built.
    const auto detail = [](std::string label, std::string key) {
        return std::vector<TarvikElement>{literal(std::move(label), Style::eyebrow),
                                          text(S::state(std::move(key)), Style::heading)};
    };
    std::vector<TarvikElement> summary;
    // The first pair is spelled out because the list's element type is deduced from it; the bare
    // braces after it then convert to that type.
    for (auto [label, key] :
         {std::pair{"Service", "chosenService"}, {"Groomer", "chosenGroomer"}, {"Pet", "chosenPet"}}) {
        // The divider goes in before every group but the first, so none trails at the end. Three
        // groups of two elements and two dividers make eight.
        if (!summary.empty())
            summary.push_back(E::Divider{});
        // The vector that detail() returns lives until the loop ends, so its elements can be moved
        // out.
        for (auto& element : detail(label, key))
            summary.push_back(std::move(element));
    }
    // The append stands first so that the record takes the chosen values before any state is
    // changed. Its keys are the same six that appointment() uses, with the time, price and done
    // given as fixed literals. Only requests is cleared; the chosen service, groomer and pet stay
    // as they are for the next booking.
    const A book = A::sequence({
        A::Append{"appointments",
                  {{"pet", S::state("chosenPet")},
                   {"service", S::state("chosenService")},
                   {"groomer", S::state("chosenGroomer")},
                   {"when", S::literal("Sat 11 Jul · 3:30 PM")},
                   {"price", S::literal("$125")},
                   {"done", S::literal("false")}}},
        A::ClearState{{"requests"}},
        setState("step", "1"),
        A::navigate("home"),
    });
    return TarvikScreenDoc("confirm", "Review & confirm",
                           column(16, {
                                          E::Steps{4, S::literal("4")},
                                          literal("Everything look good?", Style::title),
                                          card(std::move(summary)),
                                          button("Confirm booking", ButtonStyle::primary, book),
                                          button("Back", ButtonStyle::plain, A::back()),
                                      }));
}

// Puts the four screens together with their data. The ids the screens navigate to, "home",
// "services", "booking" and "confirm", are all present in the list, and a screen taken out would
// leave such an action without a target.
TarvikAppDocument TarvikAppExample::groomingSalon()
{
    using namespace appExampleParts;
    // Designated initialisers must follow the order of the struct's declaration, so a new member
    // goes in at its declared place. Members not named, such as pedigree and sources, stay absent.
    // The theme overrides the "orange" accent in effectiveTheme(). The starting state covers all
    // six keys the screens use, and its chosen service, groomer and pet match a picker label or a
    // seed record.
    return TarvikAppDocument{
        .name = "Pampered Paws",
        .accent = "orange",
        .screens = {home(), services(), booking(), confirm()},
        .collections =
            {
                TarvikCollectionDoc{
                    .name = "appointments",
                    .fields = {{"pet", "text"},
                               {"service", "text"},
                               {"groomer", "text"},
                               {"when", "text"},
                               {"price", "text"},
                               {"done", "flag"}},
                    .records =
                        std::vector<TarvikRecordRow>{
                            appointment("Biscuit", "The Full Pamper", masterGroomer, "Tomorrow, 10:30", "$85", false),
                            appointment("Marlow", "Bath & Brush", visitingGroomer, "Thu, 14:00", "$45", false),
                            appointment("Juniper", "Puppy's First Cut", masterGroomer, "Last Friday", "$55", true)},
                    .shared = false,
                },
                TarvikCollectionDoc{
                    .name = "pets",
                    .fields = {{"name", "text"}, {"breed", "text"}, {"size", "text"}, {"notes", "text"}},
                    .records =
                        std::vector<TarvikRecordRow>{
                            pet("Biscuit", "Cocker Spaniel", "Medium", "Hates the dryer. Treats help."),
                            pet("Marlow", "Border Collie", "Large", "Sheds heavily in spring."),
                            pet("Juniper", "Miniature Poodle", "Small", "First groom was in March.")},
                    .shared = false,
                },
            },
        .initialState = {{"step", TarvikValue::number(1)},
                         {"chosenService", textValue("The Full Pamper")},
                         {"chosenGroomer", textValue(masterGroomer)},
                         {"chosenPet", textValue("Biscuit")},
                         {"requests", textValue("")},
                         {"filter", textValue("Full Grooming")}},
        .theme = TarvikTheme{.accent = "E8734A", .corner = 20},
        .tagline = "Boutique grooming, booked in four taps.",
        .icon = "pawprint.fill",
    };
}

// Two screens and one collection without seed records, so the list starts out empty and has its
// own words for that case. Neither screen has a tab icon, so tabScreens() returns nothing, and
// with no theme the look comes from the "green" accent.
TarvikAppDocument TarvikAppExample::habitTracker()
{
    using namespace appExampleParts;
    // The toggle and the delete both act on the current record of "habits", so this card only
    // makes sense as that list's row template.
    TarvikElement habitCard = card({
        E::Toggle{"", "done", "habits"},
        row(8, {text(S::field("note"), Style::caption), spacer(),
                button("Delete", ButtonStyle::destructive, A::DeleteCurrent{"habits"})}),
    });
    // Navigation goes by the id "home", not by the title or the variable's name. The root's first
    // child is a card that starts with a text, so the search for a hero goes down two levels,
    // finds none, and largeTitle becomes true.
    TarvikScreenDoc today("home", "Today",
                          column(16, {
                                         card({text(S::countWhere("habits", "done"), Style::number),
                                               literal("done today", Style::caption)}),
                                         literal("Your habits", Style::heading),
                                         E::List{"habits", std::move(habitCard), "Nothing yet. Add the first one."},
                                         button("Add a habit", ButtonStyle::primary, A::navigate("add")),
                                     }));
    // The sequence appends the record, clears the drafts and then goes back. With the clear ahead
    // of the append, the new habit would be built from emptied drafts. The field inputs, the
    // append's sources and the clear all use the same two keys, which initialState starts as empty
    // text.
    TarvikScreenDoc add("add", "New habit",
                        column(16, {
                                       E::Field{"What do you want to do?", "draftTitle"},
                                       E::Field{"A note, if you like", "draftNote"},
                                       button("Add", ButtonStyle::primary,
                                              A::sequence({A::Append{"habits",
                                                                     {{"title", S::state("draftTitle")},
                                                                      {"note", S::state("draftNote")},
                                                                      {"done", S::literal("false")}}},
                                                           A::ClearState{{"draftTitle", "draftNote"}}, A::back()})),
                                   }));
    return TarvikAppDocument{
        .name = "Habits",
        .accent = "green",
        .screens = {std::move(today), std::move(add)},
        .collections = {TarvikCollectionDoc{
            .name = "habits", .fields = {{"title", "text"}, {"note", "text"}, {"done", "flag"}}, .shared = false}},
        .initialState = {{"draftTitle", textValue("")}, {"draftNote", textValue("")}},
    };
}

// Uses the same app name, home id and collection name as habitTracker(), but is a separate
// document with one screen, a "blue" accent and a plain text as its list row. Its "habits"
// collection declares title and done without a note.
TarvikAppDocument TarvikAppExample::habitTrackerWithTheUsualBugs()
{
    using namespace appExampleParts;
    TarvikScreenDoc today("home", "Today",
                          column(16, {
                                         text(S::state("streak"), Style::number),
                                         E::List{"habits", text(S::field("title"), Style::body), "Nothing yet."},
                                         button("Add a habit", ButtonStyle::primary, A::none()),
                                         button("Settings", ButtonStyle::plain, A::navigate("settings")),
                                     }));
    return TarvikAppDocument{
        .name = "Habits",
        .accent = "blue",
        .screens = {std::move(today)},
        .collections = {TarvikCollectionDoc{
            .name = "habits", .fields = {{"title", "text"}, {"done", "flag"}}, .shared = false}},
        .initialState = {},
    };
}
