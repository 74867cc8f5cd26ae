#pragma once

#include "TarvikPlatform/Task.hpp"

#include <functional>
#include <list>
#include <memory>
#include <stop_token>

// Slow work a view hands to a worker thread. The work returns what to do with its result, which
// runs on the main thread; when the view goes, its running work is stopped and its result dropped.
namespace TarvikViewWork {

using Work = std::function<std::function<void()>(std::stop_token)>;
using Running = std::list<tarvik::Task>;

// Starts work through the view's `post` (ViewContext::poster); `running` is the view's own list,
// kept in its state, and each piece of work drops its handle once its result has been taken in.
std::function<void(Work)> starter(const std::shared_ptr<Running>& running,
                                  std::function<void(std::function<void()>)> post);

} // namespace TarvikViewWork
