#pragma once

#include "TarvikPlatform/MemorySecretStore.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tarvik::testing {

// A keyring that takes every question and answers none until the test calls `answer`, as a
// Secret Service that hangs does; from then on it answers from memory. What the test checks is
// the order of events (was the window drawn before any answer?), never a duration. Should the code
// under test wait for an answer on the thread that would call `answer`, the keyring answers by
// itself after a minute, so that the test fails instead of hanging.
class UnansweringKeyring final : public SecretStore {
public:
    // The items the keyring holds, filled before anything asks.
    MemorySecretStore& items() { return m_items; }

    // Whether it has answered yet, asked by the test or by itself.
    bool answering() const
    {
        std::lock_guard lock(m_mutex);
        return m_answering;
    }
    // Waits until a question is put to it, and says whether one was.
    bool waitUntilAsked()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_asked > 0; });
    }
    // Answers every question, waiting or to come.
    void answer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_answering = true;
        }
        m_changed.notify_all();
    }

    std::optional<std::string> get(std::string_view service, std::string_view account) override
    {
        waitForAnswer();
        return m_items.get(service, account);
    }
    bool contains(std::string_view service, std::string_view account) override
    {
        waitForAnswer();
        return m_items.contains(service, account);
    }
    void remove(std::string_view service, std::string_view account) override
    {
        waitForAnswer();
        m_items.remove(service, account);
    }

protected:
    void store(std::string_view service, std::string_view account, std::string_view value) override
    {
        waitForAnswer();
        m_items.set(service, account, value);
    }

private:
    void waitForAnswer()
    {
        std::unique_lock lock(m_mutex);
        ++m_asked;
        m_changed.notify_all();
        if (!m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_answering; }))
            m_answering = true;
    }

    MemorySecretStore m_items;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_answering = false;
    int m_asked = 0;
};

} // namespace tarvik::testing
