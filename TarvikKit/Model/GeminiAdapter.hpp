#pragma once

#include "TarvikKit/Model/ProviderAdapter.hpp"

#include <string>

// Google's Gemini generateContent operation (v1beta). The model id travels in the path.
class TarvikGeminiAdapter final : public TarvikProviderAdapter {
public:
    // `host`: scheme and host, no path, no trailing slash.
    explicit TarvikGeminiAdapter(std::string host) : m_host(std::move(host)) {}

    // Gemini signs some of the function calls it makes and wants each signature back, unchanged,
    // beside its call (under this key) when the conversation goes on.
    static constexpr const char* signatureKey = "thoughtSignature";
    // A reply keeps each call's signature as a reasoning block that names the call it belongs to.
    static std::string signatureBlock(const std::string& callID, const std::string& signature);

    const std::string& providerID() const override { return m_providerID; }
    const std::string& host() const { return m_host; }
    // A candidate's "finishReason", read alike in whole answers and streams. Gemini says "STOP"
    // also when it calls functions, so a reply with calls ends as tool use whatever it says.
    static TarvikStopReason stopReason(std::string_view reason);

    tarvik::http::Request encode(const TarvikModelRequest& request, const std::string& key) const override;
    TarvikModelReply decode(std::string_view body) const override;
    TarvikModelFailure failure(std::int64_t status, std::string_view body) const override;

private:
    std::string m_providerID = "google";
    std::string m_host;
};
