#pragma once

#include "TarvikPlatform/Time.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TarvikGit;
struct TarvikFolderProject;

// The moment a person approved running a raw command; made only by `human`.
class TarvikCommandApproval {
public:
    static TarvikCommandApproval human(tarvik::Date at) { return TarvikCommandApproval(at); }

    tarvik::Date at() const { return m_at; }

    friend bool operator==(const TarvikCommandApproval&, const TarvikCommandApproval&) = default;

private:
    explicit TarvikCommandApproval(tarvik::Date at) : m_at(at) {}
    tarvik::Date m_at;
};

enum class TarvikScriptInterpreter { python3, node, swift };

namespace TarvikScriptInterpreters {
inline constexpr std::array<TarvikScriptInterpreter, 3> all{
    TarvikScriptInterpreter::python3, TarvikScriptInterpreter::node, TarvikScriptInterpreter::swift};
std::string_view rawValue(TarvikScriptInterpreter interpreter);
std::optional<TarvikScriptInterpreter> fromRawValue(std::string_view text);
} // namespace TarvikScriptInterpreters

// One program with its arguments, passed as they are: no shell, no quoting, no expansion. Outside
// this module a command comes only from an approved raw command, a script, or a detected project.
class TarvikCommand {
public:
    static TarvikCommand raw(std::string executable, std::vector<std::string> arguments, std::string label,
                             const TarvikCommandApproval& approval);
    static TarvikCommand script(TarvikScriptInterpreter interpreter, const std::filesystem::path& file);

    const std::string& executable() const { return m_executable; }
    const std::vector<std::string>& arguments() const { return m_arguments; }
    const std::string& label() const { return m_label; }

    // The executable and the arguments joined by single spaces, unquoted.
    std::string display() const;

    friend bool operator==(const TarvikCommand&, const TarvikCommand&) = default;

private:
    friend class TarvikGit;
    friend struct TarvikFolderProject;

    TarvikCommand(std::string executable, std::vector<std::string> arguments, std::string label)
        : m_executable(std::move(executable)), m_arguments(std::move(arguments)), m_label(std::move(label))
    {}

    std::string m_executable;
    std::vector<std::string> m_arguments;
    std::string m_label;
};
