#pragma once

#include "TarvikPlatform/Uuid.hpp"

#include <string>
#include <vector>

// What -buildsim shows of the sample beta, account and brain repositories, one line each: the
// testers, feedback and distributions of a project as JSON ("tester {…}", "feedback {…}",
// "distribution {…}"), a sample Apple account connected to a fresh repository and read back
// ("account {…}", identifiers only), the sample brain's counts ("brain …") and its facts whose
// fingerprints no longer match its files ("stale component sync", "stale edge …").
struct TarvikSampleRecords {
    static std::vector<std::string> lines(const tarvik::Uuid& projectID);
};
