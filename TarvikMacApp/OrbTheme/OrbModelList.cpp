/*
 * Draws the model catalogue as a scrolling list of buttons. body makes one entry for each model in
 * TarvikModel::sample() and uses row for its label, while isWired decides in both whether the
 * model can be picked. The list holds no selection of its own: a press only reports the name
 * through onPick, and the checkmark follows whatever chosen holds when the row is built.
 */
#include "TarvikMacApp/OrbTheme/OrbModelList.hpp"

#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

// Reads only chosen and the model, so a row can be drawn without setting onPick.
View TarvikOrbModelList::row(const TarvikModel& model) const
{
    const bool wired = TarvikModel::isWired(model.name);
    std::vector<View> parts{Text(model.name).font(Dad::Font::row).foregroundColor(Dad::ink)};
    if (!wired)
        parts.push_back(Text("soon")
                            .font(Font::system(9.5, Font::Weight::medium))
                            .foregroundColor(Dad::inkTertiary)
                            .padding(Edge::horizontal, 5)
                            .frame({.height = 15})
                            .background(Capsule().fill(Dad::fill)));
    // The spacer separates the name and pill from the checkmark.
    parts.push_back(Spacer(12));
    // The match is on the exact name; if chosen names no model in the catalogue, no row is marked.
    if (model.name == chosen)
        parts.push_back(
            SystemImage("checkmark").font(Font::system(10, Font::Weight::bold)).foregroundColor(Dad::inkSecondary));
    return HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(parts))
        .opacity(wired ? 1 : 0.45)
        .padding(Edge::horizontal, 10)
        .frame({.height = 32})
        .contentShape(Rectangle());
}

View TarvikOrbModelList::body() const
{
    // The name doubles as each entry's identity, so names in the catalogue must be distinct.
    View entries = ForEach(
        TarvikModel::sample(), [](const TarvikModel& model) { return model.name; },
        [this](const TarvikModel& model) -> View {
            const bool wired = TarvikModel::isWired(model.name);
            // The button owns copies of the callback and the name, so a press needs neither this
            // list nor the model reference. onPick is called without a check and must be set
            // before an entry is pressed.
            View entry = Button([onPick = onPick, name = model.name] { onPick(name); }, row(model))
                             .buttonStyle(PlainButtonStyle{})
                             .disabled(!wired);
            return wired ? entry : entry.help("Not connected yet — nothing would answer as it.");
        });
    return ZStack({Rectangle().fill(Dad::canvas),
                   ScrollView(VStack({.alignment = HorizontalAlignment::center, .spacing = 1}, {entries}).padding(7))})
        .frame({.width = 240, .height = 340});
}
