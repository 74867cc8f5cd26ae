/*
 * Draws the form for a new project and turns it into a `TarvikProject`. The name, summary, kind
 * and name focus are view state inside the sheet, while the icon bytes and the note about them
 * come from the owner, who is asked through callbacks to change them. The create button and
 * submitting the name field share one closure, which checks the name, builds the record and passes
 * it to `onCreate`. Nothing here closes the sheet after that. `tarvikNewProjectSheet` wraps the
 * form in a presentation and supplies a dismiss callback that clears the presenting flag.
 */
#include "TarvikUI/Creation/NewProjectSheet.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Creation/ProjectMark.hpp"
#include "TarvikUI/DesignSystem/Chip.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/Wrap.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Text.hpp"

namespace {

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;
namespace projectKind = tarvik::projectKind;

// Takes a localization key, not finished text, so that both section headings are looked up and
// styled the same way.
View projectSectionLabel(const ViewContext& context, const std::string& key)
{
    return Text(TarvikL10n::s(key))
        .font(Typography::sectionLabel())
        .foregroundColor(tarvik::themed(context, Colors::textSecondary()));
}

// The project kinds as chips, the chosen one's detail under them.
View projectKindTier(const ViewContext& context, const Binding<TarvikProjectKind>& kind)
{
    // Each chip compares its own kind with the bound one, so a single write to `kind` deselects
    // the old chip and selects the new. The identity is the kind's raw value, which does not
    // depend on the localized title.
    std::vector<View> chips;
    for (const TarvikProjectKind choice : projectKind::allCases())
        chips.push_back(View(TarvikChip{.title = projectKind::localizedName(choice),
                                        .icon = SystemImage(std::string(projectKind::symbol(choice))),
                                        .isSelected = choice == kind.get(),
                                        .isDisabled = false,
                                        .feedback = TarvikFeedback::selection,
                                        .action = [kind, choice] { kind.set(choice); }})
                            .id(std::string(projectKind::rawValue(choice))));
    // The detail's identity contains the chosen kind, so another choice counts as a new text and
    // fades in through the opacity transition. With a fixed identity the words would change in
    // place and the transition would not run. The animation is keyed to the same value, so typing
    // in other fields does not trigger it.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {projectSectionLabel(context, "newproject.section.kind"), TarvikWrap(8, 8)(chips),
                   Text(projectKind::localizedDetail(kind.get()))
                       .font(Typography::sectionLabel())
                       .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                       .fixedSize(false, true)
                       .id("detail." + std::string(projectKind::rawValue(kind.get())))
                       .transition(Transition::opacityTransition())})
        .animation(TarvikMotion::snap, kind.get())
        .accessibilityLabel(TarvikL10n::s("newproject.section.kind"));
}

// What the project is about, in a few lines.
View projectSummaryField(const ViewContext& context, const Binding<std::string>& summary)
{
    // One shape gives both the fill and the outline, which keeps their corners aligned if the
    // radius is changed.
    const Shape field = RoundedRectangle(14);
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {projectSectionLabel(context, "newproject.section.summary"),
                   TextField(TarvikL10n::s("newproject.summary.placeholder"), summary, Axis::vertical)
                       .font(Typography::body())
                       .lineLimit(2, 4)
                       .padding(EdgeInsets{.top = 8, .leading = 12, .bottom = 8, .trailing = 12})
                       .frame({.maxWidth = infinity, .minHeight = 72, .alignment = Alignment::topLeading})
                       .background(field.fill(tarvik::themed(context, Colors::fillOnSheet())))
                       .overlay(field.stroke(tarvik::themed(context, Colors::border()), 1))
                       .id("newproject.summary")});
}

} // namespace

// "Garden" and " Garden " pass, while an empty name or one of just spaces and tabs does not. Both
// the button's state and the create closure rely on this test, so they cannot disagree about a
// name.
bool TarvikNewProjectSheet::canCreate(const std::string& name)
{
    return !tarvik::text::trimmingSpacesAndTabs(name).empty();
}

