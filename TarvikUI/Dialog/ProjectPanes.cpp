/*
 * Builds the views for a project's empty conversation, its instructions and files, and the sheet
 * that edits the instructions, and applies the edits made there. The cards are drawn from a
 * snapshot of the project, while their buttons read the project again when tapped and write a
 * changed copy back whole. Instructions travel through a separate draft: tapping the card fills
 * the draft and raises the editing flag, the editor changes only the draft, and saving moves the
 * trimmed text into the project and lowers the flag. Button actions capture copies of what they
 * need instead of pointing back at this object.
 */
#include "TarvikUI/Dialog/ProjectPanes.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Navigation.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"
#include "TarvikViews/Toolbar.hpp"

#include <algorithm>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// Whitespace and line breaks off both ends; what lies between stays.
std::string projectPanesTrimmed(const std::string& text)
{
    // Spelled out as six ASCII characters, so the result depends on no locale and bytes above
    // 0x7F, as in UTF-8 text, are never cut. A no-break space therefore stays.
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    // For "  a b\n" this stops at the "a", two characters in; for a text of blanks alone it
    // reaches the end.
    auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
    // The backward search goes no further than `begin`, so a blank text gives an empty range
    // rather than a reversed one. `base()` points one past the last character kept: "  a b\n"
    // becomes "a b".
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
    return std::string(begin, end);
}

} // namespace

// Works from its arguments alone and arranges views the caller has already built. The header and
// the switcher appear only with a project; below them comes either the scrolling library or the
// chat prompt with the composer.
View TarvikProjectPanes::emptyProjectBody(bool hasProject, bool libraryChosen, View projectHeader, View paneSwitcher,
                                          View libraryContent, View emptyChatPrompt, View composer)
{
    std::vector<View> children;
    if (hasProject) {
        children.push_back(projectHeader);
        children.push_back(paneSwitcher.padding(EdgeInsets{.top = 0, .leading = 20, .bottom = 12, .trailing = 20}));
    }
    // Both conditions count: without a project there is no switcher on screen to leave the library
    // with, so a library choice still set falls through to the chat.
    if (libraryChosen && hasProject) {
        children.push_back(
            ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                       libraryContent.padding(EdgeInsets{.top = 0, .leading = 20, .bottom = 24, .trailing = 20})));
    } else {
        // The spacers above and below the prompt share the free height, which centres the prompt
        // and keeps the composer at the bottom.
        children.push_back(Spacer(0));
        children.push_back(emptyChatPrompt);
        children.push_back(Spacer(0));
        children.push_back(composer.padding(Edge::bottom, 12));
    }
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, std::move(children));
}

View TarvikProjectPanes::libraryContent(const ViewContext& context) const
{
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12},
                  {instructionsCard(context), filesCard(context)});
}

View TarvikProjectPanes::instructionsCard(const ViewContext& context) const
{
    // A snapshot for drawing only; the button below reads the project again.
    const std::optional<TarvikProject> current = project.get();
    // Trimmed so that a summary of nothing but blanks counts as empty and shows the placeholder,
    // just as having no project does.
    const std::string shown = current ? projectPanesTrimmed(current->summary) : std::string();
    const auto draft = draftInstructions;
    const auto editing = editingInstructions;
    const auto shared = project;
    View label = VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                        {HStack({.alignment = VerticalAlignment::center},
                                {Text(TarvikL10n::s("project.instructions.title"))
                                     .font(Typography::rowTitle())
                                     .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                                 Spacer(),
                                 SystemImage("chevron.right")
                                     .font(Font::system(13, Font::Weight::semibold))
                                     .foregroundColor(tarvik::themed(context, Colors::textTertiary()))}),
                         Text(shown.empty() ? TarvikL10n::s("project.instructions.empty") : shown)
                             .font(Typography::sectionLabel())
                             .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                             .multilineTextAlignment(TextAlignment::leading)
                             .lineLimit(std::nullopt)
                             .frame({.maxWidth = infinity, .alignment = Alignment::leading})});
    return Button(
               [draft, editing, shared] {
                   // Read at the tap, so the draft starts from the current summary even if it
                   // changed after the card was drawn. The draft is filled before the flag is
                   // raised, so the editor doesn't open on text left from an earlier, cancelled
                   // edit.
                   const auto now = shared.get();
                   draft.set(now ? now->summary : std::string());
                   editing.set(true);
               },
               label.padding(16).background(RoundedRectangle(20).fill(tarvik::themed(context, Colors::fillOnCanvas()))))
        .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press});
}

