/*
 * Shows one named screen in a real window, lets it run briefly and writes the result to a PNG
 * file. The function live gets the content from liveScreen, which fills it with sample data and
 * hands over the models its views point into. Those models have to stay alive until the picture is
 * painted. The picture is painted from the window's view graph into an image, not captured from
 * the display.
 */
#include "TarvikMacApp/AgentPage/OrbAgentPage.hpp"
#include "TarvikMacApp/ClassicWindow/MacNewChatSheet.hpp"
#include "TarvikMacApp/OrbChart/OrbChart.hpp"
#include "TarvikMacApp/OrbChart/OrbChartView.hpp"
#include "TarvikMacApp/OrbMarkdown/OrbMarkdown.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbWindow/OrbThinking.hpp"
#include "TarvikMacApp/OrbWindow/OrbWindow.hpp"
#include "TarvikMacApp/SelfTest/LiveScreens.hpp"
#include "TarvikMacApp/SelfTest/PngWriter.hpp"
#include "TarvikMacApp/SelfTest/SampleContent.hpp"
#include "TarvikMacApp/SelfTest/SelfTest.hpp"
#include "TarvikMacApp/Skills/OrbSkillDetail.hpp"
#include "TarvikMacApp/Skills/OrbSkillLibrary.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/Skills/Skill.hpp"
#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/Views.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstdio>

namespace TarvikMacSelfTest {

using namespace tarvik::views;
namespace Dad = ::Dad;

namespace {

// One size for the content, the window's default and minimum, and the picture before scaling: at a
// pixel ratio of 2 the image is 2200 by 1520.
constexpr Size liveSize{1100, 760};

View markdownView(const std::string& text)
{
    return View(TarvikOrbMarkdown{text, Dad::ink})
        .padding(28)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}

View scrolled(View content)
{
    return ScrollView({.axis = Axis::vertical, .showsIndicators = true}, std::move(content));
}

View markdownScreen(const std::string& text)
{
    return scrolled(markdownView(text)).background(Dad::canvas);
}

// The agent's page content on its own, with the page's state kept in this view.
struct AgentPageScreen {
    // Held here, since the rows of its content call back into the page while they are built.
    TarvikOrbAgentPage page;

    // Calls the page's content directly, with state taken from this view's context, and puts it on
    // the same scrolling canvas as the Markdown screens.
    View body(ViewContext& context) const
    {
        const auto state = TarvikOrbAgentPage::State::of(context);
        return scrolled(page.content(state)).background(Dad::canvas);
    }
};

// Parses the sample chart once and stacks one chart per starting value of "a", so the same chart
// can be compared at different positions.
View chartMoveScreen()
{
    std::vector<View> charts;
    try {
        const TarvikOrbChart::Spec spec = TarvikOrbChart::spec(Samples::chartJSON());
        for (const double value : Samples::chartStartingValues) {
            // The label rounds to one decimal, as in "a = 2.5", while the chart gets the unrounded
            // value; snprintf cuts a label that would not fit the buffer.
            char label[32];
            std::snprintf(label, sizeof label, "a = %.1f", value);
            charts.push_back(
                VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                       {Text(label).font(Font::system(11, Font::Weight::semibold)).foregroundColor(Dad::inkTertiary),
                        View(TarvikOrbChartView{.spec = spec, .height = 120, .startAt = {{"a", value}}})}));
        }
    } catch (const TarvikOrbChart::Problem&) {
        // Replaces whatever charts were already in the list, so a chart that cannot be read leaves
        // just this message.
        charts = {Text("the chart could not be read")};
    }
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 14}, std::move(charts))
        .padding(28)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(Dad::canvas);
}

// Both glass screens show the same sheet with callbacks that do nothing and differ only in the
// flag placed in the environment. The light colour scheme is set last, around the canvas as well
// as the sheet.
View glassScreen(bool forceOpaque)
{
    const TarvikMacDraft draft{tarvik::Uuid::random(),       "Pricing page", std::nullopt, std::nullopt, std::nullopt,
                               TarvikRunLocation::thisMac(), std::nullopt};
    return View(TarvikMacNewChatSheet{
                    draft, {Samples::folder("ViruviRedaro")}, TarvikMacSettings{}, [](const TarvikMacDraft&) {}, [] {}})
        .environment<TarvikForceOpaqueGlassKey>(forceOpaque)
        .frame({.width = 520})
        .padding(40)
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top})
        .background(Dad::canvas)
        .environment<ColorSchemeKey>(ColorScheme::light);
}

View thinkingScreen()
{
    std::vector<View> rows;
    for (int index = 0; index < 4; ++index)
        rows.push_back(View(TarvikOrbThinking{"Thinking"}));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 26}, std::move(rows))
        .padding(40)
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
        .background(Dad::canvas);
}

} // namespace

// A missing path, an absent file, a read error and text that is not valid UTF-8 all give nothing,
// so the caller cannot tell them apart; the "replyfile" screen shows the same words for each.
std::optional<std::string> readReplyFile(const std::optional<std::string>& path)
{
    if (!path)
        return std::nullopt;
    try {
        std::optional<std::string> text = tarvik::readFileIfPresent(*path, replyFileLimit);
        if (text && !tarvik::text::isValidUtf8(*text))
            return std::nullopt;
        return text;
    } catch (const tarvik::FileError&) {
        return std::nullopt;
    }
}

