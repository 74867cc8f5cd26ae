#pragma once

#include <string>

// A job the generation service created.
struct TarvikKieTask {
    // Which endpoint made the job, and so which one reports on it.
    enum class Kind { job, music };

    std::string id;
    std::string model;
    Kind kind = Kind::job;
    // The whole reply body of the creation request.
    std::string rawJSON;

    friend bool operator==(const TarvikKieTask&, const TarvikKieTask&) = default;
};
