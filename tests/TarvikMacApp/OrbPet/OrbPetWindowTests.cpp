/*
 * Checks where the companion window and its ask panel are placed and how they answer the mouse and
 * keyboard. The placement tests call static functions with made-up screens and compare points
 * worked out by hand. The window tests send Qt events to one shared companion: a drag moves it, a
 * click toggles the ask panel, and hiding it stores its place for the next showing. Because that
 * companion outlives each test, the fixture hides and resets it afterwards.
 */
#include "Support/TarvikHome.hpp"
#include "TarvikMacApp/OrbPet/OrbPetWindow.hpp"
#include "TarvikMacApp/OrbPet/PetMotion.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegion>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tarvik::testing {

using views::Point;
using views::Rect;
using views::Size;

namespace {

// The tolerance is needed because a third of 190 has no exact binary value.
void expectNear(Point actual, Point expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6);
    EXPECT_NEAR(actual.y, expected.y, 1e-6);
}

} // namespace

TEST(OrbPetPlacement, ADraggedCompanionHangsPastEachEdgeByAThirdOfItsWidthAtMost)
{
    const Rect visible{0, 25, 1440, 875};
    const double third = 190.0 / 3;
    // The limit applies to each axis alone. With a third at about 63.33, the right edge allows x
    // up to 1440 - 190 + 63.33 = 1313.33 and the top allows y down to 25 - 63.33 = -38.33.
    const struct {
        Point wished;
        Point placed;
    } cases[] = {
        {{500, 400}, {500, 400}},
        {{-500, 400}, {-third, 400}},
        {{5000, 400}, {1440 - 190 + third, 400}},
        {{500, -500}, {500, 25 - third}},
        {{500, 5000}, {500, 900 - 190 + third}},
        {{-500, -500}, {-third, 25 - third}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::to_string(entry.wished.x) + ", " + std::to_string(entry.wished.y));
        expectNear(TarvikOrbPetWindow::place(entry.wished, TarvikOrbPetWindow::companionSize, visible), entry.placed);
    }
    // Without a visible area there is nothing to hold the window to, so the wish comes back
    // unchanged.
    expectNear(TarvikOrbPetWindow::place({-500, 5000}, TarvikOrbPetWindow::companionSize, std::nullopt), {-500, 5000});
}

TEST(OrbPetPlacement, TheStoredPlaceCountsOnlyWhileItMeetsAScreen)
{
    const TarvikHome home;
    const TarvikPetScreens screens{{{0, 25, 1440, 875}, {1440, 0, 1920, 1080}}, Rect{0, 25, 1440, 875}};
    // The fallback place leaves 28 points to the right and bottom edges of the main screen: (1222,
    // 682).
    const Point corner{1440 - 190 - 28, 900 - 190 - 28};
    // A stored place counts when the window there would overlap a screen. At x = -150 it reaches
    // to 40, which still meets the main screen; x = 4000 lies beyond the second screen, which ends
    // at 3360. A value that is not an array of exactly two numbers is ignored, and the corner is
    // used.
    const struct {
        const char* stored;
        Point origin;
    } cases[] = {
        {nullptr, corner},
        {"[1500, 100]", {1500, 100}}, // on the second screen
        {"[-150, 300]", {-150, 300}}, // partly off the left edge, still meeting the main screen
        {"[4000, 100]", corner},      // on a screen no longer attached
        {"[1500]", corner},
        {"[1500, 100, 3]", corner},
        {"[\"1500\", \"100\"]", corner},
        {"[true, 100]", corner},
        {"{\"x\": 1500, \"y\": 100}", corner},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.stored ? entry.stored : "nothing");
        const auto defaults = UserDefaults::standard();
        // The cases write to the same key, so the case without a stored place has to remove it
        // rather than rely on its being absent.
        if (entry.stored)
            defaults->setValue(TarvikOrbPetWindow::originKey, json::Value::parse(entry.stored));
        else
            defaults->remove(TarvikOrbPetWindow::originKey);
        expectNear(TarvikOrbPetWindow::savedOrigin(TarvikOrbPetWindow::companionSize, screens), entry.origin);
    }
    UserDefaults::standard()->remove(TarvikOrbPetWindow::originKey);
    SCOPED_TRACE("without screens the corner is that of a 1440 by 900 screen");
    expectNear(TarvikOrbPetWindow::savedOrigin(TarvikOrbPetWindow::companionSize, {}), corner);
}

