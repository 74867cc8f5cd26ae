#include "SilentBus.hpp" // the support library sees its own folder only through this path

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <stdexcept>
#include <system_error>

namespace tarvik::testing {

SilentBus::SilentBus(std::filesystem::path socket)
    : m_socket(std::move(socket)), m_listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    if (!m_listening)
        throw std::system_error(errno, std::generic_category(), "socket");
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const std::string path = m_socket.string();
    if (path.size() >= sizeof where.sun_path)
        throw std::invalid_argument("socket path too long: " + path);
    std::memcpy(where.sun_path, path.c_str(), path.size() + 1);
    // Connections wait in the backlog, taken by the kernel and never by anyone here.
    if (::bind(m_listening.get(), reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 ||
        ::listen(m_listening.get(), 64) != 0)
        throw std::system_error(errno, std::generic_category(), "listen on " + path);
}

} // namespace tarvik::testing
