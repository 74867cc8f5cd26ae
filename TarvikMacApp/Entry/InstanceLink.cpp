/*
 * Lets the first instance own a local socket and later ones pass their links to it. Becoming
 * primary probes the socket, replaces a stale one and starts a task that takes one connection at a
 * time, reads lines until the sender closes and posts each link to the main queue. Handing off
 * writes the same line format from the other end. A pipe held by the object wakes the accepting
 * task so that the destructor can end it.
 */
#include "TarvikMacApp/Entry/InstanceLink.hpp"

#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Text.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Enough for any link; a peer that sends more is cut off.
constexpr std::size_t instanceLinkMaxBytes = 64 * 1024;

std::optional<sockaddr_un> instanceLinkAddress(const std::filesystem::path& socket)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = socket.string();
    // sun_path also has to hold the terminating zero: with its 108 bytes on Linux, a path of 107
    // bytes fits and one of 108 is refused rather than cut short.
    if (text.size() >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

tarvik::UniqueFd instanceLinkConnect(const std::filesystem::path& socket)
{
    const auto address = instanceLinkAddress(socket);
    if (!address)
        return {};
    tarvik::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return {};
    return fd;
}

// Reads what one later instance sent: links, one a line, until it closes.
std::vector<std::string> instanceLinkReceive(int connection)
{
    std::string received;
    char buffer[4096];
    // The size is tested before each read, so up to 4095 bytes beyond the limit can still come in.
    // An error, the receive timeout included, ends the loop as a close does, and what arrived
    // until then is still split into links.
    while (received.size() < instanceLinkMaxBytes) {
        const ssize_t count = ::read(connection, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(count));
    }
    std::vector<std::string> links;
    for (const auto line : tarvik::text::splitDroppingEmpty(received, '\n'))
        links.emplace_back(line);
    return links;
}

} // namespace

std::filesystem::path TarvikInstanceLink::defaultSocketPath()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::filesystem::path(runtime) / "viruviredaro" / "instance.sock";
    return tarvik::folders::temporary() / ("viruviredaro-" + std::to_string(::getuid())) / "instance.sock";
}

std::unique_ptr<TarvikInstanceLink> TarvikInstanceLink::becomePrimary(const std::filesystem::path& socket,
                                                                      tarvik::MainQueue& queue, LinkHandler onLink)
{
    // This probe sends nothing, so the running instance reads an end at once and posts no link.
    // Null is also returned when the socket cannot be set up, so it does not prove that another
    // instance runs.
    if (instanceLinkConnect(socket))
        return nullptr;
    // The socket is bound under a name of its own and moved into place only once it listens, so a
    // later instance never meets a socket there that refuses it and takes it for a leftover.
    const std::filesystem::path pending = socket.parent_path() /
                                          ("." + socket.filename().string() + "." + std::to_string(::getpid()));
    // Both paths are checked before any file is removed. The pending one is the longer:
    // instance.sock becomes .instance.sock.4242 for process 4242.
    const auto address = instanceLinkAddress(pending);
    if (!address || !instanceLinkAddress(socket))
        return nullptr;
    std::error_code ignored;
    tarvik::folders::createPrivately(socket.parent_path(), ignored);
    // Nobody answers, so a socket file left here belongs to an instance that ended without tidying.
    std::filesystem::remove(socket, ignored);
    std::filesystem::remove(pending, ignored);

    tarvik::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // bind takes no mode, so the mask is what keeps the socket file closed to group and others. It
    // applies to the whole process and is put back at once.
    const mode_t previousMask = ::umask(0077);
    const bool bound = listener &&
                       ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    ::umask(previousMask);
    if (!bound || ::listen(listener.get(), 8) != 0 || ::rename(pending.c_str(), socket.c_str()) != 0) {
        std::filesystem::remove(pending, ignored);
        return nullptr;
    }
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0)
        return nullptr;

    std::unique_ptr<TarvikInstanceLink> link(
        new TarvikInstanceLink(socket, std::move(listener), tarvik::UniqueFd(wake[0]), tarvik::UniqueFd(wake[1])));
    // The task borrows the descriptors as plain numbers; they stay open because the destructor
    // joins it before the members close them. The handler is run by the main queue, not on this
    // thread.
    link->m_accepting = tarvik::Task([listenerFd = link->m_listener.get(), wakeFd = link->m_wakeReader.get(),
                                      post = queue.poster(), onLink = std::move(onLink)](std::stop_token stop) {
        while (!stop.stop_requested()) {
            pollfd watched[2] = {{listenerFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            // After an interrupted poll both revents are still 0 from the initialiser, so the loop
            // goes round and polls again.
            if (::poll(watched, 2, -1) < 0 && errno != EINTR)
                return;
            if (watched[1].revents != 0)
                return;
            if ((watched[0].revents & POLLIN) == 0)
                continue;
            tarvik::UniqueFd connection(::accept4(listenerFd, nullptr, nullptr, SOCK_CLOEXEC));
            if (!connection)
                continue;
            // A peer that never finishes must not keep later links waiting.
            const timeval patience{2, 0};
            ::setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
            for (auto& received : instanceLinkReceive(connection.get()))
                post([onLink, received = std::move(received)] { onLink(received); });
        }
    });
    return link;
}

bool TarvikInstanceLink::handOff(const std::filesystem::path& socket, const std::vector<std::string>& links)
{
    const tarvik::UniqueFd connection = instanceLinkConnect(socket);
    if (!connection)
        return false;
    std::string message;
    for (const auto& link : links) {
        // A line break would split one link into two.
        if (link.find_first_of("\r\n") == std::string::npos)
            message += link + "\n";
    }
    std::size_t written = 0;
    while (written < message.size()) {
        const ssize_t count = ::write(connection.get(), message.data() + written, message.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<std::size_t>(count);
    }
    // True means that the bytes were written, not that the links were handled. Returning closes
    // the connection, which tells the receiver that the list is complete.
    return true;
}

TarvikInstanceLink::TarvikInstanceLink(std::filesystem::path socket, tarvik::UniqueFd listener,
                                       tarvik::UniqueFd wakeReader, tarvik::UniqueFd wakeWriter)
    : m_socket(std::move(socket)),
      m_listener(std::move(listener)),
      m_wakeReader(std::move(wakeReader)),
      m_wakeWriter(std::move(wakeWriter))
{}

TarvikInstanceLink::~TarvikInstanceLink()
{
    // The order matters: the task may be blocked in a poll without a timeout, so the stop is
    // requested first, the byte then wakes it, and the join waits until it no longer uses the
    // descriptors.
    m_accepting.cancel();
    const char wakeByte = 0;
    [[maybe_unused]] const auto ignored = ::write(m_wakeWriter.get(), &wakeByte, 1);
    m_accepting.join();
    std::error_code removeFailure;
    std::filesystem::remove(m_socket, removeFailure);
}
