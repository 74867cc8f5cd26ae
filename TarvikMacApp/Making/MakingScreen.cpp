/*
 * Draws the making window from the `TarvikMaking` model: a home page of saved things, a request
 * page and the library, with two sheets above them. The free functions read the model's tracked
 * fields to build views, and their buttons call back into it; the model then changes those fields,
 * which decide the page and sheets of the next build. The only state held here is the pasted key,
 * which belongs to the key sheet. Views and closures keep a plain pointer to the model, so it must
 * outlive them.
 */
#include "TarvikMacApp/Making/MakingScreen.hpp"

#include "TarvikMacApp/Making/Making.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Connectors/ConnectorSheetParts.hpp"
#include "TarvikUI/DesignScreen/DesignScreen.hpp"
#include "TarvikUI/DesignScreen/ToolPlate.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikUI/Library/LibraryScreen.hpp"
#include "TarvikUI/Tools/ToolArtifactCard.hpp"
#include "TarvikUI/Tools/ToolStrip.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Lists.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

namespace makingScreenViews {

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

// The text keeps to the width it is offered but takes the height it needs, so a long line wraps
// and is not cut short.
View secondaryLine(ViewContext& context, const std::string& text)
{
    return Text(text)
        .font(Typography::body())
        .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
        .fixedSize(false, true);
}

View statusLine(ViewContext& context, const std::string& text)
{
    return tarvik::connectorSheet::statusLine(context, "exclamationmark.circle", text, Typography::caption(),
                                              Font::system(15, Font::Weight::medium));
}

// The page has three stages driven by the model: without a tool it shows the hint and a disabled
// field, with a tool and some text the button is ready, and after a make the failures and cards
// follow below.
View requestStep(ViewContext& context, TarvikMaking* making)
{
    const auto tool = making->tool.get();
    // The strip is bound straight to the model's `tool`, so a choice made there changes the title,
    // placeholder and field of this same page without going through `pick`.
    std::vector<View> column{
        Text(tool ? tarvik::localizedName(*tool) : TarvikL10n::s("make.title"))
            .font(Typography::title())
            .tracking(-0.4)
            .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
            .padding(EdgeInsets{.leading = 20, .trailing = 20}),
        View(TarvikToolStrip(Binding<std::optional<TarvikTool>>(making->tool),
                             std::vector<TarvikTool>(tarvik::allTools.begin(), tarvik::allTools.end())))};
    if (!tool)
        column.push_back(
            secondaryLine(context, TarvikL10n::s("make.pick")).padding(EdgeInsets{.leading = 20, .trailing = 20}));
    const bool busy = making->making.get();
    // Trimmed the same way as in `make`, so the button is not offered for text that `make` would
    // turn down: with a tool chosen, "   " is not ready and "a fox" is.
    const bool ready = tool && !tarvik::text::trimmingWhitespaceAndNewlines(making->request.get()).empty();
    const std::string placeholder = tool ? TarvikL10n::s(tarvik::placeholderKey(*tool)) : std::string();
    // The field is locked while a make runs, so the text shown stays the one being made. The
    // button then still gets 1, not 0.4, because `ready` holds, but `ready && !busy` is false.
    // Submitting from the field skips that test and relies on the checks in `make`.
    column.push_back(
        VStack({.alignment = HorizontalAlignment::leading, .spacing = 12},
               {TextField(placeholder, Binding<std::string>(making->request), Axis::vertical)
                    .lineLimit(2, 6)
                    .font(Typography::body())
                    .padding(12)
                    .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                    .background(RoundedRectangle(14).fill(tarvik::themed(context, Colors::fillOnCanvas())))
                    .disabled(!tool || busy)
                    .onSubmit([making] { making->make(); })
                    .accessibilityLabel(placeholder),
                tarvik::connectorSheet::actionButton(context, TarvikL10n::s("make.action"), busy, ready ? 1 : 0.4,
                                                     ready && !busy, [making] { making->make(); })})
            .padding(EdgeInsets{.leading = 20, .trailing = 20}));
    // The wording follows the kind of work: a writing tool answers in one call, while a media task
    // may be waited on for up to `TarvikMaking::mediaTimeout`.
    if (busy)
        column.push_back(
            secondaryLine(context,
                          TarvikL10n::s(tool && TarvikMaking::isWritingTool(*tool) ? "make.writing" : "make.waiting"))
                .padding(EdgeInsets{.leading = 20, .trailing = 20}));
    // Both fields are read on each build, and both lines can show at once, the make's failure
    // above the save's. Pointers avoid copying the texts and rely on `get` returning a reference
    // into the model.
    for (const auto* failure : {&making->failure.get(), &making->saveFailure.get()}) {
        if (*failure)
            column.push_back(statusLine(context, **failure).padding(EdgeInsets{.leading = 20, .trailing = 20}));
    }
    // Each save action holds its own copy of the artifact, since the next make replaces the list
    // it came from. The artifact's id tells the cards apart.
    for (const auto& artifact : making->made.get())
        column.push_back(View(TarvikToolArtifactCard(artifact, [making, artifact] { making->save(artifact); }))
                             .padding(EdgeInsets{.leading = 20, .trailing = 20})
                             .id(artifact.id.string()));
    // The bar stands outside the scroll view, so the way back home stays in place however many
    // cards there are.
    return VStack({.spacing = 0},
                  {View(TarvikTopBar{TarvikBarPill::none(), std::nullopt, false,
                                     TarvikIconGlyph::system("chevron.left"), [making] { making->showHome(); }}),
                   ScrollView(VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(column))
                                  .padding(EdgeInsets{.top = 8, .bottom = 48})
                                  .frame({.maxWidth = infinity, .alignment = Alignment::leading}))});
}

