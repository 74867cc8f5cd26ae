/*
 * Keeps intents in arrival order, except that an urgent one goes to the front.
 */
#include "TarvikKit/LiveIntents/IntentQueue.hpp"

#include <algorithm>

std::vector<TarvikLiveIntent> TarvikIntentQueue::pending() const
{
    std::vector<TarvikLiveIntent> plain;
    std::copy_if(m_intents.begin(), m_intents.end(), std::back_inserter(plain),
                 [](const TarvikLiveIntent& intent) { return !intent.isUrgent(); });
    return plain;
}

void TarvikIntentQueue::append(TarvikLiveIntent intent)
{
    if (!intent.isUrgent()) {
        m_intents.push_back(std::move(intent));
        return;
    }
    // Removing the old urgent intent before inserting keeps the front the only urgent place: with
    // stop, A, B queued, a cancel gives cancel, A, B.
    std::erase_if(m_intents, [](const TarvikLiveIntent& queued) { return queued.isUrgent(); });
    m_intents.insert(m_intents.begin(), std::move(intent));
}

std::optional<TarvikLiveIntent> TarvikIntentQueue::next()
{
    if (m_intents.empty())
        return std::nullopt;
    auto first = std::move(m_intents.front());
    // Erasing shifts the rest forward, so the order holds.
    m_intents.erase(m_intents.begin());
    return first;
}
