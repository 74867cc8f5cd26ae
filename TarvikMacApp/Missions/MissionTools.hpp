#pragma once

#include "TarvikEngine/Git.hpp"
#include "TarvikEngine/Project.hpp"
#include "TarvikEngine/Shell.hpp"
#include "TarvikEngine/Workspace.hpp"
#include "TarvikKit/Runtime/AgentTool.hpp"
#include "TarvikMacApp/AgentTools/MacHere.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class TarvikWeb;

// Runs a mission's commands inside the boundary of the agent commands: nobody is there to consent,
// so nothing runs outside it. The folder is writable for the worker and read-only for the
// verifier. Where the boundary cannot be put up, a run throws TarvikShellError `launchFailed`
// with the reason instead of running unconfined.
class TarvikMissionShell {
public:
    explicit TarvikMissionShell(TarvikMacHere::FolderAccess access = TarvikMacHere::FolderAccess::writable)
        : m_access(access)
    {}

    TarvikMacHere::FolderAccess access() const { return m_access; }
    TarvikCommandResult run(const TarvikCommand& command, const std::filesystem::path& in,
                            std::chrono::duration<double> timeout, std::stop_token stop) const;
    // Git run through this shell: git obeys files in the folder (its `commondir`, its
    // configuration, `.gitattributes`), which a command inside may have written, so whatever
    // program they name runs inside the boundary too.
    TarvikGit git() const;

private:
    TarvikMacHere::FolderAccess m_access;
};

// A tool of a mission's worker: one call in, one result out, every error a `failed` result with a
// sentence for the model.
class TarvikMissionTool : public TarvikAgentTool {
public:
    explicit TarvikMissionTool(std::string_view name) : m_name(name) {}
    TarvikToolSchema schema() const override;
    // As the table of mission tools gives them for the tool's name.
    TarvikToolNeeds needs() const override;
    TarvikToolResult run(const TarvikToolCall& call, std::stop_token stop) override;
    // For a tool that runs commands, the same tool for an agent that may look but not change
    // anything: a copy whose commands see the folder read-only. A reader is handed over as it is.
    virtual std::shared_ptr<TarvikAgentTool> forLooking() const { return nullptr; }

    // The JSON schema of the tool's arguments, as the model is shown it.
    static std::string toolSchema(std::string_view name);
    // The sentence the model is told for an error a service threw.
    static std::string describe(const std::exception& error);

    struct Answer {
        std::string text;
        std::vector<std::string> touched{};
        TarvikTrust trust = TarvikTrust::toolResult;
        std::optional<std::string> source{}; // the tool's name when absent
        std::optional<tarvik::Date> retrieved{};
    };
    // Thrown by an answer for a sentence of the tool's own.
    struct Refusal {
        std::string sentence;
    };

protected:
    // Throws a Refusal for a sentence of the tool's own, anything else for a service's error.
    virtual Answer answer(const TarvikToolCall& call, std::stop_token stop) = 0;
    // The folder the tool works in, for a tool that works in one: a refused folder (see
    // TarvikMacHere::folderRefusal) fails every call before the tool looks at it.
    virtual std::optional<std::filesystem::path> workFolder() const { return std::nullopt; }
    // The text of a finished command, as run_command and run_script give it.
    static std::string commandText(const TarvikCommandResult& result);

private:
    std::string_view m_name;
};

// A mission tool that works in the mission's folder.
class TarvikWorkspaceMissionTool : public TarvikMissionTool {
public:
    TarvikWorkspaceMissionTool(std::string_view name, TarvikWorkspace workspace)
        : TarvikMissionTool(name), workspace(std::move(workspace))
    {}
    TarvikWorkspace workspace;

protected:
    std::optional<std::filesystem::path> workFolder() const override { return workspace.root(); }
};

// The tools over the files of the mission's folder, one class for all: they differ only in what
// they answer.
class TarvikFolderTool final : public TarvikWorkspaceMissionTool {
public:
    enum class Kind { readFile, searchFiles, listFiles, editFile, createFile };

    TarvikFolderTool(Kind kind, TarvikWorkspace workspace);

protected:
    Answer answer(const TarvikToolCall& call, std::stop_token stop) override;

private:
    Kind m_kind;
};

class TarvikRunRecipeTool final : public TarvikMissionTool {
public:
    TarvikRunRecipeTool(TarvikFolderProject project, TarvikMissionShell shell)
        : TarvikMissionTool("run_command"), project(std::move(project)), shell(shell)
    {}
    std::shared_ptr<TarvikAgentTool> forLooking() const override;
    TarvikFolderProject project;
    TarvikMissionShell shell;

protected:
    Answer answer(const TarvikToolCall& call, std::stop_token stop) override;
    std::optional<std::filesystem::path> workFolder() const override { return project.root; }
};

class TarvikRunScriptTool final : public TarvikWorkspaceMissionTool {
public:
    TarvikRunScriptTool(TarvikWorkspace workspace, TarvikMissionShell shell)
        : TarvikWorkspaceMissionTool("run_script", std::move(workspace)), shell(shell)
    {}
    std::shared_ptr<TarvikAgentTool> forLooking() const override;
    TarvikMissionShell shell;

protected:
    Answer answer(const TarvikToolCall& call, std::stop_token stop) override;
};

// The tools that look at the mission folder's checkout: git_status and git_diff.
class TarvikGitTool final : public TarvikMissionTool {
public:
    enum class Kind { status, diff };

    TarvikGitTool(Kind kind, std::filesystem::path root, TarvikGit git);
    std::filesystem::path root;
    TarvikGit git;

protected:
    Answer answer(const TarvikToolCall& call, std::stop_token stop) override;
    std::optional<std::filesystem::path> workFolder() const override { return root; }

private:
    Kind m_kind;
};

class TarvikWebFetchTool final : public TarvikMissionTool {
public:
    explicit TarvikWebFetchTool(std::shared_ptr<const TarvikWeb> web)
        : TarvikMissionTool("web_fetch"), web(std::move(web))
    {}
    std::shared_ptr<const TarvikWeb> web;

protected:
    Answer answer(const TarvikToolCall& call, std::stop_token stop) override;
};
