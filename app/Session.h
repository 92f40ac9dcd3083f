#pragma once
// The desktop session and the clock. A log-out first asks every program to
// commit its data, and the user or another program may still cancel it: the
// clock saves its settings then and runs on. The session's real end comes
// afterwards, as Qt's quit or a termination signal, and closes the clock as
// its exit item does.

class TVobiRegistry;

// Saves the window's place and size and the settings to the clock's store as
// the close does, and leaves the clock running. A failed save is reported as
// the close reports it.
void CommitSessionData(TVobiRegistry& store);
