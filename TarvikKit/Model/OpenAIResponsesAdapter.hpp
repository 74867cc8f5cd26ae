#pragma once

#include "TarvikKit/Model/ProviderAdapter.hpp"

#include <string>

// OpenAI's Responses interface.
class TarvikOpenAIResponsesAdapter final : public TarvikProviderAdapter {
public:
    TarvikOpenAIResponsesAdapter(std::string providerID, std::string endpoint)
        : m_providerID(std::move(providerID)), m_endpoint(std::move(endpoint))
    {}

    static TarvikOpenAIResponsesAdapter openAI();
    // A response's "status" with, when it is "incomplete", the reason from its
    // "incomplete_details"; read alike in whole answers and streams. No status reads as finished.
    static TarvikStopReason stopReason(std::string_view status, std::string_view incompleteReason);

    const std::string& providerID() const override { return m_providerID; }
    const std::string& endpoint() const { return m_endpoint; }

    tarvik::http::Request encode(const TarvikModelRequest& request, const std::string& key) const override;
    TarvikModelReply decode(std::string_view body) const override;
    TarvikModelFailure failure(std::int64_t status, std::string_view body) const override;

private:
    std::string m_providerID;
    std::string m_endpoint;
};