TEST(OrbPetPlacement, TheAskPanelOpensAboveTheCompanionUnlessTheTopIsTooNear)
{
    const Rect screen{0, 0, 1440, 900};
    // The ask panel is 460 by 132, centred on the companion and 8 points away from it. For a
    // companion at (600, 500) that gives x = 600 + 95 - 230 = 465 and y = 500 - 8 - 132 = 360. At
    // y = 100 the panel would start at -40, so it goes below, at 298. In the 400 point wide area
    // the left margin asks for 12 and the right one for 400 - 460 - 12 = -72, and the right one is
    // applied last.
    const struct {
        Rect companion;
        Rect visible;
        Point ask;
    } cases[] = {
        {{600, 500, 190, 190}, screen, {695 - 230, 500 - 8 - 132}},
        {{600, 100, 190, 190}, screen, {465, 290 + 8}},       // too near the top: below it
        {{600, 140, 190, 190}, screen, {465, 0}},             // exactly fits above
        {{-50, 500, 190, 190}, screen, {12, 360}},            // 12 points in from the left
        {{1400, 500, 190, 190}, screen, {968, 360}},          // and from the right
        {{100, 500, 190, 190}, {0, 0, 400, 900}, {-72, 360}}, // too narrow for both: the right edge wins
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::to_string(entry.companion.x) + ", " + std::to_string(entry.companion.y));
        expectNear(TarvikOrbPetWindow::askOrigin(entry.companion, entry.visible), entry.ask);
    }
}

