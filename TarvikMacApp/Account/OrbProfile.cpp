/*
 * Draws the profile sheet and stores what is edited in it. Typed text is kept first as drafts in
 * the view's state, and a field shows its draft if there is one and the library's setting
 * otherwise. A commit moves both drafts into the library and empties them, so a further commit
 * with nothing new typed does nothing. The picture skips the drafts and is stored as soon as it is
 * chosen or removed. Each change is made on a copy of the library, which then replaces the
 * model's.
 */
#include "TarvikMacApp/Account/OrbProfile.hpp"

#include "TarvikKit/Team/Handle.hpp"
#include "TarvikMacApp/Account/OrbAvatarWell.hpp"
#include "TarvikMacApp/Account/OrbSheetHeader.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <optional>
#include <string>

using namespace tarvik::views;

namespace {

using ProfileSettingsField = std::string TarvikMacSettings::*;

// Assigns the altered copy back once, so the model's library is replaced a single time however
// many settings `change` touches. `change` runs before this returns, which is why callers may
// capture their locals by reference.
void profileChangeSettings(TarvikMacModel* model, const std::function<void(TarvikMacSettings&)>& change)
{
    TarvikMacLibrary library = model->library.peek();
    change(library.settings);
    model->library = std::move(library);
}

// Text typed into the name and handle fields that is not stored yet. Typing restarts a pause on
// the main queue's timer; when it runs out, or on Return, both drafts go into the library in one
// change.
struct ProfileDrafts {
    TarvikMacModel* model;
    // An empty optional means nothing typed since the last commit. An empty string means the
    // person cleared the field, and it is stored like any other text.
    Binding<std::optional<std::string>> name;
    Binding<std::optional<std::string>> handle;
    // Shared by both fields, so typing a handle also puts off the storing of a name typed just
    // before.
    Binding<int> keystrokes;

    void commit() const
    {
        // Copied before the drafts are emptied below; reading the drafts inside the change would
        // find nothing.
        const std::optional<std::string> typedName = name.get();
        const std::optional<std::string> typedHandle = handle.get();
        if (!typedName && !typedHandle)
            return;
        name.set(std::nullopt);
        handle.set(std::nullopt);
        profileChangeSettings(model, [&](TarvikMacSettings& settings) {
            if (typedName)
                settings.displayName = *typedName;
            if (typedHandle)
                settings.handle = *typedHandle;
        });
    }

    // Reading falls back from the draft to the setting that `field` points at; writing touches
    // only the draft and starts the pause. With the counter at 4, typing a letter makes it 5 and
    // schedules a check for 5. Another letter within half a second makes it 6, so the first check
    // finds 6 and does nothing, and the second commits both letters.
    Binding<std::string> text(const Binding<std::optional<std::string>>& draft, ProfileSettingsField field,
                              std::function<void(double, std::function<void()>)> schedule) const
    {
        // The closures keep their own copy, because they are called after the ProfileDrafts made
        // in `body` is gone.
        const ProfileDrafts drafts = *this;
        return Binding<std::string>(
            [drafts, draft, field] { return draft.get().value_or(drafts.model->library.get().settings.*field); },
            [drafts, draft, schedule](std::string typed) {
                draft.set(std::move(typed));
                const int keystroke = drafts.keystrokes.get() + 1;
                drafts.keystrokes.set(keystroke);
                schedule(TarvikOrbProfileSheet::typingPause, [drafts, keystroke] {
                    if (drafts.keystrokes.get() == keystroke)
                        drafts.commit();
                });
            });
    }
};

// Why a handle cannot be used, said to the person. An empty handle is allowed here: the profile
// simply has none.
std::optional<std::string> profileHandleProblem(std::string_view handle)
{
    using Problem = TarvikHandle::Problem;
    const std::optional<Problem> problem = TarvikHandle::check(handle);
    // tooShort is let through here, which leaves `taken` as the one listed case that reaches the
    // sentence after the switch.
    if (!problem || *problem == Problem::tooShort)
        return std::nullopt;
    switch (*problem) {
    // The 20 is spelled out in the text and has to stay equal to the limit TarvikHandle checks.
    case Problem::tooLong: return "A handle has at most 20 characters.";
    case Problem::badCharacters: return "Use only lower-case letters, numbers and _.";
    case Problem::startsWithNumber: return "A handle cannot start with a number.";
    case Problem::startsWithSymbol: return "A handle starts with a letter.";
    case Problem::reserved: return "That handle is reserved.";
    case Problem::tooShort:
    case Problem::taken: break;
    }
    return "That handle is taken.";
}

View profileField(const std::string& label, Binding<std::string> text, const std::string& placeholder,
                  std::function<void()> submit, const std::optional<std::string>& problem = std::nullopt)
{
    // One shape for both fill and outline keeps their corners equal. The outline lies over the
    // text field and lets clicks through to it.
    const Shape box = RoundedRectangle(9);
    std::vector<View> rows{Text(label).font(Dad::Font::section).tracking(0.8).foregroundColor(Dad::inkTertiary),
                           TextField(placeholder, std::move(text))
                               .font(Dad::Font::body)
                               // The sheet keeps its own light palette in the dark theme too.
                               .foregroundColor(Dad::ink)
                               .onSubmit(std::move(submit))
                               .padding(Edge::horizontal, 11)
                               .frame({.height = 32})
                               .background(box.fill(Dad::panelWarm))
                               .overlay(box.stroke(Dad::hairline, 1).allowsHitTesting(false))};
    if (problem)
        rows.push_back(Text(*problem).font(Dad::Font::caption).foregroundColor(Dad::badge));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 5}, std::move(rows));
}

