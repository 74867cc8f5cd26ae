/*
 * Advertises services and browses for them through the Avahi daemon, on one client driven by a
 * threaded poll that runs Avahi's callbacks on its own thread. A browse turns each new sighting
 * into a resolver, each resolved address into an entry, and each change of the entries into a
 * fresh list for the caller. Calls from other threads hold the poll lock, while the callbacks
 * already run under it. Handles share ownership of the discovery, so client and poll outlive every
 * advertisement and browse made from them.
 */
#include "TarvikPlatform/ServiceDiscovery.hpp"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

#include <map>
#include <mutex>

namespace tarvik {

namespace {

// One service as seen on one interface and protocol.
std::string discoveredServiceKey(const char* name, AvahiIfIndex interface, AvahiProtocol protocol)
{
    // The interface and protocol keep sightings of one name apart: "Desk" on interface 2 gives
    // "Desk@2/0" over IPv4 and "Desk@2/1" over IPv6. Browser events that concern no particular
    // service carry a null name, which becomes empty text.
    return std::string(name ? name : "") + "@" + std::to_string(interface) + "/" + std::to_string(protocol);
}

// The daemon's client on a thread of Avahi's own; every Avahi call is made under its lock.
class AvahiDiscovery final : public ServiceDiscovery, public std::enable_shared_from_this<AvahiDiscovery> {
public:
    AvahiDiscovery()
    {
        m_poll = avahi_threaded_poll_new();
        if (!m_poll)
            return;
        int error = 0;
        // With AVAHI_CLIENT_NO_FAIL a missing daemon still yields a client, left in the connecting
        // state, so a non-null result does not prove that a daemon answered. The state has to be
        // asked as well.
        m_client = avahi_client_new(avahi_threaded_poll_get(m_poll), AVAHI_CLIENT_NO_FAIL, nullptr, nullptr, &error);
        // Decided once, before the poll thread starts, and not updated afterwards: a daemon that
        // comes up later leaves this object unavailable.
        if (m_client && avahi_client_get_state(m_client) != AVAHI_CLIENT_CONNECTING &&
            avahi_client_get_state(m_client) != AVAHI_CLIENT_FAILURE)
            m_available = true;
        if (m_client)
            avahi_threaded_poll_start(m_poll);
    }
    ~AvahiDiscovery() override
    {
        // The thread is stopped first so that no callback can run while the client is freed; the
        // client goes before the poll because it is built on the poll's API.
        if (m_poll)
            avahi_threaded_poll_stop(m_poll);
        if (m_client)
            avahi_client_free(m_client);
        if (m_poll)
            avahi_threaded_poll_free(m_poll);
    }

    // Keeps one committed entry group published; freeing the group withdraws the service.
    class Advert final : public Handle {
    public:
        Advert(std::shared_ptr<AvahiDiscovery> owner, AvahiEntryGroup* group)
            : m_owner(std::move(owner)), m_group(group)
        {}
        ~Advert() override
        {
            // Takes the poll lock, so the handle has to be dropped on a thread other than the
            // poll's. The owner is released only after the body, which keeps the poll valid
            // through the unlock.
            avahi_threaded_poll_lock(m_owner->m_poll);
            avahi_entry_group_free(m_group);
            avahi_threaded_poll_unlock(m_owner->m_poll);
        }

    private:
        std::shared_ptr<AvahiDiscovery> m_owner;
        AvahiEntryGroup* m_group;
    };

    // Returns null when no daemon answered at construction or when the group cannot be created,
    // filled or committed. The group has no callback, so what becomes of it after the commit is
    // not reported.
    std::unique_ptr<Handle> advertise(const std::string& name, const std::string& type, std::uint16_t port) override
    {
        if (!m_available)
            return nullptr;
        avahi_threaded_poll_lock(m_poll);
        AvahiEntryGroup* group = avahi_entry_group_new(m_client, nullptr, nullptr);
        // Adding only fills the group, and nothing is published until the commit. The null test
        // comes first because the calls after it need a real group.
        if (group && (avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                                    name.c_str(), type.c_str(), nullptr, nullptr, port, nullptr) != 0 ||
                      avahi_entry_group_commit(group) != 0)) {
            avahi_entry_group_free(group);
            group = nullptr;
        }
        avahi_threaded_poll_unlock(m_poll);
        return group ? std::make_unique<Advert>(shared_from_this(), group) : nullptr;
    }

