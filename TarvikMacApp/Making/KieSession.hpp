#pragma once

#include "TarvikEngine/Web.hpp"
#include "TarvikServices/Toolbox/KieClient.hpp"

// The generation-service client the application's windows use: the shared HTTP client, and a
// job's result file read through the address-checked page fetcher. Result files come from public
// hosts only; this computer is reached only when the service itself lives on it (the local
// backend's stand-in, tests), since that is where its results then lie.
TarvikKieClient tarvikKieClient();
// Which result files the fetcher may read, for the service at `serviceURL`.
TarvikWeb::AddressPolicy tarvikKieResultPolicy(const std::string& serviceURL);