View profileEmail(const TarvikOrbAuth::Stage& stage)
{
    // The stage's text depends on its kind: after a failed sign-in it is the error message, so it
    // is shown as an address only when signed in.
    const bool signedIn = stage.kind == TarvikOrbAuth::Stage::Kind::signedIn;
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 5},
                  {Text("Email").font(Dad::Font::section).tracking(0.8).foregroundColor(Dad::inkTertiary),
                   HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                          {Text(signedIn ? stage.text : "Not signed in")
                               .font(Dad::Font::body)
                               .foregroundColor(signedIn ? Dad::ink : Dad::inkTertiary),
                           Spacer(0), SystemImage("lock").font(Font::system(10)).foregroundColor(Dad::inkTertiary)})
                       .padding(Edge::horizontal, 11)
                       .frame({.height = 32})
                       .background(RoundedRectangle(9).fill(Dad::fill)),
                   Text("From the account you signed in with. Sign in again to change it.")
                       .font(Dad::Font::caption)
                       .foregroundColor(Dad::inkTertiary)});
}

} // namespace

View TarvikOrbProfileSheet::body(ViewContext& context) const
{
    const ProfileDrafts drafts{model, context.state<std::optional<std::string>>("name"),
                               context.state<std::optional<std::string>>("handle"),
                               context.state<int>("keystrokes", 0)};
    // Serves Return in either field and the sheet's disappearance, which catches text typed less
    // than half a second before closing. A check still scheduled at that point finds no drafts
    // left.
    const auto commit = [drafts] { drafts.commit(); };
    const TarvikMacSettings& settings = model->library.get().settings;
    // Taken from the draft first, so the name given to the picture well changes with the typing,
    // before anything is stored.
    const std::string typedName = drafts.name.get().value_or(settings.displayName);
    const std::string shownName = typedName.empty() ? "Your account" : typedName;

    // The closures below capture this copy of the pointer and not the sheet, which they may
    // outlive; the model has to live as long as they do.
    TarvikMacModel* target = model;
    const auto openPanel = context.env<OpenPanelKey>();
    const auto choose = [target, openPanel] {
        // Without an open panel in the environment the button does nothing.
        if (!openPanel)
            return;
        const auto chosen = openPanel(OpenPanelOptions{.canChooseFiles = true,
                                                       .canChooseDirectories = false,
                                                       .allowsMultipleSelection = false,
                                                       .allowedContentTypes = {"image/*"}});
        // No choice leaves the picture as it was. What gets stored is the path of the file, not
        // the image.
        if (!chosen || chosen->empty())
            return;
        profileChangeSettings(target, [&](TarvikMacSettings& changed) { changed.avatarPath = chosen->front(); });
    };

    std::vector<View> pictureActions{
        Button(choose, Text("Choose picture…").font(Font::system(12, Font::Weight::semibold)).foregroundColor(Dad::ink))
            .buttonStyle(PlainButtonStyle{})};
    if (settings.avatarPath)
        pictureActions.push_back(Button(
                                     [target] {
                                         profileChangeSettings(
                                             target, [](TarvikMacSettings& changed) { changed.avatarPath.reset(); });
                                     },
                                     Text("Remove").font(Font::system(11.5)).foregroundColor(Dad::inkTertiary))
                                     .buttonStyle(PlainButtonStyle{}));
    pictureActions.push_back(Text("Square looks best. It is shown at 26 points.")
                                 .font(Dad::Font::caption)
                                 .foregroundColor(Dad::inkTertiary));

    const auto schedule = context.scheduler();
    // The column has no spacing of its own, so the bottom padding given here is the gap under each
    // row.
    const auto padded = [](View view, double below) {
        return view.padding(Edge::horizontal, 24).padding(Edge::bottom, below);
    };
    // The handle is judged from its draft, so the message under the field comes and goes during
    // typing.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                  {View(TarvikOrbSheetHeader{"Profile", onClose}),
                   padded(HStack({.alignment = VerticalAlignment::center, .spacing = 16},
                                 {View(TarvikOrbAvatarWell{settings.avatarPath, shownName, 64}),
                                  VStack({.alignment = HorizontalAlignment::leading, .spacing = 7},
                                         std::move(pictureActions)),
                                  Spacer()}),
                          22),
                   padded(profileField("Name", drafts.text(drafts.name, &TarvikMacSettings::displayName, schedule),
                                       "What people should call you", commit),
                          16),
                   padded(profileField("Handle", drafts.text(drafts.handle, &TarvikMacSettings::handle, schedule),
                                       "Shown on anything you publish", commit,
                                       profileHandleProblem(drafts.handle.get().value_or(settings.handle))),
                          16),
                   padded(profileEmail(model->auth.stage()), 16), Spacer()})
        .frame({.width = 460, .height = 440})
        .background(Dad::canvas)
        .ignoresSafeArea()
        .onDisappear(commit);
}
