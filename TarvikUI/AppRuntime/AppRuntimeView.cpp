/*
 * Shows a running app from its store: a tab view if the document has tab screens, otherwise one
 * navigation stack from its first screen. The body gathers the store, path, selected tab and
 * reveal flag, hands the first three to the content and wraps the result in the theme and an
 * entrance animation. Screens are built from the document the store holds at that moment. The
 * store is shared by pointer with the closures, which keep it alive.
 */
#include "TarvikUI/AppRuntime/AppRuntimeView.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AppRuntime/ElementView.hpp"
#include "TarvikUI/AppRuntime/ResolvedTheme.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Navigation.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

namespace {

using ScreenPath = Binding<std::vector<std::string>>;

// What one screen looks like; a screen that is not there shows a placeholder.
View screenBody(const std::shared_ptr<TarvikAppStore>& store, const TarvikScreenDoc* screen, const ScreenPath& path)
{
    // Resolved from the store's current document, so a screen pushed after a theme change gets the
    // new colours.
    const TarvikResolvedTheme theme(store->document.get().effectiveTheme());
    if (!screen)
        return VStack(VStackOptions{.spacing = 12},
                      {
                          SystemImage("questionmark.square.dashed")
                              .font(Font::system(44, Font::Weight::regular))
                              .foregroundStyle(theme.inkSoft),
                          Text(TarvikL10n::s("runtime.missingscreen"))
                              .font(Font::system(20, Font::Weight::bold))
                              .foregroundStyle(theme.ink),
                      })
            .frame({.maxWidth = infinity, .maxHeight = infinity})
            .background(theme.canvas());
    return ScrollView(ScrollViewOptions{.axis = Axis::vertical, .showsIndicators = true},
                      View(TarvikElementView{screen->root, store, std::nullopt, path})
                          .padding(EdgeInsets{12, 20, 32, 20})
                          .frame({.maxWidth = infinity, .alignment = Alignment::leading}))
        .background(theme.canvas())
        .navigationTitle(screen->title);
}

View stack(const std::shared_ptr<TarvikAppStore>& store, const TarvikScreenDoc* root, const ScreenPath& path)
{
    // A pushed id is looked up when its screen is built, not when it is pushed. If the document
    // has no screen for it by then, the null pointer leads to the placeholder.
    return NavigationStack(path, screenBody(store, root, path), [store, path](const std::string& id) {
        return screenBody(store, store->document.get().screen(id), path);
    });
}

View content(const std::shared_ptr<TarvikAppStore>& store, const ScreenPath& path,
             const Binding<std::string>& tabSelection)
{
    const TarvikAppDocument& document = store->document.get();
    const auto tabScreens = document.tabScreens();
    // The first screen may be null as well, which screenBody handles, so a document without
    // screens still shows something.
    if (tabScreens.empty())
        return stack(store, document.firstScreen(), path);
    std::vector<Tab> tabs;
    for (const auto& screen : tabScreens)
        // Every tab's stack shares the one path: a screen pushed in one tab is on every tab.
        tabs.push_back(Tab{screen.title, documentSymbolName(screen.tabIcon.value_or("")), screen.id,
                           stack(store, document.screen(screen.id), path)});
    const std::string first = tabScreens.front().id;
    // The selection begins as an empty string and is filled in on appearance. The check for empty
    // keeps a tab the person has already chosen when the view appears again.
    return TabView(tabSelection, std::move(tabs)).onAppear([tabSelection, first] {
        if (tabSelection.get().empty())
            tabSelection.set(first);
    });
}

} // namespace

View TarvikAppRuntimeView::body(ViewContext& context) const
{
    // A store passed in is used as it is. Without one, a store is made from m_document, which must
    // therefore be set whenever m_store is not.
    const auto store =
        context
            .lazyState<std::shared_ptr<TarvikAppStore>>(
                "store",
                [this] { return m_store ? m_store : std::make_shared<TarvikAppStore>(*m_document, m_persistenceKey); })
            .get();
    // A path given by the owner lets it drive the navigation; otherwise the view keeps its own.
    const ScreenPath path = m_path ? *m_path : context.state<std::vector<std::string>>("path");
    const auto tabSelection = context.state<std::string>("tabSelection", "");
    const auto revealed = context.state<bool>("revealed", false);
    // Each run of the reveal knows its generation, so a wait that a newer run replaced ends quietly.
    const auto revealRun = context.state<long long>("revealRun", 0);
    const bool reduceMotion = context.env<ReduceMotionKey>();
    const auto schedule = context.scheduler();
    const TarvikResolvedTheme theme(store->document.get().effectiveTheme());
    const auto reveal = [revealed, revealRun, reduceMotion, schedule] {
        const long long run = revealRun.get() + 1;
        revealRun.set(run);
        // Hiding comes first, so that a repeated reveal has a change from hidden to shown to
        // animate.
        revealed.set(false);
        // With reduced motion the content is shown in the same call, without the wait.
        if (reduceMotion) {
            revealed.set(true);
            return;
        }
        // If run 2 starts within 0.04 seconds of run 1, the counter is 2 when the first wait ends;
        // 1 does not match, and only the second wait shows the content.
        schedule(0.04, [revealed, revealRun, run] {
            if (revealRun.get() == run)
                revealed.set(true);
        });
    };
    const bool shown = revealed.get();
    // revealed starts as false, so the content is transparent and shifted by 8 until reveal has
    // run; without the onChange below it would stay invisible. Raising appearanceGeneration
    // replays the entrance. The modifiers wrap the finished content, so theme, tint and font reach
    // the tabs and pushed screens alike.
    return content(store, path, tabSelection)
        .environment<TarvikAppThemeKey>(theme)
        .tint(theme.accent)
        .font(Font::system(17, Font::Weight::regular, theme.design))
        .opacity(shown ? 1 : 0)
        .offset(0, shown ? 0 : 8)
        .animation(reduceMotion ? TarvikMotion::reduceMotion : TarvikMotion::stream, shown)
        .onChange(
            store->appearanceGeneration.get(), [reveal](const std::int64_t&, const std::int64_t&) { reveal(); }, true)
        .onAppear([store] { store->pullSharedCollections(); });
}
