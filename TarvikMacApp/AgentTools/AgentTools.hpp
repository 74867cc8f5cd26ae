#pragma once

#include "TarvikMacApp/AgentTools/BackendFunction.hpp"
#include "TarvikMacApp/AgentTools/WebClient.hpp"
#include "TarvikMacApp/Pipeline/Tooling.hpp"
#include "TarvikUI/Connectors/Connector.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// Every tool an agent may call besides the command tool: their declarations, which of them are
// offered for one reply, and running one call into a note for the person and an observation for
// the model.
class TarvikMacAgentTools {
public:
    using Tool = TarvikMacTooling::Tool;
    using Call = TarvikMacTooling::Call;

    struct Outcome {
        std::string note;
        std::string observation;
        std::optional<std::string> evidence;
        std::vector<TarvikMacSource> sources;

        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    // Asks the person to approve something done in their name outside this computer; `action`
    // says exactly what will be sent or done. Blocks until they answer; true runs it.
    using Consent = std::function<bool(const std::string& action, const std::string& reason)>;

    // What the tools reach beyond the backend. The standard services read the connector registry
    // and have no one to ask, so an action outside this computer is never taken unasked.
    struct Services {
        std::function<std::vector<TarvikConnectorKind>()> connected;
        std::function<std::shared_ptr<TarvikConnector>(TarvikConnectorKind)> connector;
        Consent consent;

        static Services standard();
    };

    static Tool lookAtScreen();
    static Tool useScreen();
    static Tool webSearch();
    static Tool webFetch();
    static Tool readCalendar();
    static Tool addToCalendar();
    static Tool sendMail();
    static Tool saveToDrive();
    static Tool searchDrive();
    static Tool findProject();
    static Tool readProject();
    static Tool findRepository();
    static Tool readRepository();

    // In offering order: the command tool (and the screen tools on the cloud computer), the two
    // web tools, then the tools of each connected service.
    static std::vector<Tool> available(const std::optional<std::string>& machine,
                                       const std::optional<std::filesystem::path>& here, int commandsLeft,
                                       const Services& services = Services::standard());

    // Nothing for a call that is not one of the catalogue's or lacks what it needs; every failure
    // of the service behind it becomes an outcome. Blocks: call it on a worker thread.
    static std::optional<Outcome> run(const Call& call, const std::optional<std::string>& machine,
                                      const tarvik::backendFunction::AccessToken& token,
                                      const Services& services = Services::standard(), std::stop_token stop = {});
};
