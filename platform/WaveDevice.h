#pragma once
// The wave-audio device: one program-wide object that owns the decoded sound
// of the open WAV file and the SDL audio output playing it. It outlives every
// settings dialog; the dialog's player control is only a view on it, and the
// alarm and the program end use it directly.
//
// Every command records an error code and text ("the last error"). Codes follow
// the familiar multimedia numbering; 0 means the command succeeded.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class QObject;

namespace platform {

namespace wave_error {
inline constexpr int None = 0;
inline constexpr int OutputFailed = 262;      // the sound output failed while playing (a device unplugged)
inline constexpr int NoDevice = 263;          // a command on a device with nothing open
inline constexpr int OutOfMemory = 264;
inline constexpr int DriverNotLoaded = 266;   // the sound system could not be started
inline constexpr int FileNotFound = 275;      // also an empty file name
inline constexpr int TooLarge = 282;          // larger than any alarm's sound (kMaxWaveBytes)
inline constexpr int InvalidFile = 296;       // not a wave file, or one SDL cannot decode
inline constexpr int OutputBusy = 320;        // the sound output is in use by another program
inline constexpr int NoSuitableOutput = 326;  // no sound output can play the file
inline constexpr int FileRead = 348;          // the file exists but cannot be read
}  // namespace wave_error

// The largest wave file the device opens, and the largest sound it holds
// once decoded: about six minutes of CD sound, more than any alarm needs.
// SDL decodes a file whole, on the GUI thread, so a file of a gigabyte would
// stop the clock for seconds and hold as much memory.
inline constexpr std::size_t kMaxWaveBytes = std::size_t(64) << 20;

// A sound at a lower rate plays at this rate, converted once when it is
// opened: the output's buffer lasts its number of samples at the sound's
// rate, and closing the output waits for it (2048 samples at 1 Hz: half an
// hour).
inline constexpr int kLowestOutputRate = 8000;

// The text of an error code, in the program's language.
std::string WaveErrorText(int code);

class WaveDevice {
public:
    enum class Event {
        Opened,  // a file was opened
        Closed,  // the open file was closed
        Ended,   // the sound played to its end (delivered on the GUI thread)
        Failed,  // the sound output failed and the play ended; the last error says why
    };
    using Listener = std::function<void(Event)>;
    // Told when the sound that one Play started cannot be heard: at once when
    // the output cannot be reached, later (on the GUI thread) when it is lost
    // while playing. The last error then holds the reason.
    using FailureHandler = std::function<void()>;

    WaveDevice();
    ~WaveDevice();
    WaveDevice(const WaveDevice&) = delete;
    WaveDevice& operator=(const WaveDevice&) = delete;

    // Closes what is open, then reads, validates and decodes the file. Needs
    // no sound output. Throws DeviceError (code and text as the last error);
    // a file larger than kMaxWaveBytes is refused before it is read.
    void Open(const std::string& fileName);
    // Closes the file and the output; a failure only sets the error code.
    // With nothing open it does nothing.
    void Close();
    // Starts playing from the current position, from the start when the
    // position is at the end, and returns at once. With nothing open it throws
    // DeviceError "MCI ﾃﾞﾊﾞｲｽがありません". A failure of the sound output, at
    // once or later, sets the error code, ends the play, notifies Failed and
    // calls `whenFailed`. While a sound plays, Play leaves it playing, and its
    // failure goes to the handler of the Play that started it.
    void Play(FailureHandler whenFailed = {});
    // Stops at once and keeps the position. With nothing open it throws like Play.
    void Stop();

    bool IsOpen() const;
    bool IsPlaying() const;
    // The file open, or the file the last Open tried.
    const std::string& FileName() const { return fileName_; }
    // Decoded sound length and play position, in bytes of the sound's format
    // (at kLowestOutputRate for a sound at a lower rate).
    std::size_t Length() const;
    std::size_t Position() const;

    int ErrorCode() const { return errorCode_; }
    const std::string& ErrorText() const { return errorText_; }
    // The last error as the program reports it: its text, then its code, then
    // the file it concerns when one is named.
    std::string ErrorReport(const std::string& fileName = {}) const;

    // Listeners run on the GUI thread.
    int Subscribe(Listener listener);
    void Unsubscribe(int id);

private:
    struct Sound;

    class NoticeReceiver;
    enum class Notice { None, Ended, Lost };

    static void FillOutput(void* device, uint8_t* stream, int length);
    void SetError(int code);
    [[noreturn]] void Fail(int code);
    void Notify(Event event);
    void Halt();
    bool StartOutput();
    void StopOutput();
    void ReleaseAudio();
    void DeliverNotice();
    void DeliverEnd(unsigned generation);
    void DeliverLoss(unsigned generation);
    void EndInFailure();

    std::string fileName_;
    std::unique_ptr<Sound> sound_;
    uint32_t output_ = 0;        // SDL audio device id while the output is open
    bool audioStarted_ = false;  // SDL's audio subsystem is ours while a file is open
    int errorCode_ = wave_error::None;
    std::string errorText_;
    FailureHandler whenFailed_;  // of the sound playing now
    std::map<int, Listener> listeners_;
    int nextListener_ = 1;
    // Lives on the GUI thread; SDL's thread posts it a call by name.
    std::unique_ptr<QObject> noticeReceiver_;

    // Shared with SDL's audio thread.
    mutable std::mutex mutex_;
    std::size_t position_ = 0;
    bool running_ = false;      // samples are flowing from the sound
    uint32_t runningOutput_ = 0;  // the output they flow to, for SDL's thread
    unsigned generation_ = 0;   // bumped by every command, so a late end notice is dropped
    Notice pendingNotice_ = Notice::None;  // for the GUI thread to take
    unsigned pendingGeneration_ = 0;
};

// The program's one wave device, program-wide so that the alarm plays the
// wave a dialog opened and the program end closes it without any dialog. Its
// writers are the settings dialog (OpenWave, CloseWave) and the alarm, which
// opens the stored wave when another or none is open.
WaveDevice& TheWaveDevice();

}  // namespace platform
