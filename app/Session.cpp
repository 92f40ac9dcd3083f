#include "Session.h"

#include "core/store/VobiControlRegistry.h"
#include "core/system/ErrorGuard.h"

void CommitSessionData()
{
    platform::Guarded([] {
        if (VobiRegistry) VobiRegistry->WriteConfig();
    });
}
