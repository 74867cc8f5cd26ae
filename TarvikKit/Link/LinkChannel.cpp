/*
 * Runs a pairing exchange on a socket, then carries frames over the TLS connection keyed by its
 * result. The constructor hands PskTlsConnection an opening step that yields the key, and two
 * handlers that feed the shared Reader. Reader gathers bytes, decodes them into frames and passes
 * these on; its finished flag lets only one ending be reported and holds back frames after it.
 * Sending skips the Reader and goes straight to the connection.
 */
#include "TarvikKit/Link/LinkChannel.hpp"

#include "TarvikKit/Link/LinkCodec.hpp"
#include "TarvikKit/Link/LinkExchange.hpp"
#include "TarvikPlatform/PskTls.hpp"

// What the connection's thread alone touches: the bytes not yet taken out as frames.
struct TarvikLinkChannel::Reader {
    std::string buffer;
    FrameCallback onFrame;
    CloseCallback onClose;
    std::atomic<bool> finished = false;
    // Set when the channel ends itself on a bad frame, so that the close that follows is not
    // reported a second time.
    std::function<void()> endConnection;

    void finish(std::optional<std::string> reason)
    {
        // exchange returns the old value, so when two endings meet only the first goes on to
        // onClose.
        if (finished.exchange(true))
            return;
        if (onClose)
            onClose(std::move(reason));
    }

    void ingest(const std::string& bytes)
    {
        if (finished)
            return;
        // A read may stop in the middle of a frame, so bytes are gathered here across calls.
        buffer += bytes;
        std::vector<TarvikLinkFrame> frames;
        try {
            frames = TarvikLinkCodec::decode(buffer);
        } catch (const TarvikLinkCodec::Failure&) {
            // Finishing comes first so that the reported reason is "bad frame" and not that of the
            // close below.
            finish("bad frame");
            endConnection();
            return;
        }
        for (auto& frame : frames) {
            // Tested again for each frame, since the destructor may set finished between two
            // frames of one batch.
            if (!finished && onFrame)
                onFrame(std::move(frame));
        }
    }
};

TarvikLinkChannel::TarvikLinkChannel(tarvik::UniqueFd socket, TarvikLinkRole role, const TarvikPairingCode& code,
                                     std::chrono::milliseconds handshakeTimeout, FrameCallback onFrame,
                                     CloseCallback onClose)
    : m_reader(std::make_shared<Reader>())
{
    m_reader->onFrame = std::move(onFrame);
    m_reader->onClose = std::move(onClose);
    m_reader->endConnection = [this] {
        if (m_connection)
            m_connection->close();
    };
    auto opening = [role, code](const tarvik::PskTlsConnection::Plain& plain,
                                std::string& refusal) -> std::optional<tarvik::Bytes> {
        TarvikLinkExchange exchange(role, code);
        const auto asText = [](const tarvik::Bytes& bytes) {
            return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        };
        // Both ends write their share before they read, so neither waits for the other to start.
        if (!plain.write(asText(exchange.share())))
            return std::nullopt;
        const auto peerShare = plain.read(TarvikLinkExchange::shareLength);
        if (!peerShare)
            return std::nullopt;
        const auto confirmation = exchange.receive(tarvik::crypto::bytesOf(*peerShare));
        // Set before the checks: from here on a missing or wrong confirmation gives up with this
        // reason, while earlier failures leave refusal as it was.
        refusal = std::string(wrongCode);
        if (!confirmation || !plain.write(asText(*confirmation)))
            return std::nullopt;
        const auto peerConfirmation = plain.read(TarvikLinkExchange::confirmationLength);
        if (!peerConfirmation || !exchange.confirm(tarvik::crypto::bytesOf(*peerConfirmation)))
            return std::nullopt;
        return exchange.key();
    };
    // The handlers hold their own references to the Reader, so it lives at least as long as they
    // do.
    m_connection = std::make_unique<tarvik::PskTlsConnection>(
        std::move(socket),
        role == TarvikLinkRole::host ? tarvik::PskTlsConnection::Side::server : tarvik::PskTlsConnection::Side::client,
        std::string(TarvikLinkService::identity), std::move(opening),
        tarvik::PskTlsConnection::Handlers{
            [reader = m_reader](std::string bytes) { reader->ingest(bytes); },
            [reader = m_reader](std::optional<std::string> reason) { reader->finish(std::move(reason)); }},
        handshakeTimeout);
}

TarvikLinkChannel::~TarvikLinkChannel()
{
    // Set first, so that the close caused by destroying the connection is not passed to onClose.
    m_reader->finished = true;
    m_connection.reset();
}

void TarvikLinkChannel::send(const TarvikLinkFrame& frame)
{
    try {
        m_connection->send(TarvikLinkCodec::encode(frame));
    } catch (const TarvikLinkCodec::Failure&) {
        // Too large for one frame: dropped, and the channel stays open.
    }
}

void TarvikLinkChannel::close()
{
    m_connection->close();
}
