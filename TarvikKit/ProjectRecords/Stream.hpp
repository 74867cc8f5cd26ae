#pragma once

#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/SerialQueue.hpp"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tarvik {

// Where a consumer wants its values delivered: the poster of the main queue, or of a queue a
// worker pumps. Values arrive there one job after another, so the queue must run its jobs in order.
using StreamQueue = std::function<void(tarvik::MainQueue::Job)>;

// What a stream's producer and its consumer share. The producer (jobs of a repository's queue,
// which hold the channel weakly) yields values and finishes; the consumer's Stream owns it, and
// dropping that ends the stream and stops the producer. Values are kept, in order and without
// limit, until the consumer's queue takes them.
template <class T>
class StreamChannel : public std::enable_shared_from_this<StreamChannel<T>> {
public:
    static std::shared_ptr<StreamChannel> make() { return std::shared_ptr<StreamChannel>(new StreamChannel()); }

    // Ignored once the stream has ended.
    void yield(T value)
    {
        StreamQueue post;
        {
            std::lock_guard lock(m_mutex);
            if (m_cancelled || m_finished)
                return;
            m_buffer.push_back(std::move(value));
            post = drainPoster();
        }
        if (post)
            post(drainJob());
    }

    // The consumer is told after the values before it; the producer's timer stops.
    void finish()
    {
        tarvik::MainQueue::Timer producer;
        StreamQueue post;
        {
            std::lock_guard lock(m_mutex);
            if (m_cancelled || m_finished)
                return;
            m_finished = true;
            producer = std::move(m_producer);
            post = drainPoster();
        }
        if (post)
            post(drainJob());
    }

    // Finished by the producer or ended by the consumer.
    bool hasEnded() const
    {
        std::lock_guard lock(m_mutex);
        return m_cancelled || m_finished;
    }

    // The timer that makes the next values: kept while the stream lasts, stopped when it ends.
    void keepProducer(tarvik::MainQueue::Timer timer)
    {
        std::lock_guard lock(m_mutex);
        if (!m_cancelled && !m_finished)
            std::swap(m_producer, timer);
    }

    void listen(StreamQueue queue, std::function<void(T)> onValue, std::function<void()> onFinish)
    {
        StreamQueue post;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue)
                throw std::logic_error("a stream has one consumer");
            m_queue = std::move(queue);
            m_onValue = std::move(onValue);
            m_onFinish = std::move(onFinish);
            if (!m_buffer.empty() || m_finished)
                post = drainPoster();
        }
        if (post)
            post(drainJob());
    }

    void cancel()
    {
        tarvik::MainQueue::Timer producer;
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_buffer.clear();
        producer = std::move(m_producer);
    }

private:
    StreamChannel() = default;

    // The queue to post a drain to, when a consumer listens and no drain is on its way already.
    // Called with m_mutex held.
    StreamQueue drainPoster()
    {
        if (!m_queue || m_drainPending)
            return {};
        m_drainPending = true;
        return m_queue;
    }

    tarvik::MainQueue::Job drainJob()
    {
        return [weak = this->weak_from_this()] {
            if (const auto self = weak.lock())
                self->drain();
        };
    }

    // On the consumer's queue: the callbacks run outside the lock, so they may end the stream.
    void drain()
    {
        std::deque<T> values;
        bool finishing = false;
        {
            std::lock_guard lock(m_mutex);
            m_drainPending = false;
            if (m_cancelled)
                return;
            values.swap(m_buffer);
            finishing = m_finished && !m_finishDelivered;
            m_finishDelivered = m_finishDelivered || finishing;
        }
        for (T& value : values) {
            if (isCancelled())
                return;
            m_onValue(std::move(value));
        }
        if (finishing && m_onFinish && !isCancelled())
            m_onFinish();
    }

    bool isCancelled() const
    {
        std::lock_guard lock(m_mutex);
        return m_cancelled;
    }

    mutable std::mutex m_mutex;
    std::deque<T> m_buffer;
    bool m_finished = false;
    bool m_finishDelivered = false;
    bool m_cancelled = false;
    bool m_drainPending = false;
    StreamQueue m_queue;
    std::function<void(T)> m_onValue;
    std::function<void()> m_onFinish;
    tarvik::MainQueue::Timer m_producer;
};

