#include "Session.h"

#include "config/VobiControlRegistry.h"
#include "platform/ErrorGuard.h"

void CommitSessionData()
{
    platform::Guarded([] {
        if (VobiRegistry) VobiRegistry->WriteConfig();
    });
}