View TarvikProjectPanes::filesCard(const ViewContext& context) const
{
    const Color primary = tarvik::themed(context, Colors::textPrimary());
    const Color secondary = tarvik::themed(context, Colors::textSecondary());
    const auto add = onAddProjectFile;
    // The callback may be unset, and calling an empty one would throw; the check makes the tap do
    // nothing instead. The plus button and the upload tile share this action.
    const auto report = [add] {
        if (add)
            add();
    };
    std::vector<View> children{
        HStack({.alignment = VerticalAlignment::center},
               {Text(TarvikL10n::s("project.files.title")).font(Typography::rowTitle()).foregroundColor(primary),
                Spacer(),
                Button(report, SystemImage("plus")
                                   .font(Font::system(16, Font::Weight::semibold))
                                   .foregroundColor(primary)
                                   .frame({.width = 44, .height = 44})
                                   .contentShape(Rectangle()))
                    .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press})
                    .accessibilityLabel(TarvikL10n::s("project.files.add"))}),
        Text(TarvikL10n::s("project.files.body")).font(Typography::sectionLabel()).foregroundColor(secondary)};
    const std::optional<TarvikProject> current = project.get();
    if (current && !current->files.empty()) {
        // One immutable list shared by the two row closures: they stay valid after this method
        // returns, and an index always refers to the same file in both.
        const auto files = std::make_shared<const std::vector<TarvikProjectFile>>(current->files);
        const TarvikProjectPanes panes = *this;
        // Rows are keyed by file id rather than by index, so removing one file leaves the identity
        // of the others unchanged.
        children.push_back(ForEachIndexed(
            files->size(), [files](std::size_t i) { return (*files)[i].id.string(); },
            [files, panes, secondary](std::size_t i) -> View {
                const TarvikProjectFile& file = (*files)[i];
                // `file` is a reference into the shared list, but the remove button's capture
                // copies the file itself, so its action doesn't depend on the list staying alive.
                return HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                              {SystemImage(file.icon).frame({.width = 22, .height = 22}),
                               Text(file.name).font(Typography::rowTitle()).lineLimit(1), Spacer(),
                               Button([panes, file] { panes.removeFile(file); },
                                      SystemImage("xmark")
                                          .font(Font::system(12, Font::Weight::semibold))
                                          .foregroundColor(secondary)
                                          .frame({.width = 44, .height = 44}))
                                   .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))});
            }));
    } else {
        // Reached with no project as well as with an empty file list. The dashed outline lies over
        // the button's label, so it is closed to hits and taps reach what is beneath it.
        const Shape tile = RoundedRectangle(20);
        children.push_back(
            Button(
                report,
                VStack(
                    {.alignment = HorizontalAlignment::center, .spacing = 8},
                    {SystemImage("arrow.up.doc").font(Font::system(22, Font::Weight::regular)),
                     Text(TarvikL10n::s("project.files.upload")).font(Typography::rowTitle()),
                     Text(TarvikL10n::s("project.files.limit")).font(Typography::caption()).foregroundColor(secondary)})
                    .frame({.maxWidth = infinity})
                    .padding(EdgeInsets{.top = 24, .leading = 0, .bottom = 24, .trailing = 0})
                    .overlay(tile.strokeBorder(tarvik::themed(context, Colors::border()),
                                               StrokeStyle{.lineWidth = 1,
                                                           .lineCap = LineCap::butt,
                                                           .lineJoin = LineJoin::miter,
                                                           .miterLimit = 10,
                                                           .dash = {6, 4}})
                                 .allowsHitTesting(false)))
                .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press}));
    }
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(children))
        .foregroundColor(primary)
        .padding(16)
        .background(RoundedRectangle(20).fill(tarvik::themed(context, Colors::fillOnCanvas())));
}

// Cancel only lowers the flag: the project is untouched and the abandoned draft stays until the
// instructions card overwrites it. The toolbar actions hold copies, since they run after this
// method has returned.
View TarvikProjectPanes::instructionsEditor(const ViewContext& context) const
{
    const auto editing = editingInstructions;
    const TarvikProjectPanes panes = *this;
    return NavigationStack(TextEditor(draftInstructions)
                               .font(Typography::body())
                               .padding(20)
                               .background(View(tarvik::themed(context, Colors::sheet())).ignoresSafeArea())
                               .navigationTitle(TarvikL10n::s("project.instructions.edit.title"))
                               .toolbar({{ToolbarItemPlacement::cancellationAction,
                                          Button(TarvikL10n::s("common.cancel"), [editing] { editing.set(false); })},
                                         {ToolbarItemPlacement::confirmationAction,
                                          Button(TarvikL10n::s("common.save"), [panes] { panes.save(); })
                                              .fontWeight(Font::Weight::semibold)}}))
        .presentationDetents({PresentationDetent::medium(), PresentationDetent::large()})
        .presentationCornerRadius(28);
}

// Without a project there is nowhere to store the draft, yet the editor still closes.
void TarvikProjectPanes::save() const
{
    // Works on a fresh copy and replaces only the summary, so files changed while the editor was
    // open are kept.
    if (auto current = project.get()) {
        current->summary = projectPanesTrimmed(draftInstructions.get());
        project.set(std::move(current));
    }
    editingInstructions.set(false);
}

void TarvikProjectPanes::removeFile(const TarvikProjectFile& file) const
{
    auto current = project.get();
    if (!current)
        return;
    // Matched by id against the list as it is now, not as it was drawn. If the file is already
    // gone nothing is erased, and the project is written back with the same files.
    std::erase_if(current->files, [&file](const TarvikProjectFile& kept) { return kept.id == file.id; });
    project.set(std::move(current));
}