    // One running search: the browser finds names, a resolver per key finds the address, and
    // `m_found` holds what is resolved so far. The maps are touched only under the poll lock.
    class Browse final : public Handle {
    public:
        Browse(std::shared_ptr<AvahiDiscovery> owner, std::function<void(std::vector<Found>)> changed)
            : m_owner(std::move(owner)), m_changed(std::move(changed))
        {}
        ~Browse() override
        {
            // Once the lock is held no callback is running, and after the frees none can arrive
            // with this object as its context. `changed` runs under the same lock on the poll
            // thread, so it must not drop the handle itself.
            avahi_threaded_poll_lock(m_owner->m_poll);
            for (auto& [key, resolver] : m_resolvers)
                avahi_service_resolver_free(resolver);
            if (m_browser)
                avahi_service_browser_free(m_browser);
            avahi_threaded_poll_unlock(m_owner->m_poll);
        }

        static void browsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                            AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                            AvahiLookupResultFlags, void* context)
        {
            auto* self = static_cast<Browse*>(context);
            const std::string key = discoveredServiceKey(name, interface, protocol);
            // A repeated event for a known key starts no second resolver, which would overwrite
            // the first pointer and leave it unfreed.
            if (event == AVAHI_BROWSER_NEW && !self->m_resolvers.contains(key)) {
                self->m_resolvers[key] = avahi_service_resolver_new(self->m_owner->m_client, interface, protocol, name,
                                                                    type, domain, AVAHI_PROTO_UNSPEC,
                                                                    AvahiLookupFlags(0), resolved, self);
            } else if (event == AVAHI_BROWSER_REMOVE) {
                if (const auto found = self->m_resolvers.find(key); found != self->m_resolvers.end()) {
                    // The resolver is freed before the entry is erased, so it cannot put the
                    // service back afterwards.
                    avahi_service_resolver_free(found->second);
                    self->m_resolvers.erase(found);
                }
                self->m_found.erase(key);
                self->report();
            }
        }

        static void resolved(AvahiServiceResolver*, AvahiIfIndex interface, AvahiProtocol protocol,
                             AvahiResolverEvent event, const char* name, const char*, const char*, const char*,
                             const AvahiAddress* address, uint16_t port, AvahiStringList*, AvahiLookupResultFlags,
                             void* context)
        {
            auto* self = static_cast<Browse*>(context);
            // A failed resolution leaves the entries as they were and reports nothing.
            if (event != AVAHI_RESOLVER_FOUND || !address)
                return;
            char text[AVAHI_ADDRESS_STR_MAX];
            avahi_address_snprint(text, sizeof text, address);
            const std::string key = discoveredServiceKey(name, interface, protocol);
            // Assignment rather than insertion, since a live resolver may call again with a new
            // address or port. The host is the numeric address as text, and the key matches the
            // one `browsed` later removes.
            self->m_found[key] = {name ? name : "", text, port};
            self->report();
        }

        void report()
        {
            // One entry per service name: the same service seen on several interfaces is one.
            std::map<std::string, Found> byName;
            // `emplace` keeps the first entry of a name in key order: with "Desk@2/0" and
            // "Desk@3/0" present, the address from interface 2 is reported. The list comes out
            // sorted by name.
            for (const auto& [key, found] : m_found)
                byName.emplace(found.name, found);
            std::vector<Found> list;
            for (auto& [name, found] : byName)
                list.push_back(found);
            if (m_changed)
                m_changed(std::move(list));
        }

        std::shared_ptr<AvahiDiscovery> m_owner;
        std::function<void(std::vector<Found>)> m_changed;
        AvahiServiceBrowser* m_browser = nullptr;
        std::map<std::string, AvahiServiceResolver*> m_resolvers;
        std::map<std::string, Found> m_found;
    };

    std::unique_ptr<Handle> browse(const std::string& type, std::function<void(std::vector<Found>)> changed) override
    {
        if (!m_available)
            return nullptr;
        // On the heap because Avahi keeps the raw pointer as its callback context, and the address
        // must stay the same when the handle is moved to the caller.
        auto browse = std::make_unique<Browse>(shared_from_this(), std::move(changed));
        avahi_threaded_poll_lock(m_poll);
        browse->m_browser = avahi_service_browser_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.c_str(),
                                                      nullptr, AvahiLookupFlags(0), Browse::browsed, browse.get());
        avahi_threaded_poll_unlock(m_poll);
        return browse;
    }

private:
    AvahiThreadedPoll* m_poll = nullptr;
    AvahiClient* m_client = nullptr;
    bool m_available = false;
};

} // namespace

std::shared_ptr<ServiceDiscovery> ServiceDiscovery::system()
{
    // Has to be owned by a shared pointer, since `advertise` and `browse` call `shared_from_this`.
    return std::make_shared<AvahiDiscovery>();
}

} // namespace tarvik
