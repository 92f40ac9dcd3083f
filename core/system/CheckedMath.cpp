/*
 * Keeps the throw and its translated message out of the header.
 */
#include "CheckedMath.h"

#include "core/text/Translation.h"
namespace platform {

void ThrowOverflow() { throw OverflowError(Tr("CheckedMath", "整数オーバーフロー")); }

}  // namespace platform
