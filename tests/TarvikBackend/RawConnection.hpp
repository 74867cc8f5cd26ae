#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace tarvik::testing {

// A raw connection, for requests no well-behaved client would send.
class RawConnection {
public:
    // `from` is the loopback address the connection comes from: 127.0.0.2 stands in for a second
    // client.
    explicit RawConnection(int port, const char* from = "127.0.0.1")
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &source.sin_addr);
        EXPECT_EQ(::bind(m_socket, reinterpret_cast<sockaddr*>(&source), sizeof source), 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~RawConnection() { ::close(m_socket); }

    void send(const std::string& bytes)
    {
        EXPECT_EQ(::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Tells the server nothing more will be sent.
    void endSending() { ::shutdown(m_socket, SHUT_WR); }
    // What arrives first, waiting at most `limit`; empty when nothing came.
    std::string readSome(std::chrono::seconds limit)
    {
        const timeval wait{static_cast<time_t>(limit.count()), 0};
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char buffer[4096];
        const ssize_t count = ::recv(m_socket, buffer, sizeof buffer, 0);
        return count > 0 ? std::string(buffer, static_cast<std::size_t>(count)) : std::string();
    }
    // Whether the server closes the connection within `limit`, with nothing more to read.
    bool closedByServer(std::chrono::seconds limit)
    {
        const timeval wait{static_cast<time_t>(limit.count()), 0};
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char byte;
        return ::recv(m_socket, &byte, 1, 0) == 0;
    }
    // Everything until the server closes the connection.
    std::string readToEnd()
    {
        std::string received;
        char buffer[4096];
        for (ssize_t count; (count = ::recv(m_socket, buffer, sizeof buffer, 0)) > 0;)
            received.append(buffer, static_cast<std::size_t>(count));
        return received;
    }

    // The head of the server's answer up to its blank line; empty when the connection ended first.
    std::string readHead()
    {
        std::string head;
        char byte;
        while (!head.ends_with("\r\n\r\n") && ::recv(m_socket, &byte, 1, 0) == 1)
            head += byte;
        return head.ends_with("\r\n\r\n") ? head : std::string();
    }

private:
    int m_socket = -1;
};

} // namespace tarvik::testing
