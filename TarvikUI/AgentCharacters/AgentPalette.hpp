#pragma once

#include "TarvikUI/AgentCharacters/AgentLook.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TarvikUIBundle;

// The looks one resource bundle's "AgentPalette" holds, read once when made: every look in file
// order, and the built-in ones (all but the "made" template). A resource that is missing or does
// not read whole gives no looks at all, silently.
class TarvikAgentLooks {
public:
    explicit TarvikAgentLooks(const TarvikUIBundle& bundle);
    explicit TarvikAgentLooks(std::vector<TarvikAgentLook> loaded);

    const std::vector<TarvikAgentLook>& all() const { return m_all; }
    const std::vector<TarvikAgentLook>& sanctioned() const { return m_loaded; }
    // The first built-in look with this id.
    std::optional<TarvikAgentLook> look(std::string_view id) const;
    // The look of an agent the person made: the colours of the first built-in look of its role,
    // else those of the "made" template, else a grey set; rhythms that follow its id and name.
    TarvikAgentLook custom(const std::string& id, const std::string& name, const std::string& handle,
                           const std::string& role) const;

private:
    std::vector<TarvikAgentLook> m_loaded;
    std::vector<TarvikAgentLook> m_all;
};

// The looks of the interface module's own bundle, read on first use, once per process.
struct TarvikAgentPalette {
    static const TarvikAgentLooks& shared();

    static const std::vector<TarvikAgentLook>& all() { return shared().all(); }
    static const std::vector<TarvikAgentLook>& sanctioned() { return shared().sanctioned(); }
    static std::optional<TarvikAgentLook> look(std::string_view id) { return shared().look(id); }
    // `handle` is accepted and not used: the look follows the id, the name and the role.
    static TarvikAgentLook custom(const std::string& id, const std::string& name, const std::string& handle,
                                  const std::string& role)
    {
        return shared().custom(id, name, handle, role);
    }
    // A number from 0 up to `count` that depends only on the bytes of `text`, the same on every
    // run and machine: FNV-1a 64 of the bytes modulo the count; 0 for a count below 1.
    static int stableIndex(std::string_view text, int count);
};
