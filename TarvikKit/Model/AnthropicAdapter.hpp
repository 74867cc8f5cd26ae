#pragma once

#include "TarvikKit/Model/ProviderAdapter.hpp"

#include <string>

// Anthropic's Messages interface, with extended thinking when the model choice names an effort.
class TarvikAnthropicAdapter final : public TarvikProviderAdapter {
public:
    explicit TarvikAnthropicAdapter(std::string endpoint) : m_endpoint(std::move(endpoint)) {}

    // Anthropic's smallest accepted thinking budget.
    static constexpr std::int64_t minimumThinkingBudget = 1024;

    const std::string& providerID() const override { return m_providerID; }
    const std::string& endpoint() const { return m_endpoint; }

    tarvik::http::Request encode(const TarvikModelRequest& request, const std::string& key) const override;
    TarvikModelReply decode(std::string_view body) const override;
    TarvikModelFailure failure(std::int64_t status, std::string_view body) const override;

    // Whether a content block of this "type" is the model's thinking, which goes back with it.
    static bool isThinkingBlock(std::string_view type);
    // A "stop_reason", read alike in whole answers and streams.
    static TarvikStopReason stopReason(std::string_view reason);
    // The HTTP status that stands for the "type" of an error sent inside a stream.
    static std::int64_t statusOfErrorType(std::string_view type);

private:
    std::string m_providerID = "anthropic";
    std::string m_endpoint;
};
