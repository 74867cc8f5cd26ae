#pragma once

#include "TarvikPlatform/Task.hpp"
#include "TarvikPlatform/UniqueFd.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvik {
class MainQueue;
}

// One running application per person. The first instance listens on a local socket in a folder
// only the person can enter; a later one (started by the desktop for a "viruviredaro://" link)
// hands its links to the running instance over that socket and ends.
class TarvikInstanceLink {
public:
    using LinkHandler = std::function<void(const std::string& link)>;

    // $XDG_RUNTIME_DIR/viruviredaro/instance.sock, else a private folder under the temporary one.
    static std::filesystem::path defaultSocketPath();

    // Listens at `socket` unless another instance answers there (then nothing). Links handed
    // over reach `onLink` on `queue`, one call per link, in the order they were sent.
    static std::unique_ptr<TarvikInstanceLink> becomePrimary(const std::filesystem::path& socket,
                                                             tarvik::MainQueue& queue, LinkHandler onLink);
    // Hands the links to the running instance; false when none answers.
    static bool handOff(const std::filesystem::path& socket, const std::vector<std::string>& links);

    ~TarvikInstanceLink();
    TarvikInstanceLink(const TarvikInstanceLink&) = delete;
    TarvikInstanceLink& operator=(const TarvikInstanceLink&) = delete;

private:
    TarvikInstanceLink(std::filesystem::path socket, tarvik::UniqueFd listener, tarvik::UniqueFd wakeReader,
                       tarvik::UniqueFd wakeWriter);

    std::filesystem::path m_socket;
    tarvik::UniqueFd m_listener;
    tarvik::UniqueFd m_wakeReader;
    tarvik::UniqueFd m_wakeWriter;
    tarvik::Task m_accepting;
};
