#pragma once

#include <string>
#include <utility>

// The relay link for pairing across networks. Pairing comes with the device link; until then the
// relay only keeps its endpoint and never connects.
class TarvikLinkRelay {
public:
    explicit TarvikLinkRelay(std::string endpoint) : m_endpoint(std::move(endpoint)) {}
    TarvikLinkRelay(const TarvikLinkRelay&) = delete;
    TarvikLinkRelay& operator=(const TarvikLinkRelay&) = delete;

    const std::string& endpoint() const { return m_endpoint; }

private:
    std::string m_endpoint;
};
