#pragma once

#include "TarvikKit/Media/MediaArtifact.hpp"
#include "TarvikKit/Media/MediaClient.hpp"
#include "TarvikKit/Runtime/AgentTool.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TarvikMediaFailure;

// One media kind offered to an agent as a tool. It never throws: every outcome is a result whose
// text tells the agent what was made, or what went wrong and whether trying again can help.
class TarvikMediaTool final : public TarvikAgentTool {
public:
    // Told of every made file, in order, once the whole job is known; may run on any thread.
    using OnArtifact = std::function<void(const TarvikMediaArtifact&)>;

    TarvikMediaTool(TarvikMediaKind kind, TarvikMediaClient client, OnArtifact onArtifact)
        : kind(kind), client(std::move(client)), onArtifact(std::move(onArtifact))
    {}

    TarvikToolSchema schema() const override;
    TarvikToolNeeds needs() const override;
    TarvikToolResult run(const TarvikToolCall& call, std::stop_token stop) override;

    // What the agent is told of a failure.
    static std::string sentence(const TarvikMediaFailure& failure);

    TarvikMediaKind kind;
    TarvikMediaClient client;
    OnArtifact onArtifact;
};

struct TarvikMediaToolbox {
    // The four tools, one per kind in the order of the kinds, each with its own copy of the client.
    static std::vector<std::shared_ptr<TarvikAgentTool>> tools(const TarvikMediaClient& client,
                                                               const TarvikMediaTool::OnArtifact& onArtifact);
};
