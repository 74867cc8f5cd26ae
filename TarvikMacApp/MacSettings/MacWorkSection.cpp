/*
 * Builds the settings pane that picks a model and the place new chats start on. Both choices are
 * drawn from the `current` record handed in and written through a field of the `settings` binding,
 * so a press changes the record at once and the marks follow when the pane is built again from it.
 * Chips and rows hold no state of their own; their buttons capture copies of the binding and of
 * the value they stand for.
 */
#include "TarvikMacApp/MacChrome/FlowRow.hpp"
#include "TarvikMacApp/MacChrome/MacControls.hpp"
#include "TarvikMacApp/MacChrome/MacSurfaces.hpp"
#include "TarvikMacApp/MacChrome/MacTones.hpp"
#include "TarvikMacApp/MacSettings/MacSettingsSheet.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

using namespace tarvik::views;

namespace {

// A place new chats may run on, as one row of the work section.
View workLocationRow(const TarvikMacSettings& current, Binding<TarvikMacSettings> settings,
                     const TarvikRunLocation& location)
{
    // Places are matched by id alone, so the row is marked even if another part of the stored
    // location differs from the offered one.
    const bool selected = current.defaultRun.id() == location.id();
    const Shape shape = RoundedRectangle(9);
    std::vector<View> items{SystemImage(std::string(location.symbol())).font(Font::system(12)).frame({.width = 16}),
                            Text(location.title()).font(current.font.font(13, Font::Weight::medium)), Spacer(0)};
    if (selected)
        items.push_back(SystemImage("checkmark").font(Font::system(11, Font::Weight::semibold)));
    const View label = HStack({.alignment = VerticalAlignment::center, .spacing = 9}, std::move(items))
                           .foregroundColor(macTone(TarvikMacTone::primary, current.theme))
                           .padding(EdgeInsets{.leading = 11, .trailing = 11})
                           .frame({.height = 32})
                           .frame({.maxWidth = 340, .alignment = Alignment::leading})
                           .contentShape(shape);
    // Sets the whole location, not just its id, in the record's `defaultRun` field; the other
    // fields of the record are not named here.
    return Button([settings, location] { settings.field(&TarvikMacSettings::defaultRun).set(location); },
                  macSelection(label, selected, current, shape))
        .buttonStyle(TarvikMacButtonStyle{});
}

} // namespace

View TarvikMacSettingsSheet::workSection(const TarvikMacSettings& current) const
{
    // The closures below capture this copy of the binding and not the sheet itself, so a press
    // does not depend on the sheet value still existing.
    const Binding<TarvikMacSettings> record = settings;
    std::vector<View> chips;
    for (const TarvikModel& model : TarvikModel::sample()) {
        const std::string name = model.name;
        // The name is what the record stores, what decides the mark and what identifies the chip.
        // When `modelName` equals no sample's name, no chip is marked.
        chips.push_back(chip(current, name, current.modelName == name, [record, name] {
                            record.field(&TarvikMacSettings::modelName).set(name);
                        }).id(name));
    }
    const View models = TarvikGlassGroup(
        6, FlowRow(6)(std::move(chips)).frame({.maxWidth = 460, .alignment = Alignment::leading}));

    std::vector<View> locations;
    for (const TarvikRunLocation& location : TarvikRunLocation::offered()) {
        // A server is offered only once it has a host.
        if (location.id() == "server:")
            continue;
        locations.push_back(workLocationRow(current, record, location).id(location.id()));
    }
    return Group({labelled(current, "Model", models),
                  labelled(current, "New chats run on",
                           VStack({.alignment = HorizontalAlignment::leading, .spacing = 4}, std::move(locations)))});
}

View TarvikMacSettingsSheet::chip(const TarvikMacSettings& current, std::string title, bool selected,
                                  std::function<void()> action) const
{
    const View label = macText(std::move(title), current, 12, Font::Weight::regular, TarvikMacTone::primary)
                           .padding(EdgeInsets{.leading = 11, .trailing = 11})
                           .frame({.height = 27})
                           .contentShape(Capsule());
    const View button = Button(std::move(action), macSelection(label, selected, current, Capsule()))
                            .buttonStyle(TarvikMacButtonStyle{});
    if (selected)
        return button;
    // The outline lies over the button, so it takes no hits; otherwise it could catch presses
    // meant for the chip. A selected chip returned above goes without it.
    return button.overlay(Capsule().stroke(macTone(TarvikMacTone::hairline, current.theme), 1).allowsHitTesting(false));
}
