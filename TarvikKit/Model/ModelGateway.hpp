#pragma once

#include "TarvikKit/Agent/ModelAbilities.hpp"
#include "TarvikKit/Model/Credentials.hpp"
#include "TarvikKit/Model/ModelReply.hpp"

#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

class TarvikProviderAdapter;
class TarvikRelay;
class TarvikTransport;
struct TarvikModelRequest;

// Makes one provider-neutral model call: picks the adapter named by the request's provider,
// fetches its key, lets the adapter build the request, sends it through the transport and lets
// the adapter read the answer. A relayed gateway hands the turn to its relay instead, which holds
// the keys and writes the request; a whole answer is read by the adapter, an event stream by the
// model's stream decoder. One exchange per call,
// never retried; immutable and shareable.
class TarvikModelGateway {
public:
    using Adapters = std::map<std::string, std::shared_ptr<const TarvikProviderAdapter>>;

    // Provider ids in `adapters` must be distinct.
    TarvikModelGateway(const std::vector<std::shared_ptr<const TarvikProviderAdapter>>& adapters,
                       std::shared_ptr<const TarvikTransport> transport, TarvikCredentials credentials,
                       std::map<std::string, TarvikModelAbilities> abilities = {});

    // The five standard providers: "anthropic", "openai", "kimi", "google", "openai-responses".
    static TarvikModelGateway standard(std::shared_ptr<const TarvikTransport> transport, TarvikCredentials credentials);
    // The standard providers' adapters reading what `relay` brings back.
    static TarvikModelGateway relayed(std::shared_ptr<const TarvikRelay> relay);

    const Adapters& adapters() const { return m_adapters; }
    const std::map<std::string, TarvikModelAbilities>& abilities() const { return m_abilities; }

    // Throws TarvikModelFailure only; a body that is not JSON is malformedReply "reply was not
    // valid JSON". Neither the provider key nor the reply's text appears in what it throws.
    TarvikModelReply ask(const TarvikModelRequest& request, std::stop_token stop = {}) const;

private:
    Adapters m_adapters;
    std::shared_ptr<const TarvikTransport> m_transport;
    std::shared_ptr<const TarvikRelay> m_relay;
    TarvikCredentials m_credentials;
    std::map<std::string, TarvikModelAbilities> m_abilities;
};
