#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvik {

// DNS service discovery over multicast DNS on the local network, through the system's Avahi
// daemon. Where no daemon answers, nothing is advertised or found.
class ServiceDiscovery {
public:
    struct Found {
        std::string name;
        std::string host;
        std::uint16_t port = 0;
        friend bool operator==(const Found&, const Found&) = default;
    };
    // Ends an advertisement or a browse when dropped.
    class Handle {
    public:
        virtual ~Handle() = default;
    };

    // A connection to the Avahi daemon on the system bus.
    static std::shared_ptr<ServiceDiscovery> system();

    virtual ~ServiceDiscovery() = default;
    // Advertises `name` of `type` ("_tarvik._tcp") at `port` in the default domain.
    virtual std::unique_ptr<Handle> advertise(const std::string& name, const std::string& type, std::uint16_t port) = 0;
    // Every change reports the whole set of resolved services, on the discovery's own thread.
    virtual std::unique_ptr<Handle> browse(const std::string& type,
                                           std::function<void(std::vector<Found>)> changed) = 0;
};

} // namespace tarvik
