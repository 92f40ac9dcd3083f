#pragma once
// The failures of platform operations. Each kind is a class of its own so that
// callers (and tests) can tell them apart; the message is what the user reads.

#include <stdexcept>
#include <string>

namespace platform {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A registry value that is missing, of the wrong type or size, or a key or hive
// that cannot be read or written. The message names the value or the file.
class RegistryError : public Error {
public:
    using Error::Error;
};

// A text that is not an integer in one of the accepted forms.
class ConversionError : public Error {
public:
    using Error::Error;
};

// A value outside the range its destination accepts (the timer interval).
class RangeError : public Error {
public:
    using Error::Error;
};

// 32-bit arithmetic that left the signed range.
class OverflowError : public Error {
public:
    using Error::Error;
};

// A failure of the wave device; carries the device's error code.
class DeviceError : public Error {
public:
    DeviceError(const std::string& message, int code) : Error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// A resource the platform could not provide (the clock timer).
class ResourceError : public Error {
public:
    using Error::Error;
};

}  // namespace platform

namespace platform {

// Thrown when start-up must end the program at once (the settings could not be
// registered). Deliberately not a std::exception: the error guard lets it pass,
// and only the program block catches it.
struct ProgramExit {
    int exitCode = 1;
};

}  // namespace platform
