/*
 * Builds the profile sheet's view tree from the model: picture, name, handle with its standing,
 * bio and save button. Text fields bind to the model's fields, and a change of the handle is
 * passed to `handleChanged`, whose outcome comes back through `availability` as a mark in the row
 * and a line beneath it. Saving goes through the model, and the owner hears of it only if it
 * succeeds. Picking a photo and closing are left to the owner's callbacks.
 */
#include "TarvikUI/Creation/ProfileSheet.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Account/Avatar.hpp"
#include "TarvikUI/Creation/HandleProblemText.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Text.hpp"

namespace {

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;
using Availability = TarvikProfileModel::Availability;
using State = Availability::State;

View profileLabel(const ViewContext& context, const std::string& key)
{
    return Text(TarvikL10n::s(key))
        .font(Typography::sectionLabel())
        .foregroundColor(tarvik::themed(context, Colors::textSecondary()));
}

// The frame comes before the background so that the fill spans the full width, even around short
// text.
View profileFieldBox(const ViewContext& context, View content, double padding = 12)
{
    return content.padding(padding)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(RoundedRectangle(18).fill(tarvik::themed(context, Colors::fillOnSheet())));
}

// `below` is taken by value, so the label can be put in front without touching the caller's list.
View profileBlock(const ViewContext& context, const std::string& key, std::vector<View> below)
{
    below.insert(below.begin(), profileLabel(context, key));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, below);
}

// The mark at the end of the handle row, or nothing.
std::optional<View> availabilityMark(const ViewContext& context, const Availability& availability)
{
    // The starting handle gets no mark, as nothing has been asked about it.
    if (availability.is(State::unchanged))
        return std::nullopt;
    if (availability.is(State::checking))
        return ProgressView().scaleEffect(0.6).id("profile.mark.checking");
    // What remains here is free, taken or invalid. The last two share the cross and the id; the
    // line under the field tells them apart.
    const bool free = availability.is(State::free);
    return SystemImage(free ? "checkmark" : "xmark")
        .font(Font::system(13, Font::Weight::semibold))
        .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
        .id(free ? "profile.mark.free" : "profile.mark.refused");
}

std::string availabilityLine(const Availability& availability)
{
    // Only an invalid handle carries a problem, so this has to come first; the tests below compare
    // plain states.
    if (const auto problem = availability.problem())
        return tarvikHandleProblemText(*problem);
    if (availability.is(State::checking))
        return TarvikL10n::s("profile.username.checking");
    if (availability.is(State::free))
        return TarvikL10n::s("profile.username.free");
    // A handle the directory reports as taken is a state without a problem of its own, so it
    // borrows the rule text for `taken` and reads the same as on the team sheet.
    if (availability.is(State::taken))
        return tarvikHandleProblemText(TarvikHandle::Problem::taken);
    // Reached only for `unchanged`: the line shows the rules until there is something to report.
    return TarvikL10n::s("profile.username.rules");
}

} // namespace

