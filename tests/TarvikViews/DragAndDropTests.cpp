/*
 * Checks drag gestures and drops, first with pointer calls on TestHost and at the end with Qt drag
 * events sent to a real window. dragScene lays out a source and a destination at fixed places, and
 * its callbacks write into a DropLog that the tests then read. The log is held by reference and
 * has to outlive the host or window. A drag runs as press, move and release in that order, because
 * distances and start positions are measured from the press.
 */
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tarvik::views;

namespace {

// `items` and `location` hold the latest drop, while `drops` counts the handler's calls.
// `targeted` keeps each value written to it in order, so a test can tell entering and leaving
// apart from never having been targeted.
struct DropLog {
    std::vector<DropItem> items;
    Point location;
    int drops = 0;
    std::vector<bool> targeted;
};

// A 100-point draggable square at the top left, and a 200 × 100 destination 200 points below it.
View dragScene(DropLog& log, std::vector<DropContentType> accepted, bool takes = true)
{
    // Reading gives the last value written, or false while the history is empty; writing appends
    // instead of replacing.
    auto targeted = Binding<bool>([&log] { return !log.targeted.empty() && log.targeted.back(); },
                                  [&log](bool value) { log.targeted.push_back(value); });
    // With no spacing the heights simply add up: the source covers 0 to 100, the gap 100 to 200
    // and the destination 200 to 300. The tests use literal points such as (50, 50) for the source
    // and (50, 150) for the gap, so a change here moves them too.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                  {View(Color::red).frame({.width = 100, .height = 100}).draggable("card 7").id("source"),
                   Spacer().frame({.height = 100}),
                   View(Color::blue)
                       .frame({.width = 200, .height = 100})
                       .onDrop(accepted, targeted,
                               [&log, takes](const std::vector<DropItem>& items, Point location) {
                                   // The log is filled in before `takes` is returned, so a
                                   // declined drop is recorded as well.
                                   log.items = items;
                                   log.location = location;
                                   ++log.drops;
                                   return takes;
                               })
                       .id("destination")})
        .frame({.width = 400, .height = 300, .alignment = Alignment::topLeading});
}

} // namespace

TEST(DragGesture, ReportsMovesPastTheMinimumDistanceInTheViewsOwnCoordinates)
{
    std::vector<DragGestureValue> changes;
    std::vector<DragGestureValue> ends;
    TestHost host(View(Color::green)
                      .frame({.width = 200, .height = 200})
                      .gesture(DragGesture(10)
                                   .onChanged([&](const DragGestureValue& v) { changes.push_back(v); })
                                   .onEnded([&](const DragGestureValue& v) { ends.push_back(v); })),
                  {400, 400});
    Rect frame = host.find(kind("DragGesture")).frame();
    // In the view's own coordinates this is (20, 30), which is what the gesture must report as its
    // start wherever the view lies in the window.
    Point start{frame.x + 20, frame.y + 30};

    // A press that moves less than the minimum distance is no drag: no change, no end.
    host.pointerDown(start);
    host.pointerDrag({start.x + 5, start.y});
    host.pointerUp({start.x + 5, start.y});
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(ends.empty());

    host.pointerDown(start);
    // Velocity needs time to pass between the press and the move; this moves the host's clock on
    // by 0.1 s.
    host.advance(0.1);
    host.pointerDrag({start.x + 20, start.y - 10});
    host.pointerUp({start.x + 20, start.y - 10});
    ASSERT_EQ(changes.size(), 2u); // the last move and the release position
    ASSERT_EQ(ends.size(), 1u);
    const DragGestureValue& end = ends.front();
    EXPECT_EQ(end.startLocation, (Point{20, 30}));
    // The start (20, 30) moved by (20, -10) gives (40, 20), again relative to the view.
    EXPECT_EQ(end.location, (Point{40, 20}));
    EXPECT_EQ(end.translation, (Size{20, -10}));
    // 20 points right in 0.1 s is 200 points per second; a flick carries on for a quarter second.
    EXPECT_DOUBLE_EQ(end.velocity.width, 200);
    // With that quarter second the width comes to 20 + 50 = 70 and the height to -10 - 25 = -35.
    // The predicted location adds the start, so its x is 20 + 70 = 90.
    EXPECT_DOUBLE_EQ(end.predictedEndTranslation.width, 20 + 200 * DragGesture::predictionSeconds);
    EXPECT_DOUBLE_EQ(end.predictedEndTranslation.height, -10 - 100 * DragGesture::predictionSeconds);
    EXPECT_DOUBLE_EQ(end.predictedEndLocation.x, 20 + end.predictedEndTranslation.width);
}

TEST(DragGesture, ZeroMinimumDistanceStartsAtThePress)
{
    std::vector<Size> translations;
    TestHost host(View(Color::green)
                      .frame({.width = 100, .height = 100})
                      .gesture(DragGesture(0).onChanged(
                          [&](const DragGestureValue& v) { translations.push_back(v.translation); })),
                  {100, 100});
    host.pointerDown({50, 50});
    host.pointerDrag({51, 50});
    // The press alone already reports a change with no translation, and the one-point move then
    // reports (1, 0). A positive minimum distance would have held both back.
    EXPECT_EQ(translations, (std::vector<Size>{{0, 0}, {1, 0}}));
}

