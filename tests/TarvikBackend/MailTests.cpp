/*
 * Signs in with a mailed code from end to end. A fake SMTP server on a background thread records
 * what the backend sends, and the test cuts the code out of that record and verifies it. The fake
 * listens before the backend starts, because its port goes into the mail options. The record has
 * no lock: it is read only after the serving thread has been joined.
 */
#include "BackendSupport/BackendFixture.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace tarvik::testing {
namespace {

// A loopback SMTP server that takes one message and keeps what it was sent.
class FakeSmtpServer {
public:
    FakeSmtpServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed port lets the kernel pick a free one, which getsockname reads back below.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::jthread([this] { serveOne(); });
    }
    // Shutting the listener down wakes an accept that is still waiting, so the thread can end when
    // the member is destroyed.
    ~FakeSmtpServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
    }

    int port() const { return m_port; }
    // Everything the client sent; complete once the client has quit.
    std::string transcript()
    {
        // A thread can be joined once, so a second call would throw.
        m_thread.join();
        return m_transcript;
    }

private:
    void serveOne()
    {
        const int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0)
            return;
        const auto say = [&](const std::string& line) { ::send(connection, line.data(), line.size(), MSG_NOSIGNAL); };
        say("220 fake ESMTP\r\n");
        // TCP may split or merge lines, so bytes wait here until a CRLF completes one.
        std::string pending;
        bool inData = false;
        char buffer[1024];
        for (ssize_t count; (count = ::recv(connection, buffer, sizeof buffer, 0)) > 0;) {
            m_transcript.append(buffer, static_cast<std::size_t>(count));
            pending.append(buffer, static_cast<std::size_t>(count));
            for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                // Message lines get no reply; only a lone dot ends the message and is answered.
                if (inData) {
                    if (line == ".") {
                        inData = false;
                        say("250 queued\r\n");
                    }
                } else if (line.starts_with("DATA")) {
                    inData = true;
                    say("354 go on\r\n");
                } else if (line.starts_with("QUIT")) {
                    say("221 bye\r\n");
                    ::close(connection);
                    return;
                } else {
                    say("250 fake\r\n");
                }
            }
        }
        ::close(connection);
    }

    int m_listener = -1;
    int m_port = 0;
    std::string m_transcript;
    // Declared last so that it is destroyed, and joined, before the transcript it writes to.
    std::jthread m_thread;
};

class SignInMailTest : public BackendFixture {
protected:
    FakeSmtpServer smtp;
};

TEST_F(SignInMailTest, CodesGoByMailWhenAnSmtpServerIsSetAndNotToTheConsole)
{
    start([&](backend::BackendOptions& options) {
        options.mail.smtpURL = "smtp://127.0.0.1:" + std::to_string(smtp.port());
        options.mail.from = "codes@tarvik.test";
    });
    // Taken as it stands, the line break would let the address add a Bcc header of its own.
    EXPECT_EQ(post("/auth/v1/otp", {{"email", "ada@example.org\r\nBcc: eve@example.org"}}).status, 400);
    ASSERT_EQ(post("/auth/v1/otp", {{"email", "ada@example.org"}}).status, 200);
    const std::string transcript = smtp.transcript();
    EXPECT_NE(transcript.find("MAIL FROM:<codes@tarvik.test>"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("RCPT TO:<ada@example.org>"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("eve@example.org"), std::string::npos);
    EXPECT_TRUE(codeFor("ada@example.org").empty());
    const auto codeAt = transcript.find("Your sign-in code is ");
    ASSERT_NE(codeAt, std::string::npos);
    // The phrase is 21 characters long, and the six after it are the code.
    const std::string code = transcript.substr(codeAt + 21, 6);
    EXPECT_EQ(post("/auth/v1/verify", {{"email", "ada@example.org"}, {"token", code}, {"type", "email"}}).status, 200);
}

} // namespace
} // namespace tarvik::testing