// The shared companion on the test application's screen, with its place kept in a private home.
class OrbPetWindowTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Hiding stores the companion's place, and TearDown runs before the fixture's members are
        // destroyed, so the write still happens while the private home exists.
        companion().hide();
        // A handler may capture local variables of its test by reference, as the one for the typed
        // question does, so it must not outlive that test.
        companion().onAsk = nullptr;
        companion().onModel = nullptr;
        companion().askAgent = "orb";
        QCoreApplication::processEvents();
    }

    static TarvikOrbPetWindow& companion() { return TarvikOrbPetWindow::shared(); }
    // Valid only while the companion is shown, because the panel pointer is null after hide().
    static QWindow& panel() { return *companion().panel()->window(); }
    static Point position(QWindow& window) { return {double(window.x()), double(window.y())}; }
    static Rect screen() { return *TarvikPetScreens::current().main; }

    // Mouse events as the window system delivers them, at points on the desktop.
    static void mouse(QEvent::Type type, Point at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QWindow& window = panel();
        const QPointF global(at.x, at.y);
        // The local point is worked out from where the window is now. A drag moves the window
        // between events, so a local point kept from the press would no longer match the global
        // one.
        QMouseEvent event(type, global - QPointF(window.position()), global, button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }
    // Qt reports the button that changed apart from those held: a press lists the left button in
    // both, a move only as held, and a release only as changed.
    static void press(Point at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    static void dragTo(Point at) { mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    static void release(Point at) { mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    static void drag(Point from, Point to)
    {
        press(from);
        dragTo(to);
        release(to);
    }
    // Half of the 190 point window, read afresh on each call because drags move it.
    static Point centre() { return {panel().x() + 95.0, panel().y() + 95.0}; }

    static void typeIntoAsk(const std::string& text)
    {
        QWindow* window = companion().ask()->window();
        for (const char character : text) {
            const QString typed(QChar::fromLatin1(character));
            // The key code is 0, so the character reaches the field through the event's text
            // alone. Each byte becomes one character, which suits plain ASCII text.
            QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, typed);
            QCoreApplication::sendEvent(window, &down);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QCoreApplication::sendEvent(window, &enter);
    }

    TarvikHome home;
};

TEST_F(OrbPetWindowTest, ComesBackWhereItWasLastSwitchedOff)
{
    companion().show();
    ASSERT_TRUE(companion().panel());
    const Rect visible = screen();
    expectNear(position(panel()), {visible.maxX() - 190 - 28, visible.maxY() - 190 - 28});
    const auto* first = companion().panel();
    const auto firstMotion = companion().motion();
    companion().show();
    EXPECT_EQ(companion().panel(), first) << "showing a shown companion changes nothing";

    const Point start = centre();
    // The drag heads away from the corner and stays on the screen, so the window moves by exactly
    // the distance of the mouse, with no edge limit in play.
    drag(start, {start.x - 200, start.y - 150});
    const Point moved = position(panel());
    expectNear(moved, {visible.maxX() - 190 - 28 - 200, visible.maxY() - 190 - 28 - 150});
    EXPECT_FALSE(UserDefaults::standard()->contains(TarvikOrbPetWindow::originKey)) << "a drag stores nothing";

    companion().hide();
    EXPECT_FALSE(companion().panel());
    // The place is written by hide() and not by the drag, as an array of x and y, the form
    // savedOrigin reads.
    EXPECT_EQ(UserDefaults::standard()->value(TarvikOrbPetWindow::originKey), json::Value::array({moved.x, moved.y}));

    companion().show();
    expectNear(position(panel()), moved);
    EXPECT_NE(companion().motion(), firstMotion) << "every showing has its own motion, so the arrival plays again";
}

TEST_F(OrbPetWindowTest, ADragFollowsTheMouseAndStopsPastTheEdge)
{
    companion().show();
    const Rect visible = screen();
    const Point start = centre();
    press(start);
    EXPECT_TRUE(companion().motion()->held.peek());
    dragTo({start.x - 12, start.y});
    EXPECT_EQ(companion().motion()->drift.peek(), -12);
    dragTo({start.x - 5000, start.y + 5000});
    // The drift is the sideways step since the previous event, not since the press: from -12 to
    // -5000 is -4988. Measured from the press it would be -5000.
    EXPECT_EQ(companion().motion()->drift.peek(), 12 - 5000);
    // Both axes hit their limit here. The expected point is rounded because a QWindow sits at
    // whole coordinates, so a left limit of -63.33 becomes -63.
    expectNear(position(panel()),
               {std::round(visible.minX() - 190.0 / 3), std::round(visible.maxY() - 190 + 190.0 / 3)});
    release({start.x - 5000, start.y + 5000});
    EXPECT_FALSE(companion().motion()->held.peek());
    EXPECT_EQ(companion().motion()->drift.peek(), 0) << "let go, the face springs back upright";
    EXPECT_FALSE(companion().ask()) << "a drag to the side is not a click";
}

TEST_F(OrbPetWindowTest, AClickOpensTheAskPanelAndASecondClosesIt)
{
    companion().show();
    // Sideways travel under 3 points counts as a click however far the mouse went up or down, and
    // exactly 3 points is already a drag.
    const struct {
        const char* gesture;
        Point by;
        bool opens;
    } gestures[] = {
        {"a click", {0, 0}, true},
        {"a wobble under 3 points", {2, 1}, true},
        {"a drag up", {0, -60}, true}, // only sideways travel counts
        {"a drag of 3 points to the side", {3, 0}, false},
    };
    for (const auto& entry : gestures) {
        SCOPED_TRACE(entry.gesture);
        // Each gesture may have left the companion elsewhere, so the starting point is taken again
        // every time.
        const Point start = centre();
        drag(start, {start.x + entry.by.x, start.y + entry.by.y});
        ASSERT_EQ(companion().ask() != nullptr, entry.opens);
        if (!entry.opens)
            continue;
        const QWindow& ask = *companion().ask()->window();
        // The ask panel is placed by where the companion stands after the gesture, which for the
        // drag up is no longer where it was pressed.
        const Rect at{double(panel().x()), double(panel().y()), 190, 190};
        expectNear(position(const_cast<QWindow&>(ask)), TarvikOrbPetWindow::askOrigin(at, screen()));
        EXPECT_EQ(ask.mask(), QRegion(0, 0, 460, 132)) << "the room for the lists below takes no clicks";
        const Point again = centre();
        // A press, a move and a release at the same point make a click without any travel.
        drag(again, again);
        EXPECT_FALSE(companion().ask()) << "a second click closes it";
    }
}

TEST_F(OrbPetWindowTest, AQuestionTypedInTheAskPanelGoesToTheAgentAndClosesIt)
{
    std::vector<std::pair<std::string, std::string>> asked;
    companion().onAsk = [&](const std::string& agent, const std::string& message) {
        asked.emplace_back(agent, message);
    };
    // The handler and the agent are set before the panel opens, and the question must arrive with
    // this agent's name.
    companion().askAgent = "luna";
    companion().show();
    companion().toggleAsk();
    ASSERT_TRUE(companion().ask());
    QCoreApplication::processEvents();
    typeIntoAsk("why?");
    // Comparing the whole list also shows that Return sent the question once and that the typed
    // characters sent nothing by themselves.
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{{"luna", "why?"}}));
    EXPECT_FALSE(companion().ask());

    // Opened again so that hide() has an ask panel to close along with the companion. With both
    // gone, a further toggle must leave ask() null.
    companion().toggleAsk();
    companion().hide();
    EXPECT_FALSE(companion().ask()) << "switching off closes the ask panel too";
    EXPECT_FALSE(companion().panel());
    companion().toggleAsk();
    EXPECT_FALSE(companion().ask()) << "no ask panel without the companion";
}

} // namespace tarvik::testing
