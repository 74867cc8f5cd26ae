#pragma once

#include "TarvikMacApp/Pipeline/ChatRun.hpp"
#include "TarvikUI/Skills/GitHubReader.hpp"
#include "TarvikUI/Skills/Skill.hpp"

#include <exception>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// Makes skills for the person: from the skill files of a public GitHub repository, or written up
// by a model from the person's own description. Keeps nothing and stores nothing; both entry
// points block, so call them on a worker thread.
namespace TarvikOrbSkillIntake {

// Why an intake failed, as one sentence for the person.
class Problem : public std::exception {
public:
    explicit Problem(std::string message) : message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }
    std::string message;
};

using Reader = tarvik::github::Reader;

// The skills of the repository's default branch, in tree order, at most 24; never empty. Throws
// Problem, or tarvik::http::Error when the tree request fails on the way.
std::vector<TarvikSkill> fromRepository(std::string_view link, const Reader& reader, std::stop_token stop = {});
// One skill written by `model` from the description. Throws Problem, or the model call's failures
// (TarvikMacRunError, tarvik::http::Error).
TarvikSkill fromDescription(std::string_view description, const std::optional<std::string>& token,
                            std::string_view model, std::stop_token stop = {},
                            const TarvikMacChatRun::Connection& connection = TarvikMacChatRun::Connection::standard());

// The command form of a name: letters and digits of any script, lower-cased, in runs joined by
// "-"; empty when the name has neither.
std::string slug(std::string_view name);
// "owner/repository" of a GitHub link or of the short form.
std::optional<std::string> repository(std::string_view link);
// One skill file, given its tree path and the repository's full name; nothing when it gives no
// skill. `web` is GitHub's web host, for the address the skill is said to come from.
std::optional<TarvikSkill> read(std::string_view file, std::string_view path, std::string_view repo,
                                std::string_view web = tarvik::github::Hosts{}.web);
// "pre-mortem_check" gives "Pre Mortem Check".
std::string titleCased(std::string_view folder);
// Whether a description says nothing: none, three characters or fewer, or no letter or digit.
bool isPunctuation(const std::optional<std::string>& description);

// The sentence of a failed intake, whatever failed.
std::string sentence(const std::exception& failure);

} // namespace TarvikOrbSkillIntake