View TarvikNewProjectSheet::body(ViewContext& context) const
{
    // These values are kept by the view context under their string keys, so they survive each new
    // call of `body`. Renaming a key or using one twice would lose or mix up what the person has
    // entered.
    const auto name = context.state<std::string>("name", "");
    const auto summary = context.state<std::string>("summary", "");
    const auto kind = context.state<TarvikProjectKind>("kind", TarvikProjectKind::app);
    const auto nameFocused = context.state<bool>("nameFocused", false);
    const bool creatable = canCreate(name.get());
    // The icon and callback are copied into locals so that the closure below does not capture
    // `this`; the sheet is a value that may be gone when the button is pressed.
    const auto icon = iconImageData;
    const auto created = onCreate;
    // The closure holds bindings, not their present text, so it reads the name, summary and kind
    // as they stand when it runs.
    const auto create = [name, summary, kind, icon, created] {
        // The button is disabled for a blank name, but submitting the name field reaches this
        // closure without passing the button, so the check is needed here too.
        if (!canCreate(name.get()))
            return;
        // The name is stored trimmed, so " Garden " becomes "Garden". The summary also loses
        // surrounding line breaks, as its field runs over several lines. Each run draws a new
        // random id, so creating twice from an unchanged form yields two separate records.
        created(TarvikProject(tarvik::Uuid::random(), std::string(tarvik::text::trimmingSpacesAndTabs(name.get())),
                              kind.get(), tarvik::text::trimmingWhitespaceAndNewlines(summary.get()), icon, {},
                              TarvikL10n::s("project.updated.now"), false));
    };

    // This one flag picks the badge's symbol, the button's action and its accessibility label, so
    // what is shown and what a tap does stay in step: a cross clears the icon, a photo opens the
    // choice of one.
    const bool hasIcon = iconImageData.has_value();
    const auto pick = onPickIcon;
    const auto clear = onClearIcon;
    // The offset pushes the badge 6 points beyond the mark's bottom trailing corner, where the
    // overlay's alignment has placed it.
    const View badge = SystemImage(hasIcon ? "xmark" : "photo")
                           .font(Font::system(10, Font::Weight::bold))
                           .foregroundColor(tarvik::themed(context, Colors::textInverse()))
                           .frame({.width = 22, .height = 22})
                           .background(Circle().fill(tarvik::themed(context, Colors::inverse())))
                           .offset(6, 6);
    // The badge hangs over the button's corner and is drawn outside its pressed look, which would
    // cut it to the mark's square; taps on it reach the button beneath.
    const View iconButton =
        Button([hasIcon, pick, clear] { hasIcon ? clear() : pick(); },
               View(TarvikProjectMark(kind.get(), iconImageData, 64)))
            .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press})
            .accessibilityLabel(TarvikL10n::s(hasIcon ? "newproject.icon.default" : "newproject.icon.library"))
            .id("newproject.icon")
            .overlay(badge.allowsHitTesting(false).accessibilityHidden(), Alignment::bottomTrailing);
    // The mark beside the field is drawn from the current kind and icon, so it follows the chips
    // further down. Pressing return in the name field runs the same closure as the create button.
    const View nameRow = HStack({.alignment = VerticalAlignment::center, .spacing = 16},
                                {iconButton, TextField(TarvikL10n::s("newproject.name.placeholder"), name)
                                                 .font(Typography::title())
                                                 .tracking(-0.4)
                                                 .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                                                 .focused(nameFocused)
                                                 .onSubmit(create)
                                                 .id("newproject.name")});

    // The note becomes a line only when the owner has supplied one, so without it the stack adds
    // no empty row or extra spacing.
    std::vector<View> nameLines{nameRow};
    if (iconNote)
        nameLines.push_back(Text(*iconNote)
                                .font(Typography::caption())
                                .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                .fixedSize(false, true)
                                .id("newproject.iconNote"));
    const View nameBlock = VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, nameLines);

    // The faded look and the disabled state both come from `creatable`, which is worked out anew
    // each time `body` runs. Changing one without the other would show a button that looks ready
    // but does nothing, or the reverse.
    const View createButton = Button(create, Text(TarvikL10n::s("newproject.create"))
                                                 .font(Typography::rowTitle())
                                                 .foregroundColor(tarvik::themed(context, Colors::textInverse()))
                                                 .frame({.height = 52, .maxWidth = infinity})
                                                 .background(Capsule().fill(tarvik::themed(context, Colors::inverse())))
                                                 .opacity(creatable ? 1 : 0.4))
                                  .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::commit})
                                  .id("newproject.create")
                                  .disabled(!creatable);

    // The close button and the Escape key share this copy, so both ways out do the same thing and
    // neither reads the form.
    const auto dismiss = onDismiss;
    return View(TarvikSheet{.title = TarvikL10n::s("newproject.title"),
                            .leading = TarvikSheetLeading::close,
                            .onLeading = dismiss,
                            .content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 24},
                                              {Text(TarvikL10n::s("newproject.intro"))
                                                   .font(Typography::sectionLabel())
                                                   .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                                   .fixedSize(false, true),
                                               nameBlock, projectKindTier(context, kind),
                                               projectSummaryField(context, summary), createButton})
                                           .padding(EdgeInsets{.top = 8, .leading = 20, .bottom = 32, .trailing = 20})})
        .onAppear([nameFocused] { nameFocused.set(true); })
        .onKeyPress(Key::escape, [dismiss] {
            dismiss();
            // Reporting the key as handled marks Escape as used up by the sheet.
            return KeyPressResult::handled;
        });
}

// The icon, the note and the callbacks stay with the caller and are passed through; the dismiss
// callback is the one piece made here.
View tarvikNewProjectSheet(View presenter, Binding<bool> isPresented,
                           std::optional<std::vector<std::uint8_t>> iconImageData, std::function<void()> onPickIcon,
                           std::function<void()> onClearIcon, std::function<void(const TarvikProject&)> onCreate,
                           std::optional<std::string> iconNote)
{
    // Everything is captured by value because the builder can run after this function has returned
    // and its parameters are gone.
    return presenter.sheet(isPresented, [isPresented, iconImageData, onPickIcon, onClearIcon, onCreate, iconNote] {
        // The fields are filled by position, so this order has to follow the struct's declaration.
        // `onPickIcon`, `onClearIcon` and the dismiss callback have the same type, so swapping
        // them would still compile and would quietly connect the wrong actions.
        return View(TarvikNewProjectSheet{iconImageData, onPickIcon, onClearIcon, onCreate,
                                          [isPresented] { isPresented.set(false); }, iconNote})
            .presentationDetents({PresentationDetent::large()})
            .presentationCornerRadius(28)
            .presentationDragIndicator(Visibility::hidden);
    });
}
