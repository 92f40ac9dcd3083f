#include "VobiControlRegistry.h"

TConfig Config;