// Views hold plain pointers to their model, so each branch that makes one moves it into the
// returned screen's models. Moving the owner does not move the model, so the pointers stay valid
// as long as the LiveScreen is kept. An unknown name gives a screen that says so, not a failure: a
// mistyped name still produces a picture.
LiveScreen liveScreen(const std::string& name, const std::optional<std::string>& replyFile)
{
    LiveScreen screen;
    if (name == "markdown") {
        screen.content = markdownScreen(Samples::markdownReply());
    } else if (name == "maths") {
        screen.content = markdownScreen(Samples::mathsReply());
    } else if (name == "replyfile") {
        screen.content = markdownScreen(readReplyFile(replyFile).value_or("no reply file"));
    } else if (name == "agentpage") {
        auto model = Samples::signedInModelWith({});
        // Added before the page is built. If the library has no such skill, the page is shown
        // without it.
        if (const TarvikSkill* skill = TarvikSkillLibrary::skill("pre-mortem"))
            model->overlayStore.add(*skill, "market-researcher");
        screen.content = AgentPageScreen{TarvikOrbAgentPage{.model = model.get(), .id = "market-researcher"}};
        screen.models.push_back(std::move(model));
    } else if (name == "skills") {
        auto model = Samples::signedInModelWith({});
        screen.content = TarvikOrbSkillLibrary{.model = model.get(),
                                               .alreadyOn = {"Pre-mortem"},
                                               .onAdd = [](const TarvikSkill&) {},
                                               .onClose = [] {},
                                               .gitHubHosts = {}};
        screen.models.push_back(std::move(model));
    } else if (name == "skill") {
        const TarvikSkill* skill = TarvikSkillLibrary::skill("pre-mortem");
        // Without the skill there is nothing to show, so the picture is an empty canvas and not an
        // error.
        screen.content = skill ? View(TarvikOrbSkillDetail{.skill = *skill, .removeTitle = "Remove"}) : EmptyView();
    } else if (name == "working") {
        const TarvikMacChat chat = Samples::chat("Market landscape");
        auto model = Samples::signedInModelWith({Samples::folder("Work", {chat})});
        // The open chat and the live entry below carry the id of the same sample chat, so the work
        // in progress belongs to the chat the window has open.
        model->openChatID.set(chat.id);
        model->live.set(TarvikMacModel::Live{tarvik::Uuid::random(), chat.id, "orb", "", std::nullopt});
        screen.content = TarvikOrbWindow(*model);
        screen.models.push_back(std::move(model));
    } else if (name == "thinking") {
        screen.content = thinkingScreen();
    } else if (name == "chartmove") {
        screen.content = chartMoveScreen();
    } else if (name == "glass" || name == "glass26") {
        // "glass" forces the opaque look; "glass26" passes false and leaves it unforced.
        screen.content = glassScreen(name == "glass");
    } else {
        screen.content = Text("no such screen: " + name);
    }
    return screen;
}

int live(const std::string& screenName, const std::string& path, const std::optional<std::string>& replyFile)
{
    // Declared before the host and so destroyed after it: the models outlive the window whose
    // views point to them.
    LiveScreen screen = liveScreen(screenName, replyFile);
    WindowHost host(
        screen.content.frame({.width = liveSize.width, .height = liveSize.height}),
        {.title = "ViruviRedaro", .defaultSize = liveSize, .minimumSize = liveSize, .position = Point{0, 0}});
    // Checked before the first use below; without a window the run ends with 1 and no file is
    // written.
    QWindow* window = host.window();
    if (!window) {
        std::puts("could not render");
        return 1;
    }
    // A title bar and nothing else: no control to close, resize or minimise the window.
    window->setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    host.show();
    window->raise();
    window->requestActivate();

    // The main queue keeps working meanwhile, so the view's own first frames and tasks run.
    QEventLoop loop;
    // Set before exec, since this timer is what ends the loop: the screen gets 1.2 seconds to run
    // before it is painted.
    QTimer::singleShot(1200, &loop, &QEventLoop::quit);
    loop.exec();

    // Read after the loop, when the window has been shown, so the ratio is that of the screen it
    // is on.
    const double scale = window->devicePixelRatio();
    // Rounded up so that a fractional ratio does not cut off the last row or column: at 1.33 the
    // height of 760 becomes 1010.8 and the image gets 1011 rows.
    QImage image(int(std::ceil(liveSize.width * scale)), int(std::ceil(liveSize.height * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    // Qt gives a null image when it cannot allocate the pixels.
    if (image.isNull()) {
        std::puts("could not render");
        return 1;
    }
    // A new QImage starts with undefined pixels; white is what remains wherever the views paint
    // nothing.
    image.fill(Qt::white);
    {
        // The block ends the painter before the image is written, as Qt requires painting to be
        // finished before the image is used elsewhere.
        QPainter painter(&image);
        paintGraph(host.graph(), painter, scale);
    }
    // The writer's result becomes the result of the run, with the same message for a failure as
    // above.
    return writePng(image, path, "could not render");
}

} // namespace TarvikMacSelfTest
