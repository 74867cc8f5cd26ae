#include "TarvikKit/Model/ModelGateway.hpp"

#include "TarvikKit/Model/AnthropicAdapter.hpp"
#include "TarvikKit/Model/GeminiAdapter.hpp"
#include "TarvikKit/Model/ModelRequest.hpp"
#include "TarvikKit/Model/ModelTable.hpp"
#include "TarvikKit/Model/OpenAICompatibleAdapter.hpp"
#include "TarvikKit/Model/OpenAIResponsesAdapter.hpp"
#include "TarvikKit/Model/Relay.hpp"
#include "TarvikKit/Model/StreamedAnswer.hpp"
#include "TarvikKit/Model/Transport.hpp"
#include "TarvikKit/Model/WireShape.hpp"
#include "TarvikKit/Trust/SecretScanner.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Http.hpp"

#include <cassert>

namespace {

// Provider answers and client errors may echo what was sent; the key must not travel on in a
// failure, so its exact text and anything shaped like a credential are removed. A relayed call
// knows no key: only what is shaped like one goes.
std::string withoutKey(std::string text, const std::string& key)
{
    for (std::size_t at = key.empty() ? std::string::npos : text.find(key); at != std::string::npos;
         at = text.find(key, at)) {
        text.replace(at, key.size(), TarvikSecretScanner::removalMarker);
        at += TarvikSecretScanner::removalMarker.size();
    }
    return TarvikSecretScanner::redact(text).text;
}

TarvikModelFailure withoutKey(const TarvikModelFailure& failure, const std::string& key)
{
    TarvikModelFailure::Case value = failure.value();
    std::visit(
        [&](auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, TarvikModelFailure::ModelUnavailable> ||
                          std::is_same_v<C, TarvikModelFailure::Unsupported>)
                c.model = withoutKey(c.model, key);
            else if constexpr (std::is_same_v<C, TarvikModelFailure::RefusedByProvider> ||
                               std::is_same_v<C, TarvikModelFailure::Network> ||
                               std::is_same_v<C, TarvikModelFailure::MalformedReply>)
                c.message = withoutKey(c.message, key);
        },
        value);
    return TarvikModelFailure(std::move(value));
}

// A relay may bring the provider's event stream back rather than a whole answer: it is read
// through the shape's one stream decoder, as chat reads it, thinking signatures and all.
bool isEventStream(const tarvik::http::Response& response)
{
    const std::optional<std::string> type = response.header("content-type");
    return type && type->starts_with("text/event-stream");
}

TarvikModelReply streamedReply(const std::string& model, std::string_view body)
{
    TarvikStreamedAnswer answer(tarvik::wire::decoderOf(tarvik::wire::shapeOf(model)));
    answer.accept(body);
    // The last event counts also when the stream ended without its blank line.
    answer.accept("\n\n");
    return answer.assembler().finish();
}

} // namespace

TarvikModelGateway::TarvikModelGateway(const std::vector<std::shared_ptr<const TarvikProviderAdapter>>& adapters,
                                       std::shared_ptr<const TarvikTransport> transport, TarvikCredentials credentials,
                                       std::map<std::string, TarvikModelAbilities> abilities)
    : m_transport(std::move(transport)), m_credentials(std::move(credentials)), m_abilities(std::move(abilities))
{
    for (const auto& adapter : adapters) {
        [[maybe_unused]] const bool added = m_adapters.emplace(adapter->providerID(), adapter).second;
        assert(added && "provider ids of a gateway's adapters must be distinct");
    }
}

TarvikModelGateway TarvikModelGateway::standard(std::shared_ptr<const TarvikTransport> transport,
                                                TarvikCredentials credentials)
{
    return TarvikModelGateway(
        {
            std::make_shared<const TarvikAnthropicAdapter>("https://api.anthropic.com/v1/messages"),
            std::make_shared<const TarvikOpenAICompatibleAdapter>(TarvikOpenAICompatibleAdapter::openAI()),
            std::make_shared<const TarvikOpenAICompatibleAdapter>(TarvikOpenAICompatibleAdapter::kimi()),
            std::make_shared<const TarvikGeminiAdapter>("https://generativelanguage.googleapis.com"),
            std::make_shared<const TarvikOpenAIResponsesAdapter>(TarvikOpenAIResponsesAdapter::openAI()),
        },
        std::move(transport), std::move(credentials), {});
}

TarvikModelGateway TarvikModelGateway::relayed(std::shared_ptr<const TarvikRelay> relay)
{
    TarvikModelGateway gateway = standard(nullptr, TarvikCredentials{});
    gateway.m_relay = std::move(relay);
    return gateway;
}

TarvikModelReply TarvikModelGateway::ask(const TarvikModelRequest& request, std::stop_token stop) const
{
    const std::string& provider = request.model.provider;
    const std::string& model = request.model.model;
    const auto adapter = m_adapters.find(provider);
    if (adapter == m_adapters.end())
        throw TarvikModelFailure::modelUnavailable(provider, model);
    const std::optional<std::string> key = m_relay ? std::optional<std::string>("") : m_credentials.key(provider);
    if (!key)
        throw TarvikModelFailure::noCredentials(provider);
    if (const auto abilities = m_abilities.find(model);
        abilities != m_abilities.end() && !request.tools.empty() && !abilities->second.tools)
        throw TarvikModelFailure::unsupported("tool calling", model);

    tarvik::http::Response response;
    try {
        response = m_relay ? m_relay->send(request, std::move(stop))
                           : m_transport->send(adapter->second->encode(request, *key), std::move(stop));
    } catch (const TarvikModelFailure& failure) {
        throw withoutKey(failure, *key);
    } catch (const std::exception& error) {
        throw TarvikModelFailure::network(withoutKey(error.what(), *key));
    }
    if (response.status < 200 || response.status > 299)
        throw withoutKey(adapter->second->failure(response.status, response.body), *key);
    // What the reader says about a body it cannot read stays here: the body may echo the request,
    // and the failure travels on into the agent's state and history.
    try {
        if (m_relay && isEventStream(response))
            return streamedReply(model, response.body);
        return adapter->second->decode(response.body);
    } catch (const TarvikModelFailure& failure) {
        throw withoutKey(failure, *key);
    } catch (const tarvik::json::DecodeError&) {
        throw TarvikModelFailure::malformedReply("reply was not valid JSON");
    } catch (const std::exception& error) {
        throw TarvikModelFailure::malformedReply(withoutKey(error.what(), *key));
    }
}
