/*
 * Runs the store's configuration write inside the error guard, nothing more.
 */
#include "Session.h"

#include "core/store/VobiControlRegistry.h"
#include "core/system/ErrorGuard.h"

void CommitSessionData(TVobiRegistry& store)
{
    platform::Guarded([&store] { store.WriteConfig(); });
}
