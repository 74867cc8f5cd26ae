#pragma once

#include <concepts>
#include <stop_token>
#include <thread>
#include <utility>

namespace tarvik {

// A handle to slow work running on its own worker thread. The work receives a stop token and is
// expected to return promptly once stop is requested. Dropping or replacing the handle cancels
// the work and waits for it to finish, so nothing it captured is used after the owner is gone.
class Task {
public:
    Task() = default;

    template <typename Work>
    requires std::invocable<Work, std::stop_token>
    explicit Task(Work&& work) : m_thread(std::forward<Work>(work)) {}

    Task(Task&&) noexcept = default;
    Task& operator=(Task&& other) noexcept
    {
        if (this != &other) {
            finish();
            m_thread = std::move(other.m_thread);
        }
        return *this;
    }
    ~Task() { finish(); }

    void cancel() { m_thread.request_stop(); }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool isRunning() const { return m_thread.joinable(); }
    std::stop_token stopToken() const { return m_thread.get_stop_token(); }

private:
    void finish()
    {
        if (!m_thread.joinable())
            return;
        m_thread.request_stop();
        // Work that drops its own handle cannot wait for itself; it is already winding down.
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }

    std::jthread m_thread;
};

} // namespace tarvik