TEST(DragAndDrop, DraggingAViewOntoADestinationTargetsItAndDropsItsItems)
{
    DropLog log;
    TestHost host(dragScene(log, {DropContentType::text}), {400, 300});
    Rect destination = host.find(id("destination")).frame();
    // 30 and 40 points inside the destination, which is also the location the drop handler must
    // receive.
    Point over{destination.x + 30, destination.y + 40};

    host.pointerDown({50, 50});
    host.pointerDrag({52, 51}); // under the drag threshold: nothing moves yet
    EXPECT_TRUE(log.targeted.empty());
    host.pointerDrag(over);
    EXPECT_EQ(log.targeted, (std::vector<bool>{true}));
    // This point lies in the gap between the two squares. Leaving writes false once, and coming
    // back targets the destination again before the release.
    host.pointerDrag({50, 150}); // off the destination again
    EXPECT_EQ(log.targeted, (std::vector<bool>{true, false}));
    host.pointerDrag(over);
    host.pointerUp(over);

    EXPECT_EQ(log.drops, 1);
    EXPECT_EQ(log.items, (std::vector<DropItem>{{DropContentType::text, "card 7"}}));
    EXPECT_EQ(log.location, (Point{30, 40}));
    // A finished drop also ends the targeting, so a highlight bound to it does not stay on.
    EXPECT_FALSE(log.targeted.back());
}

TEST(DragAndDrop, DropsLandOnlyWhereTheyAreAccepted)
{
    struct Case {
        const char* name;
        std::vector<DropContentType> accepted;
        Point release; // relative to the destination's top left
        bool dropped;
    };
    // A release 50 points above the destination falls into the gap at y = 150. The last case
    // releases inside but fails on the type, as the source carries text.
    const Case cases[] = {
        {"matching type, inside", {DropContentType::text}, {10, 10}, true},
        {"matching type, outside", {DropContentType::text}, {10, -50}, false},
        {"files only", {DropContentType::fileURL}, {10, 10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DropLog log;
        TestHost host(dragScene(log, c.accepted), {400, 300});
        Rect destination = host.find(id("destination")).frame();
        Point release{destination.x + c.release.x, destination.y + c.release.y};
        host.drag({50, 50}, release);
        EXPECT_EQ(log.drops, c.dropped ? 1 : 0);
        // A destination that was never targeted passes as well as one that was targeted and then
        // left; what must not remain is a final true.
        EXPECT_TRUE(log.targeted.empty() || !log.targeted.back());
    }
}

TEST(DragAndDrop, FilesFromTheDesktopReachFileDestinationsOnly)
{
    const std::vector<DropItem> files{{DropContentType::fileURL, "file:///tmp/notes.txt"},
                                      {DropContentType::fileURL, "file:///tmp/plan%20b.md"}};
    DropLog log;
    // The handler returns false here, so the test can tell a drop that was delivered from one that
    // was taken.
    TestHost host(dragScene(log, {DropContentType::fileURL}, false), {400, 300});
    Rect destination = host.find(id("destination")).frame();
    host.dragOver({destination.x + 5, destination.y + 5}, files);
    EXPECT_EQ(log.targeted, (std::vector<bool>{true}));
    host.dragExit();
    EXPECT_EQ(log.targeted, (std::vector<bool>{true, false}));
    // The destination declines: the drop reports it was not taken.
    EXPECT_FALSE(host.drop({destination.x + 5, destination.y + 5}, files));
    // The handler did run and saw both files although it declined them.
    EXPECT_EQ(log.items, files);

    DropLog textLog;
    TestHost textOnly(dragScene(textLog, {DropContentType::text}), {400, 300});
    // The result is false here too, but for another reason: the type does not match, so the
    // handler is not called and the count stays 0.
    EXPECT_FALSE(textOnly.drop({destination.x + 5, destination.y + 5}, files));
    EXPECT_EQ(textLog.drops, 0);
}

TEST(DragAndDrop, TheWindowTakesFilesDroppedFromOtherApplications)
{
    DropLog log;
    WindowHost window(dragScene(log, {DropContentType::fileURL}),
                      {.title = "drop", .defaultSize = {400, 300}, .minimumSize = {400, 300}});
    // No event loop runs in this test, so the pending window events are processed by hand and the
    // graph is updated and laid out. The drop position is looked up against those frames.
    window.show();
    window.window()->resize(400, 300);
    QCoreApplication::processEvents();
    window.graph().update();
    window.graph().layout({400, 300});

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/plan b.md"), QUrl("https://example.com/")});
    const QPointF over(80, 240); // 80, 40 inside the destination
    // sendEvent delivers at once, so the event can live on the stack and its accepted state can be
    // read straight afterwards.
    QDragEnterEvent enter(over.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.window(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(over, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.window(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Only local files count as files; the web address is left out.
    EXPECT_EQ(log.items, (std::vector<DropItem>{{DropContentType::fileURL, "file:///tmp/plan%20b.md"}}));
    // The destination starts at y = 200, so the window point (80, 240) becomes (80, 40).
    EXPECT_EQ(log.location, (Point{80, 40}));
}
