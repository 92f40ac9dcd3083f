#include "WaveDevice.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "core/system/Errors.h"
#include "SdlLibrary.h"
#include "core/text/Translation.h"

namespace platform {

std::string WaveErrorText(int code)
{
    switch (code) {
    case wave_error::None: return Tr("WaveDevice", "指定したコマンドは正常に実行されました。");
    case wave_error::OutputFailed: return Tr("WaveDevice", "サウンド出力デバイスで問題が発生し、再生を続けられません。デバイスが接続され、正しく動作しているか確認して下さい。");
    case wave_error::NoDevice: return Tr("WaveDevice", "MCI ﾃﾞﾊﾞｲｽがありません");
    case wave_error::OutOfMemory: return Tr("WaveDevice", "メモリが不足しています。ほかのアプリケーションを終了してから、もう一度実行して下さい。");
    case wave_error::DriverNotLoaded: return Tr("WaveDevice", "サウンド出力のドライバを読み込めません。");
    case wave_error::FileNotFound: return Tr("WaveDevice", "指定したファイルが見つかりません。パスとファイル名が正しいか確認して下さい。");
    case wave_error::TooLarge: return Tr("WaveDevice", "指定した Wave ファイルは大きすぎます。アラームの音に使えるのは 64 MB（CD の音質で約 6 分）までです。");
    case wave_error::InvalidFile: return Tr("WaveDevice", "指定したファイルは Wave ファイルではないか、再生できない形式です。");
    case wave_error::OutputBusy: return Tr("WaveDevice", "サウンド出力デバイスは、ほかのアプリケーションが使用中です。");
    case wave_error::NoSuitableOutput: return Tr("WaveDevice", "この Wave ファイルを再生できるサウンド出力デバイスがありません。");
    case wave_error::FileRead: return Tr("WaveDevice", "指定したファイルを読み込めません。");
    default: return Tr("WaveDevice", "不明なエラーです。");
    }
}

// The decoded sound, in the format the file holds it (at kLowestOutputRate
// where the file's rate is lower). Only a sound that SDL decoded exists, so
// SDL is loaded wherever there is one.
struct WaveDevice::Sound {
    SDL_AudioSpec spec{};
    Uint8* decoded = nullptr;      // as SDL decoded it; SDL's to free
    std::vector<Uint8> converted;  // the sound at kLowestOutputRate, where it is converted
    const Uint8* samples = nullptr;
    std::size_t length = 0;
    Uint8 silence = 0;

