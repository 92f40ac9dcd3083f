/*
 * Keeps the throw out of line for the inline checked operations.
 */
#include "CheckedMath.h"

namespace platform {

void ThrowOverflow() { throw OverflowError("整数オーバーフロー"); }

}  // namespace platform