// The consumer's handle on an asynchronous stream of values. Its producer starts when the stream
// is made and keeps what it yields until `forEach` names where to deliver it. Dropping the handle,
// or `cancel`, ends the stream: the producer stops and nothing more is delivered.
template <class T>
class Stream {
public:
    Stream() = default;
    explicit Stream(std::shared_ptr<StreamChannel<T>> channel) : m_channel(std::move(channel)) {}
    Stream(Stream&&) noexcept = default;
    Stream& operator=(Stream&& other) noexcept
    {
        if (this != &other) {
            cancel();
            m_channel = std::move(other.m_channel);
        }
        return *this;
    }
    ~Stream() { cancel(); }

    // Every value, in order, then `onFinish` when the producer finishes, each as a job posted to
    // `queue`. Once per stream.
    void forEach(StreamQueue queue, std::function<void(T)> onValue, std::function<void()> onFinish = {})
    {
        if (m_channel)
            m_channel->listen(std::move(queue), std::move(onValue), std::move(onFinish));
    }

    void cancel()
    {
        if (const auto channel = std::exchange(m_channel, nullptr))
            channel->cancel();
    }

private:
    std::shared_ptr<StreamChannel<T>> m_channel;
};

// The streams a repository feeds, so that the consumers hear the end when the repository goes
// while they still listen. Any thread may add.
class StreamRegistry {
public:
    template <class T>
    void add(const std::shared_ptr<StreamChannel<T>>& channel)
    {
        std::weak_ptr<StreamChannel<T>> weak = channel;
        std::unique_lock lock(m_mutex);
        if (m_closed) {
            lock.unlock();
            channel->finish();
            return;
        }
        std::erase_if(m_entries, [](const Entry& entry) { return entry.alive.expired(); });
        m_entries.push_back({weak, [weak] {
                                 if (const auto alive = weak.lock())
                                     alive->finish();
                             }});
    }

    // Finishes every stream still open, and any added later.
    void finishAll()
    {
        std::vector<Entry> entries;
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            entries.swap(m_entries);
        }
        for (const Entry& entry : entries)
            entry.finish();
    }

private:
    struct Entry {
        std::weak_ptr<void> alive;
        std::function<void()> finish;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    bool m_closed = false;
};

// The polls of a repository's open streams, all on one repeating timer of its queue: a thousand
// idle streams cost one wake-up an interval, not a thousand. Each stream is looked at once as soon
// as it is added, then at every tick until it ends; its `look` feeds it and may finish it. Declare
// it before the queue, so that the queue has stopped before the polls go.
class StreamPolls {
public:
    StreamPolls(tarvik::SerialQueue& queue, tarvik::MainQueue::Duration interval)
        : m_state(std::make_shared<State>(queue, interval))
    {}
    StreamPolls(const StreamPolls&) = delete;
    StreamPolls& operator=(const StreamPolls&) = delete;

    template <class T, class Look>
    void add(const std::shared_ptr<StreamChannel<T>>& channel, Look look)
    {
        std::function<bool()> poll = [weak = std::weak_ptr<StreamChannel<T>>(channel),
                                      look = std::move(look)]() mutable {
            const auto alive = weak.lock();
            if (!alive || alive->hasEnded())
                return false;
            look(*alive);
            return !alive->hasEnded();
        };
        m_state->queue.post([weak = std::weak_ptr<State>(m_state), poll = std::move(poll)]() mutable {
            const auto state = weak.lock();
            if (state && poll())
                state->keep(std::move(poll), weak);
        });
    }

private:
    // Touched only by jobs of the queue.
    struct State {
        State(tarvik::SerialQueue& queue, tarvik::MainQueue::Duration interval) : queue(queue), interval(interval) {}

        void keep(std::function<bool()> poll, const std::weak_ptr<State>& self)
        {
            polls.push_back(std::move(poll));
            if (!timer.isActive())
                timer = queue.every(interval, [self] {
                    if (const auto state = self.lock())
                        std::erase_if(state->polls, [](std::function<bool()>& each) { return !each(); });
                });
        }

        tarvik::SerialQueue& queue;
        const tarvik::MainQueue::Duration interval;
        std::vector<std::function<bool()>> polls;
        tarvik::MainQueue::Timer timer;
    };
    std::shared_ptr<State> m_state;
};

} // namespace tarvik
