#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Views.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

using namespace tarvik::views;

namespace {

struct Status {
    tarvik::views::Tracked<std::string> text{"waiting"};
};

struct StatusView {
    Status* status;
    View body() const { return Text(status->text.get()); }
};

bool shows(detail::Graph& graph, const std::string& text)
{
    std::function<bool(detail::Node&)> visit = [&](detail::Node& node) {
        if (node.desc && node.desc->text(node) == text)
            return true;
        for (auto& child : node.children) {
            if (visit(*child))
                return true;
        }
        return false;
    };
    return graph.root() && visit(*graph.root());
}

} // namespace

TEST(WindowHost, RunsWhatAWorkerThreadPostsToTheMainQueue)
{
    Status status;
    WindowHost window(StatusView{&status}, {.title = "Main queue", .defaultSize = {240, 120}});
    window.show();
    const auto mainThread = std::this_thread::get_id();
    std::atomic<bool> ranOnMainThread{false};
    std::jthread worker([&] {
        tarvik::MainQueue::shared().post([&] {
            ranOnMainThread = std::this_thread::get_id() == mainThread;
            status.text = "from the worker";
        });
    });
    worker.join();

    // The test's thread runs Qt's event loop, as the application's main thread does, until the
    // window shows the change; the limit only keeps a broken build from hanging.
    QElapsedTimer limit;
    limit.start();
    while (!shows(window.graph(), "from the worker") && limit.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(ranOnMainThread);
    EXPECT_TRUE(shows(window.graph(), "from the worker"));
}
