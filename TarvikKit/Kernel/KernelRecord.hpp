#pragma once

#include "TarvikKit/Kernel/KernelEvent.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

// One entry of the kernel's event log.
struct TarvikKernelRecord {
    tarvik::Uuid id;
    tarvik::Date at;
    TarvikKernelEvent event;

    friend bool operator==(const TarvikKernelRecord&, const TarvikKernelRecord&) = default;
};
