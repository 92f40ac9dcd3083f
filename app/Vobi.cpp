#include "Vobi.h"

TVobiForm* VobiForm = nullptr;
bool SizeMode = false;
bool WaveOpened = false;
platform::LocalTimeRecord NowTime;
platform::LocalTimeRecord LastTime;
