/*
 * Declares one adapter that serves several providers through three constructor values instead of
 * subclasses: the id named in failures, the address requests go to, and whether an effort is
 * accepted. The methods that use these values are const, so an adapter made by either factory
 * behaves the same on every call.
 */
#pragma once

#include "TarvikKit/Model/ProviderAdapter.hpp"

#include <string>

// Providers that speak the OpenAI chat-completions format (OpenAI itself and Moonshot).
class TarvikOpenAICompatibleAdapter final : public TarvikProviderAdapter {
public:
    TarvikOpenAICompatibleAdapter(std::string providerID, std::string endpoint, bool acceptsEffort)
        : m_providerID(std::move(providerID)), m_endpoint(std::move(endpoint)), m_acceptsEffort(acceptsEffort)
    {}

    static TarvikOpenAICompatibleAdapter openAI();
    static TarvikOpenAICompatibleAdapter kimi();
    // A choice's "finish_reason", read alike in whole answers and streams.
    static TarvikStopReason stopReason(std::string_view reason);

    const std::string& providerID() const override { return m_providerID; }
    const std::string& endpoint() const { return m_endpoint; }
    bool acceptsEffort() const { return m_acceptsEffort; }

    tarvik::http::Request encode(const TarvikModelRequest& request, const std::string& key) const override;
    TarvikModelReply decode(std::string_view body) const override;
    TarvikModelFailure failure(std::int64_t status, std::string_view body) const override;

private:
    std::string m_providerID;
    std::string m_endpoint;
    // Passed to the request writer on each encode; when false, the body carries no
    // "reasoning_effort".
    bool m_acceptsEffort;
};
