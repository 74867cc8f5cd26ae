#pragma once

#include <optional>
#include <string>
#include <string_view>

// The name a person gave this computer: the pretty host name where one is set
// (PRETTY_HOSTNAME of /etc/machine-info), else the host name; none when the system has neither.
std::optional<std::string> computerName();

// The PRETTY_HOSTNAME value of a machine-info text (shell-style KEY=VALUE lines, the value
// possibly quoted); none when it is missing or empty.
std::optional<std::string> prettyHostName(std::string_view machineInfo);