// Both the button and a submit from the field go to `submitKey`, which ignores a blank key or a
// second check while one runs. The sheet does not close itself on success: the model clears
// `askingForKey` once the key is kept.
View keySheet(ViewContext& context, TarvikMaking* making)
{
    // Kept in the view's state and handed to the model only on submit. A refused key stays in the
    // field, so it can be corrected and tried again.
    const auto key = context.state<std::string>("key", "");
    const bool busy = making->checkingKey.get();
    const bool ready = !tarvik::text::trimmingWhitespaceAndNewlines(key.get()).empty();
    std::vector<View> children{
        secondaryLine(context, TarvikL10n::s("make.key.intro")),
        SecureField(TarvikL10n::s("make.key.placeholder"), key)
            .font(Typography::code())
            .padding(12)
            .frame({.maxWidth = infinity, .alignment = Alignment::leading})
            .background(RoundedRectangle(14).fill(tarvik::themed(context, Colors::fillOnSheet())))
            .onSubmit([making, key] { making->submitKey(key.get()); })
            .accessibilityLabel(TarvikL10n::s("make.key.placeholder"))};
    // Set when the service or the store turned the key down; the next submit clears it before
    // checking again.
    if (const auto& failure = making->keyFailure.get())
        children.push_back(statusLine(context, *failure));
    children.push_back(tarvik::connectorSheet::actionButton(context, TarvikL10n::s("make.key.check"), busy,
                                                            ready ? 1 : 0.4, ready && !busy,
                                                            [making, key] { making->submitKey(key.get()); }));
    children.push_back(Text(TarvikL10n::s("make.key.footer"))
                           .font(Typography::caption())
                           .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                           .fixedSize(false, true));
    // Closing goes through the model and not just the binding, because the make waiting for a key
    // must be dropped too.
    return View(TarvikSheet{TarvikL10n::s("make.key.title"), TarvikSheetLeading::close,
                            [making] { making->dismissKeySheet(); }, std::nullopt, EmptyView(),
                            VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(children))
                                .padding(EdgeInsets{.top = 8, .leading = 20, .bottom = 32, .trailing = 20})});
}

// Saved things are shown through the design screen's history, so each library item is first turned
// into a history entry. The entry keeps the item's id, title and tool, which is what is needed to
// turn it back when the person opens it.
View home(ViewContext& context, TarvikMaking* making, const std::function<void()>& onClose)
{
    const auto& items = making->library().items.get();
    // Read once for the whole list, so that all ages are measured from the same moment. They are
    // worked out per build: something saved 130 seconds ago reads as 2 minutes until the next one.
    const tarvik::Date now = tarvik::SystemClock::shared().now();
    std::vector<TarvikHistoryEntry> chats;
    for (const auto& item : items)
        chats.push_back(
            {item.id, item.title, TarvikMaking::ageText(item.createdAt, now), false, TarvikPlatform::ios, item.tool});
    const View library =
        Button([making] { making->showLibrary(); },
               tarvikGlass(
                   HStack({.spacing = 6}, {SystemImage("books.vertical").font(Font::system(15, Font::Weight::medium)),
                                           Text(TarvikL10n::s("make.library")).font(Typography::chip())})
                       .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                       .padding(EdgeInsets{.leading = 14, .trailing = 14})
                       .frame({.height = 40}),
                   TarvikGlassStyle::regularInteractive))
            .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press})
            .accessibilityLabel(TarvikL10n::s("make.library"))
            .padding(EdgeInsets{.top = 8, .trailing = 16});
    return View(TarvikDesignScreen{std::move(chats), onClose, [making](TarvikTool tool) { making->pick(tool); },
                                   [making](const TarvikHistoryEntry& entry) {
                                       // The id is the library item's, so `madeThisRun` can find
                                       // the artifact later. Each entry built above has a tool;
                                       // the fallback is there because the entry's field is
                                       // optional.
                                       making->open({entry.id, entry.title, entry.tool.value_or(TarvikTool::docs)});
                                   }})
        .overlay(library, Alignment::topTrailing);
}

