/*
 * Classifies an event by testing which case its variant holds.
 */
#include "TarvikKit/Kernel/KernelEvent.hpp"

bool TarvikKernelEvent::isNotable() const
{
    return as<DeadlockDetected>() || as<LoopDetected>() || as<InjectionSuspected>() || as<SecretRedacted>();
}
