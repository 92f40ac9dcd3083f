#pragma once
// The clock window and the program-wide state of the clock.

#include "platform/LocalTime.h"

class TVobiForm;

extern TVobiForm* VobiForm;     // the clock window, for the whole run
extern bool SizeMode;           // true: size mode; false: move mode
extern bool WaveOpened;         // a wave file is open on the wave device
extern platform::LocalTimeRecord NowTime;   // sampled by the latest tick
extern platform::LocalTimeRecord LastTime;  // its second: the second last drawn