// What a made thing opened from the library shows: its card when this window made it in this run,
// else its plate and title, since the library keeps no content.
View openedItem(ViewContext& context, TarvikMaking* making, const TarvikMadeItem& item)
{
    std::vector<View> children;
    // The model returns a copy, so it can be moved into the card. Only things saved since the
    // model was made are found; items from an earlier run take the other branch.
    if (auto artifact = making->madeThisRun(item.id)) {
        // No save action is passed here, unlike on the request page, since this thing is in the
        // library already.
        children.push_back(View(TarvikToolArtifactCard(std::move(*artifact))));
    } else {
        // The number comes from the id's hash, so an item gets the same one on each build during a
        // run.
        children.push_back(
            View(TarvikToolPlate(item.tool, static_cast<std::int64_t>(std::hash<tarvik::Uuid>{}(item.id))))
                .frame({.height = 240})
                .clipShape(RoundedRectangle(20)));
        children.push_back(Text(item.title)
                               .font(Typography::rowTitle())
                               .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                               .fixedSize(false, true));
        children.push_back(secondaryLine(context, TarvikL10n::s("make.opened.notkept")));
    }
    return View(TarvikSheet{tarvik::localizedName(item.tool), TarvikSheetLeading::close,
                            [making] { making->closeOpened(); }, std::nullopt, EmptyView(),
                            VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(children))
                                .padding(EdgeInsets{.top = 8, .leading = 20, .bottom = 32, .trailing = 20})});
}

// The sheet is a view of its own, so that the pasted key is its state and goes with it.
struct MakingKeySheet {
    TarvikMaking* making;
    View body(ViewContext& context) const { return keySheet(context, making); }
};

// Holds the item by value, so its content does not hang on the model's `opened`, which is emptied
// when the sheet closes. The artifact is looked up again in each build.
struct MakingOpenedItem {
    TarvikMaking* making;
    TarvikMadeItem item;
    View body(ViewContext& context) const { return openedItem(context, making, item); }
};

} // namespace makingScreenViews

tarvik::views::View TarvikMakingScreen::body(tarvik::views::ViewContext& context) const
{
    using namespace makingScreenViews;
    // The closures below capture this pointer and not the screen value, which may be gone by the
    // time they run.
    TarvikMaking* model = making;
    View page = EmptyView();
    switch (model->page.get()) {
    case TarvikMaking::Page::home: page = home(context, model, onClose); break;
    case TarvikMaking::Page::request: page = requestStep(context, model); break;
    case TarvikMaking::Page::library:
        // Opening an item sets only `opened` and leaves the page as it is, so closing the sheet
        // returns to the library. Going back uses `showHome`, which also clears `opened`.
        page = View(TarvikLibraryScreen(
            model->library(), [model] { model->showHome(); },
            [model](const TarvikLibraryItem& item) { model->open(item.asMadeItem()); }));
        break;
    }
    // The sheets are attached after the page is chosen, so an item opened from home or from the
    // library comes up in the same sheet, and the key sheet does not depend on the page. The first
    // shows while `opened` holds an item, with the item's id as its identity; the second follows
    // `askingForKey`.
    return page.background(View(tarvik::themed(context, Colors::canvas())).ignoresSafeArea())
        .sheet<TarvikMadeItem>(
            Binding<std::optional<TarvikMadeItem>>(model->opened),
            [](const TarvikMadeItem& item) { return item.id.string(); },
            [model](const TarvikMadeItem& item) {
                return View(MakingOpenedItem{model, item})
                    .presentationDetents({PresentationDetent::large()})
                    .presentationCornerRadius(TarvikTokens::Radii::sheet)
                    .presentationDragIndicator(Visibility::hidden);
            })
        .sheet(Binding<bool>(model->askingForKey), [model] {
            return View(MakingKeySheet{model})
                .presentationDetents({PresentationDetent::large()})
                .presentationCornerRadius(TarvikTokens::Radii::sheet)
                .presentationDragIndicator(Visibility::hidden);
        });
}
