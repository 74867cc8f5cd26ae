/*
 * Forwards to one shared desktop notifier: the first call readies it, the second hands it a
 * finished agent's message.
 */
#include "TarvikUI/Chat/AgentNotice.hpp"

#include "TarvikPlatform/Uuid.hpp"
#include "TarvikViews/DesktopNotifier.hpp"

void TarvikAgentNotice::askIfNeeded()
{
    tarvik::views::DesktopNotifier::shared().prepare();
}

void TarvikAgentNotice::finished(const std::string& agent, const std::string& body)
{
    // The thread key is built from the agent's name, so two agents of the same name share one
    // thread.
    tarvik::views::DesktopNotifier::shared().post({agent,
                                                   body,
                                                   {{"sound-name", "message-new-instant"},
                                                    {"category", "im.received"},
                                                    {"x-tarvik-thread", "tarvik.agent." + agent},
                                                    {"x-tarvik-id", tarvik::Uuid::random().string()}}});
}