    Sound() = default;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;
    ~Sound() { Sdl()->FreeWAV(decoded); }
};

namespace {

// Some backends (ALSA) say so when another program holds the output.
bool LooksBusy(const char* message)
{
    const std::string text = message ? message : "";
    return text.find("busy") != std::string::npos || text.find("in use") != std::string::npos;
}

std::filesystem::path PathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Samples per output buffer: a power of two lasting about 50 ms at `rate`
// (2048 from 44.1 kHz up, as SDL's own default), so that closing the output,
// which waits for the buffer playing, never waits long.
Uint16 BufferSamples(int rate)
{
    Uint16 samples = 2048;
    while (samples > 256 && samples > rate / 20) samples /= 2;
    return samples;
}

// Converts the sound to kLowestOutputRate, keeping its format and channels.
// Nothing on success, else the error code.
std::optional<int> RaiseRate(const SdlFunctions& sdl, SDL_AudioSpec& spec, const Uint8* samples, std::size_t length,
                             std::vector<Uint8>& converted)
{
    const std::size_t frame = std::size_t(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    if (frame == 0 || spec.freq <= 0) return wave_error::InvalidFile;
    // The sound's length at the new rate, checked before it is made.
    const double bytes = double(length / frame) * kLowestOutputRate / spec.freq * double(frame);
    if (bytes > double(kMaxWaveBytes)) return wave_error::TooLarge;
    SDL_AudioStream* stream =
        sdl.NewAudioStream(spec.format, spec.channels, spec.freq, spec.format, spec.channels, kLowestOutputRate);
    if (!stream) return wave_error::InvalidFile;
    std::optional<int> failure;
    converted.reserve(std::size_t(bytes) + frame);
    // What the stream has converted is taken after each part put in: it
    // converts a part at a time.
    const auto take = [&] {
        for (int available = 0; !failure && (available = sdl.AudioStreamAvailable(stream)) > 0;) {
            const std::size_t start = converted.size();
            converted.resize(start + std::size_t(available));
            const int got = sdl.AudioStreamGet(stream, converted.data() + start, available);
            if (got <= 0) failure = wave_error::OutOfMemory;
            else converted.resize(start + std::size_t(got));
        }
    };
    const std::size_t part = frame * 256;
    for (std::size_t done = 0; !failure && done < length; done += part) {
        if (sdl.AudioStreamPut(stream, samples + done, int(std::min(part, length - done))) != 0) failure = wave_error::OutOfMemory;
        take();
    }
    if (!failure && sdl.AudioStreamFlush(stream) != 0) failure = wave_error::OutOfMemory;
    take();
    converted.resize(converted.size() / frame * frame);
    sdl.FreeAudioStream(stream);
    if (!failure) spec.freq = kLowestOutputRate;
    return failure;
}

}  // namespace

// Takes the audio thread's notices on the GUI thread. The audio thread posts
// only a call by name; the notice itself waits under the device's mutex, so
// nothing crosses between the threads outside that mutex. The receiver goes
// with its device, and Qt drops the calls still posted to it.
class WaveDevice::NoticeReceiver : public QObject {
    Q_OBJECT
public:
    explicit NoticeReceiver(WaveDevice& device) : device_(device) {}
    Q_INVOKABLE void Deliver() { device_.DeliverNotice(); }

private:
    WaveDevice& device_;
};

WaveDevice::WaveDevice() : noticeReceiver_(std::make_unique<NoticeReceiver>(*this)) { SetError(wave_error::None); }

WaveDevice::~WaveDevice()
{
    // At exit: no listener is left to tell.
    Halt();
    sound_.reset();
    ReleaseAudio();
}

void WaveDevice::Halt()
{
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        ++generation_;
    }
    whenFailed_ = {};
    StopOutput();
}

void WaveDevice::SetError(int code)
{
    errorCode_ = code;
    errorText_ = WaveErrorText(code);
}

void WaveDevice::Fail(int code)
{
    SetError(code);
    throw DeviceError(errorText_, code);
}

void WaveDevice::Open(const std::string& fileName)
{
    Close();
    fileName_ = fileName;
    SetError(wave_error::None);
    if (fileName.empty()) Fail(wave_error::FileNotFound);
    std::error_code ignored;
    const std::filesystem::path path = PathOf(fileName);
    const std::filesystem::file_status status = std::filesystem::status(path, ignored);
    if (!std::filesystem::exists(status)) Fail(wave_error::FileNotFound);
    // Only a regular file is read: opening a FIFO or a device would wait for
    // a writer, or read without end, and hold up the whole clock.
    if (!std::filesystem::is_regular_file(status)) Fail(wave_error::FileRead);
    const std::uintmax_t size = std::filesystem::file_size(path, ignored);
    if (size != std::uintmax_t(-1) && size > kMaxWaveBytes) Fail(wave_error::TooLarge);

    // SDL is loaded here, at the first file to decode.
    const SdlFunctions* sdl = Sdl();
    if (!sdl) Fail(wave_error::DriverNotLoaded);
    SDL_RWops* file = sdl->RWFromFile(fileName.c_str(), "rb");
    if (!file) Fail(wave_error::FileRead);
    auto sound = std::make_unique<Sound>();
    Uint32 decodedLength = 0;
    if (!sdl->LoadWAV_RW(file, 1, &sound->spec, &sound->decoded, &decodedLength)) {
        const std::string why = sdl->GetError();
        Fail(why.find("Out of memory") != std::string::npos ? wave_error::OutOfMemory : wave_error::InvalidFile);
    }
    sound->samples = sound->decoded;
    sound->length = decodedLength;
    if (sound->spec.freq < kLowestOutputRate) {
        if (const std::optional<int> failure = RaiseRate(*sdl, sound->spec, sound->decoded, decodedLength, sound->converted))
            Fail(*failure);
        sound->samples = sound->converted.data();
        sound->length = sound->converted.size();
    }
    sound->silence = sound->spec.format == AUDIO_U8 ? 0x80 : 0x00;
    {
        std::lock_guard lock(mutex_);
        position_ = 0;
        running_ = false;
        ++generation_;
    }
    sound_ = std::move(sound);
    Notify(Event::Opened);
}

void WaveDevice::Close()
{
    if (!sound_) {
        SetError(wave_error::None);
        return;
    }
    Halt();
    {
        std::lock_guard lock(mutex_);
        position_ = 0;
    }
    sound_.reset();
    ReleaseAudio();
    SetError(wave_error::None);
    Notify(Event::Closed);
}

void WaveDevice::Play(FailureHandler whenFailed)
{
    if (!sound_) Fail(wave_error::NoDevice);
    SetError(wave_error::None);
    {
        std::lock_guard lock(mutex_);
        if (running_) return;
        if (position_ >= sound_->length) position_ = 0;
        ++generation_;
    }
    whenFailed_ = std::move(whenFailed);
    if (!StartOutput()) {
        EndInFailure();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        running_ = true;
        runningOutput_ = output_;
    }
    Sdl()->PauseAudioDevice(output_, 0);
}

void WaveDevice::Stop()
{
    if (!sound_) Fail(wave_error::NoDevice);
    SetError(wave_error::None);
    Halt();
}

std::string WaveDevice::ErrorReport(const std::string& fileName) const
{
    std::string report = errorText_ + "\r\n" + Format(Tr("WaveDevice", "(ｴﾗｰｺｰﾄﾞ:%1)"), std::to_string(errorCode_));
    if (!fileName.empty()) report += "\r\n" + fileName;
    return report;
}

bool WaveDevice::IsOpen() const { return sound_ != nullptr; }

bool WaveDevice::IsPlaying() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

std::size_t WaveDevice::Length() const { return sound_ ? sound_->length : 0; }

std::size_t WaveDevice::Position() const
{
    std::lock_guard lock(mutex_);
    return position_;
}

int WaveDevice::Subscribe(Listener listener)
{
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void WaveDevice::Unsubscribe(int id) { listeners_.erase(id); }

void WaveDevice::Notify(Event event)
{
    // By id, so that a listener removed meanwhile (its view destroyed) is skipped.
    std::vector<int> ids;
    for (const auto& entry : listeners_) ids.push_back(entry.first);
    for (int id : ids) {
        const auto found = listeners_.find(id);
        if (found == listeners_.end()) continue;
        Listener listener = found->second;
        listener(event);
    }
}

// The output exists only while the sound plays: an open output keeps feeding
// the sound system (silence while paused), and SDL's disk driver would keep
// writing to its file. A sound is open, so SDL is loaded.
bool WaveDevice::StartOutput()
{
    if (output_ != 0) return true;
    const SdlFunctions& sdl = *Sdl();
    if (!audioStarted_) {
        if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) {
            SetError(wave_error::DriverNotLoaded);
            return false;
        }
        audioStarted_ = true;
    }
    SDL_AudioSpec wanted = sound_->spec;
    wanted.samples = BufferSamples(wanted.freq);
    wanted.callback = &WaveDevice::FillOutput;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    output_ = sdl.OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (output_ == 0) {
        SetError(LooksBusy(sdl.GetError()) ? wave_error::OutputBusy : wave_error::NoSuitableOutput);
        return false;
    }
    static bool closesWithApplication = false;
    if (!closesWithApplication && QCoreApplication::instance()) {
        // SDL's thread must not post to an application that is going away.
        qAddPostRoutine([] { TheWaveDevice().Halt(); });
        closesWithApplication = true;
    }
    return true;
}

void WaveDevice::StopOutput()
{
    // Never called with mutex_ held: closing waits for SDL's thread, which may
    // be waiting for the mutex.
    if (output_ == 0) return;
    Sdl()->CloseAudioDevice(output_);
    output_ = 0;
}

void WaveDevice::ReleaseAudio()
{
    if (!audioStarted_) return;
    Sdl()->QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted_ = false;
}

// Runs on SDL's audio thread.
void WaveDevice::FillOutput(void* device, uint8_t* stream, int length)
{
    auto* self = static_cast<WaveDevice*>(device);
    const auto wanted = static_cast<std::size_t>(length);
    Notice notice = Notice::None;
    {
        std::lock_guard lock(self->mutex_);
        // sound_ is replaced only while the output is closed.
        const Sound& sound = *self->sound_;
        std::size_t copied = 0;
        // An output that was lost (a device unplugged, a driver's write that
        // failed) still calls here at the sound's pace, into nothing: SDL only
        // marks it stopped. The play ends there, not silently at its end.
        if (self->running_ && Sdl()->GetAudioDeviceStatus(self->runningOutput_) == SDL_AUDIO_STOPPED) {
            self->running_ = false;
            notice = Notice::Lost;
        } else if (self->running_) {
            copied = std::min<std::size_t>(wanted, sound.length - std::min<std::size_t>(self->position_, sound.length));
            if (copied > 0) std::memcpy(stream, sound.samples + self->position_, copied);
            self->position_ += copied;
            if (self->position_ >= sound.length) {
                self->running_ = false;
                notice = Notice::Ended;
            }
        }
        std::memset(stream + copied, sound.silence, wanted - copied);
        if (notice != Notice::None) {
            self->pendingNotice_ = notice;
            self->pendingGeneration_ = self->generation_;
        }
    }
    if (notice == Notice::None) return;
    // A call by name, with no data of ours in it: what it carries waits
    // under the mutex. (A functor made here would be read on the GUI thread
    // behind Qt's own locks, which ThreadSanitizer cannot see.)
    QMetaObject::invokeMethod(self->noticeReceiver_.get(), "Deliver", Qt::QueuedConnection);
}

void WaveDevice::DeliverNotice()
{
    Notice notice = Notice::None;
    unsigned generation = 0;
    {
        std::lock_guard lock(mutex_);
        notice = std::exchange(pendingNotice_, Notice::None);
        generation = pendingGeneration_;
    }
    if (notice == Notice::Ended) DeliverEnd(generation);
    else if (notice == Notice::Lost) DeliverLoss(generation);
}

void WaveDevice::DeliverEnd(unsigned generation)
{
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || running_) return;  // a later command came first
    }
    whenFailed_ = {};
    StopOutput();
    Notify(Event::Ended);
}

void WaveDevice::DeliverLoss(unsigned generation)
{
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || running_) return;  // a later command came first
    }
    SetError(wave_error::OutputFailed);
    EndInFailure();
}

// The last error holds the reason. The output is closed, so that the next
// Play tries the sound system afresh.
void WaveDevice::EndInFailure()
{
    StopOutput();
    const FailureHandler whenFailed = std::exchange(whenFailed_, {});
    Notify(Event::Failed);
    if (whenFailed) whenFailed();
}

WaveDevice& TheWaveDevice()
{
    static WaveDevice device;
    return device;
}

}  // namespace platform

#include "WaveDevice.moc"