View TarvikProfileSheet::body(ViewContext& context) const
{
    TarvikProfileModel& state = *model;
    const std::shared_ptr<TarvikProfileModel> shared = model;

    // The callback is copied into the button, so the action does not depend on this sheet value
    // staying alive.
    const auto pick = onPickPhoto;
    const View picture = VStack(
        {.alignment = HorizontalAlignment::center, .spacing = 12},
        {View(TarvikAvatar{state.name.get(), state.pictureURL.get(), 88}),
         Button(pick, tarvikGlass(Text(tarvik::text::uppercased(TarvikL10n::s("profile.photo")))
                                      .font(Typography::caption())
                                      .tracking(1.2)
                                      .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                                      .padding(EdgeInsets{.leading = 16, .trailing = 16})
                                      .frame({.height = 38})
                                      .contentShape(Capsule()),
                                  TarvikGlassStyle::regularInteractive, Capsule()))
             .buttonStyle(PlainButtonStyle{})
             .id("profile.photo")});
    // The note is shown only when the owner sets one. Both branches take the full width, so the
    // picture keeps its horizontal place when a note appears.
    const View pictureBlock = photoNote ? VStack({.alignment = HorizontalAlignment::center, .spacing = 8},
                                                 {picture,
                                                  Text(*photoNote)
                                                      .font(Typography::caption())
                                                      .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                                      .fixedSize(false, true)
                                                      .id("profile.photoNote")})
                                              .frame({.maxWidth = infinity})
                                        : picture.frame({.maxWidth = infinity});

    const View nameBlock = profileBlock(
        context, "profile.name",
        {profileFieldBox(context, TextField("", Binding<std::string>(state.name))
                                      .font(Typography::body())
                                      .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                                      .id("profile.name"))});

    const Availability& availability = state.availability.get();
    // The "@" is a separate text and not part of the bound handle. The spacer comes last here so
    // that a mark added after it lands at the end of the row.
    std::vector<View> handleRow{
        Text("@").font(Typography::body()).foregroundColor(tarvik::themed(context, Colors::textTertiary())),
        TextField("", Binding<std::string>(state.handle))
            .font(Typography::body())
            .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
            .id("profile.handle"),
        Spacer(0)};
    if (auto mark = availabilityMark(context, availability))
        handleRow.push_back(*mark);
    // The line is there in every state, so only its words change while a handle is checked.
    const View handleBlock = profileBlock(
        context, "profile.username",
        {profileFieldBox(context, HStack({.alignment = VerticalAlignment::center, .spacing = 2}, handleRow)),
         Text(availabilityLine(availability))
             .font(Typography::caption())
             .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
             .id("profile.line")});

    // The field grows downwards from a minimum height of 96, with its text starting at the top
    // left. Its box uses a padding of 8 in place of the usual 12.
    const View bioBlock = profileBlock(
        context, "profile.bio",
        {profileFieldBox(context,
                         TextField("", Binding<std::string>(state.bio), Axis::vertical)
                             .font(Typography::body())
                             .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                             .frame({.maxWidth = infinity, .minHeight = 96, .alignment = Alignment::topLeading})
                             .id("profile.bio"),
                         8)});

    // Reads the name and the availability, so the button goes inactive as soon as a changed handle
    // is being checked and comes back once it is found free.
    const bool savable = state.canSave();
    const auto saved = onSaved;
    const View saveButton =
        Button(
            [shared, saved] {
                // On false the sheet stays as it is; a handle refused as taken or invalid shows
                // through `availability`. The inner callback holds its own copy of `saved`,
                // because the answer to a claim arrives after this action has returned.
                shared->save([saved](bool ok) {
                    if (ok)
                        saved();
                });
            },
            Text(TarvikL10n::s("profile.save"))
                .font(Typography::rowTitle())
                .foregroundColor(tarvik::themed(context, savable ? Colors::textInverse() : Colors::textTertiary()))
                .frame({.height = 52, .maxWidth = infinity})
                .background(
                    Capsule().fill(tarvik::themed(context, savable ? Colors::inverse() : Colors::fillOnSheet())))
                .contentShape(Capsule()))
            .buttonStyle(PlainButtonStyle{})
            .id("profile.save")
            .disabled(!savable || state.saving.get());

    // Every change of the handle, typed or set by the owner, starts its check; showing does not.
    return View(TarvikSheet{.title = TarvikL10n::s("profile.title"),
                            .leading = TarvikSheetLeading::close,
                            .onLeading = onClose,
                            .content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 24},
                                              {pictureBlock, nameBlock, handleBlock, bioBlock, saveButton})
                                           .padding(EdgeInsets{.leading = 16, .bottom = 32, .trailing = 16})})
        .onChange(state.handle.get(), [shared](const std::string&, const std::string&) { shared->handleChanged(); });
}
