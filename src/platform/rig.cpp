// The Hamlib client: the option values, the model list, and the poll thread with its
// reading. Only the poll thread calls Hamlib once the run has started.
//
// The poll thread's states:
//
//   (start) --> open the radio --ok--> ask frequency and mode every rigPollMs --fails--+
//                   |   ^                                                              |
//                 fails +--------------- close, wait rigRetryMs <----------------------+
//                   v
//                 lost, wait rigRetryMs, open again
//
// Every change of the reading is published under the worker's lock and posted as news.
#include "platform/rig.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/news.h"

#ifdef VARNO_HAVE_HAMLIB
#include <dlfcn.h>
#include <hamlib/rig.h>
#endif

// ---- Option values --------------------------------------------------------------------------

static bool ParseNumber(std::string_view text, long low, long high, long& number) {
    if (text.empty() || text.size() > 9) return false;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return false;
    number = value;
    return true;
}

// MODEL, then an optional device, then an optional speed: the part after the last colon is
// the speed when it is a number (a device path may hold colons of its own).
bool ParseRigValue(std::string_view value, RigTarget& target, std::string& error) {
    RigTarget parsed;
    parsed.kind = RigTarget::Kind::direct;
    size_t colon = value.find(':');
    long number = 0;
    if (!ParseNumber(value.substr(0, colon), 1, 999999, number)) {
        error = "--rig wants MODEL[:DEVICE[:BAUD]] with a Hamlib model number, not '" +
                std::string(value) + "' (see --list-rigs)";
        return false;
    }
    parsed.model = static_cast<int>(number);
    if (colon != std::string_view::npos) {
        std::string_view rest = value.substr(colon + 1);
        size_t last = rest.rfind(':');
        long baud = 0;
        if (last != std::string_view::npos && ParseNumber(rest.substr(last + 1), 1, 4000000, baud)) {
            parsed.baud = static_cast<int>(baud);
            rest = rest.substr(0, last);
        }
        parsed.device = std::string(rest);
    }
    target = parsed;
    return true;
}

// [HOST][:PORT]; an IPv6 address goes in brackets ("[::1]:4532"). Either part may be left
// out for its default, localhost and 4532.
bool ParseRigctldValue(std::string_view value, RigTarget& target, std::string& error) {
    RigTarget parsed;
    parsed.kind = RigTarget::Kind::daemon;
    std::string_view host = value, port;
    bool portGiven = false, good = true;
    if (!value.empty() && value.front() == '[') {
        size_t close = value.find(']');
        good = close != std::string_view::npos && close > 1;
        if (good) {
            host = value.substr(0, close + 1);
            std::string_view rest = value.substr(close + 1);
            portGiven = !rest.empty();
            good = rest.empty() || rest.front() == ':';
            if (portGiven) port = rest.substr(1);
        }
    } else if (size_t colon = value.rfind(':'); colon != std::string_view::npos) {
        host = value.substr(0, colon);
        port = value.substr(colon + 1);
        portGiven = true;
    }
    long number = parsed.port;
    if (portGiven && !ParseNumber(port, 1, 65535, number)) good = false;
    if (host.find_first_of(" \t") != std::string_view::npos) good = false;
    if (!good) {
        error = "--rigctld wants [HOST][:PORT], not '" + std::string(value) + "'";
        return false;
    }
    if (!host.empty()) parsed.host = std::string(host);
    parsed.port = static_cast<int>(number);
    target = parsed;
    return true;
}

std::string RigTargetText(const RigTarget& target) {
    switch (target.kind) {
        case RigTarget::Kind::none: return "no radio";
        case RigTarget::Kind::daemon: return target.host + ":" + std::to_string(target.port);
        case RigTarget::Kind::direct: {
            std::string text = "model " + std::to_string(target.model);
            if (!target.device.empty()) text += " on " + target.device;
            if (target.baud > 0) text += " at " + std::to_string(target.baud) + " Bd";
            return text;
        }
    }
    return {};
}

// ---- The worker -----------------------------------------------------------------------------

int RigRetryDelayMs(int failures) {
    int64_t delay = rigRetryMs;
    for (int n = 1; n < failures && delay < rigLongestRetryMs; ++n) delay *= 2;
    return static_cast<int>(std::min<int64_t>(delay, rigLongestRetryMs));
}

int RigFailuresAfterLink(int failures, int64_t linkMs) {
    return linkMs >= rigSteadyLinkMs ? 1 : failures + 1;
}

uint64_t FrequencyOfAnswer(double hz) {
    if (!std::isfinite(hz) || hz <= 0 || hz >= 1e12) return 0;
    return static_cast<uint64_t>(std::llround(hz));
}

// One poll thread's state. It is shared with the thread, so that a thread still caught in
// a Hamlib call when the run ends can be left to finish on its own (see StopRig).
struct RigWorker {
    RigTarget target;
    std::mutex lock;  // guards `reading`
    RigReading reading;
    std::mutex stopLock;  // guards `stop` and `finished`
    std::condition_variable stopSignal;
    bool stop = false;
    bool finished = false;
    uint64_t tuneHz = 0;  // guarded by stopLock: a frequency to set, 0 for none
    // The keyer's calls, under stopLock: they wake the thread's pause.
    struct KeyerCall {
        enum class Kind : uint8_t { speed, morse, stop } kind;
        int wpm = 0;
        std::string text;
    };
    std::deque<KeyerCall> keyerCalls;
    int keyerCallsPending = 0;  // queued and under way
};

static std::shared_ptr<RigWorker> worker;
static std::thread workerThread;

#ifdef VARNO_HAVE_HAMLIB

// Hamlib is loaded only for a run that names a radio (or lists the models): the library
// and the backends it brings take longer to load and bind than the whole rest of start-up.
// The calls are found once, by name, in the library the program was built against.
struct HamlibCalls {
    decltype(&::rig_set_debug) set_debug;
    decltype(&::rig_set_debug_callback) set_debug_callback;
    decltype(&::rig_load_all_backends) load_all_backends;
    decltype(&::rig_list_foreach) list_foreach;
    decltype(&::rig_strstatus) strstatus;
    decltype(&::rig_token_lookup) token_lookup;
    decltype(&::rig_set_conf) set_conf;
    decltype(&::rig_init) init;
    decltype(&::rig_open) open;
    decltype(&::rig_cleanup) cleanup;
    decltype(&::rig_set_cache_timeout_ms) set_cache_timeout_ms;
    decltype(&::rig_get_freq) get_freq;
    decltype(&::rig_get_mode) get_mode;
    decltype(&::rig_strrmode) strrmode;
    decltype(&::rig_close) close;
    decltype(&::rig_set_freq) set_freq;
    decltype(&::rig_set_level) set_level;
    decltype(&::rig_send_morse) send_morse;
    decltype(&::rig_stop_morse) stop_morse;
};

// Hamlib's own messages would be written over the screen: they are dropped.
static int DropHamlibMessage(enum rig_debug_level_e, rig_ptr_t, const char*, va_list) { return RIG_OK; }

struct HamlibLoad {
    HamlibCalls calls{};
    bool loaded = false;
    std::string problem;
};

template <typename Call>
static bool Find(void* library, const char* name, Call& call, std::string& problem) {
    call = reinterpret_cast<Call>(dlsym(library, name));
    if (!call && problem.empty()) problem = std::string(VARNO_HAMLIB_LIBRARY ": no ") + name;
    return call != nullptr;
}

static const HamlibLoad& LoadHamlib() {
    static HamlibLoad load;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = dlopen(VARNO_HAMLIB_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* error = dlerror();
            load.problem = error ? error : VARNO_HAMLIB_LIBRARY ": not loaded";
            return;
        }
        HamlibCalls& c = load.calls;
        std::string& p = load.problem;
        // Every name is looked for, none skipped after a missing one: each call is filled or null.
        bool all = true;
        all = Find(library, "rig_set_debug", c.set_debug, p) && all;
        all = Find(library, "rig_set_debug_callback", c.set_debug_callback, p) && all;
        all = Find(library, "rig_load_all_backends", c.load_all_backends, p) && all;
        all = Find(library, "rig_list_foreach", c.list_foreach, p) && all;
        all = Find(library, "rig_strstatus", c.strstatus, p) && all;
        all = Find(library, "rig_token_lookup", c.token_lookup, p) && all;
        all = Find(library, "rig_set_conf", c.set_conf, p) && all;
        all = Find(library, "rig_init", c.init, p) && all;
        all = Find(library, "rig_open", c.open, p) && all;
        all = Find(library, "rig_cleanup", c.cleanup, p) && all;
        all = Find(library, "rig_set_cache_timeout_ms", c.set_cache_timeout_ms, p) && all;
        all = Find(library, "rig_get_freq", c.get_freq, p) && all;
        all = Find(library, "rig_get_mode", c.get_mode, p) && all;
        all = Find(library, "rig_strrmode", c.strrmode, p) && all;
        all = Find(library, "rig_close", c.close, p) && all;
        all = Find(library, "rig_set_freq", c.set_freq, p) && all;
        all = Find(library, "rig_set_level", c.set_level, p) && all;
        all = Find(library, "rig_send_morse", c.send_morse, p) && all;
        all = Find(library, "rig_stop_morse", c.stop_morse, p) && all;
        if (!all) return;  // the library stays loaded: nothing of it is called
        c.set_debug(RIG_DEBUG_NONE);
        c.set_debug_callback(DropHamlibMessage, nullptr);
        load.loaded = true;
    });
    return load;
}

// The loaded library's calls; only after RigLibraryProblem() found none.
static const HamlibCalls& Hamlib() { return LoadHamlib().calls; }

bool RigSupportBuilt() { return true; }

std::string RigLibraryProblem() { return LoadHamlib().problem; }

// Waits up to ms or until the worker is told to stop; true when it is to stop.
static bool PauseOrStop(RigWorker& self, int ms) {
    std::unique_lock hold(self.stopLock);
    self.stopSignal.wait_for(hold, std::chrono::milliseconds(ms),
                             [&] { return self.stop || self.tuneHz != 0 || !self.keyerCalls.empty(); });
    return self.stop;
}

// The frequency asked for by TuneRig, set before the next reading (a failure shows as the
// reading that follows).
static void TuneIfAsked(RigWorker& self, RIG* rig) {
    uint64_t hz = 0;
    {
        std::lock_guard hold(self.stopLock);
        hz = std::exchange(self.tuneHz, 0);
    }
    if (hz != 0) Hamlib().set_freq(rig, RIG_VFO_CURR, static_cast<freq_t>(hz));
}

// The keyer's calls queued so far, in order; with no radio (`rig` null) they are dropped.
static void RunKeyerCalls(RigWorker& self, RIG* rig) {
    for (;;) {
        RigWorker::KeyerCall call;
        {
            std::lock_guard hold(self.stopLock);
            if (self.keyerCalls.empty()) return;
            call = std::move(self.keyerCalls.front());
            self.keyerCalls.pop_front();
        }
        if (rig) {
            switch (call.kind) {
                case RigWorker::KeyerCall::Kind::speed: {
                    value_t value{};
                    value.i = call.wpm;
                    Hamlib().set_level(rig, RIG_VFO_CURR, RIG_LEVEL_KEYSPD, value);
                    break;
                }
                case RigWorker::KeyerCall::Kind::morse: Hamlib().send_morse(rig, RIG_VFO_CURR, call.text.c_str()); break;
                case RigWorker::KeyerCall::Kind::stop: Hamlib().stop_morse(rig, RIG_VFO_CURR); break;
            }
        }
        std::lock_guard hold(self.stopLock);
        --self.keyerCallsPending;
    }
}

static void Publish(RigWorker& self, const RigReading& reading) {
    {
        std::lock_guard hold(self.lock);
        if (self.reading == reading) return;
        self.reading = reading;
    }
    PostNews();
}


static int AddModel(const rig_caps* caps, rig_ptr_t data) {
    auto& models = *static_cast<std::vector<const rig_caps*>*>(data);
    models.push_back(caps);
    return 1;  // go on
}

std::string RigModelList() {
    if (!LoadHamlib().loaded) return {};
    Hamlib().load_all_backends();
    std::vector<const rig_caps*> models;
    Hamlib().list_foreach(AddModel, &models);
    std::sort(models.begin(), models.end(),
              [](const rig_caps* a, const rig_caps* b) { return a->rig_model < b->rig_model; });
    std::string text = " Model  Maker                 Radio                     Status\n";
    for (const rig_caps* caps : models) {
        char line[160];
        std::snprintf(line, sizeof line, "%6u  %-21.21s %-25.25s %s\n", static_cast<unsigned>(caps->rig_model),
                      caps->mfg_name ? caps->mfg_name : "", caps->model_name ? caps->model_name : "",
                      Hamlib().strstatus(caps->status));
        text += line;
    }
    return text;
}

static void SetConf(RIG* rig, const char* name, const std::string& value) {
    token_t token = Hamlib().token_lookup(rig, name);
    if (token != RIG_CONF_END) Hamlib().set_conf(rig, token, value.c_str());
}

// The radio's handle for the target, set up but not opened, or none. One handle serves
// every opening of the run, set up once. (What Hamlib 4.5 keeps of each opening, 784
// bytes with its network backend, comes with rig_open whatever the handle: the pauses
// of RigRetryDelayMs bound it.)
static RIG* MakeRig(const RigTarget& target) {
    bool daemon = target.kind == RigTarget::Kind::daemon;
    RIG* rig = Hamlib().init(daemon ? RIG_MODEL_NETRIGCTL : static_cast<rig_model_t>(target.model));
    if (!rig) return nullptr;
    if (daemon) {
        SetConf(rig, "rig_pathname", target.host + ":" + std::to_string(target.port));
        // A daemon on the network answers at once or not at all: a short wait, no retries,
        // so that the end of the run never waits long for a daemon that went away.
        SetConf(rig, "timeout", "1000");
        SetConf(rig, "retry", "0");
    } else {
        if (!target.device.empty()) SetConf(rig, "rig_pathname", target.device);
        if (target.baud > 0) SetConf(rig, "serial_speed", std::to_string(target.baud));
    }
    return rig;
}

// Opens the handle; false when the radio does not answer.
static bool OpenRig(RIG* rig) {
    if (Hamlib().open(rig) != RIG_OK) return false;
    // Every reading from the radio itself, none from Hamlib's cache.
    Hamlib().set_cache_timeout_ms(rig, HAMLIB_CACHE_ALL, 0);
    return true;
}

static bool AskRig(RIG* rig, RigReading& reading) {
    freq_t frequency = 0;
    if (Hamlib().get_freq(rig, RIG_VFO_CURR, &frequency) != RIG_OK) return false;
    rmode_t mode = RIG_MODE_NONE;
    pbwidth_t width = 0;
    if (Hamlib().get_mode(rig, RIG_VFO_CURR, &mode, &width) != RIG_OK) return false;
    reading.link = RigLink::connected;
    reading.frequencyHz = FrequencyOfAnswer(frequency);
    const char* name = Hamlib().strrmode(mode);
    reading.mode = name ? name : "";
    return true;
}

static void PollLoop(const std::shared_ptr<RigWorker>& self) {
    if (!LoadHamlib().loaded) {
        Publish(*self, RigReading{RigLink::lost, 0, ""});
        return;
    }
    RIG* rig = MakeRig(self->target);
    int failures = 0;
    while (true) {
        if (!rig) rig = MakeRig(self->target);
        int64_t linkMs = 0;
        if (rig && OpenRig(rig)) {
            auto up = std::chrono::steady_clock::now();
            RigReading reading;
            while (TuneIfAsked(*self, rig), AskRig(rig, reading)) {
                Publish(*self, reading);
                RunKeyerCalls(*self, rig);
                if (PauseOrStop(*self, rigPollMs)) break;
            }
            Hamlib().close(rig);
            linkMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - up).count();
        }
        {
            std::lock_guard hold(self->stopLock);
            if (self->stop) break;
        }
        Publish(*self, RigReading{RigLink::lost, 0, ""});
        RunKeyerCalls(*self, nullptr);
        failures = RigFailuresAfterLink(failures, linkMs);
        if (PauseOrStop(*self, RigRetryDelayMs(failures))) break;
    }
    if (rig) Hamlib().cleanup(rig);
}

#else

bool RigSupportBuilt() { return false; }
std::string RigLibraryProblem() { return "built without radio support"; }
std::string RigModelList() { return {}; }
static void PollLoop(const std::shared_ptr<RigWorker>&) {}

#endif

static void RunWorker(std::shared_ptr<RigWorker> self) {
    PollLoop(self);
    std::lock_guard hold(self->stopLock);
    self->finished = true;
    self->stopSignal.notify_all();
}

void StartRig(const RigTarget& target) {
    if (target.kind == RigTarget::Kind::none || !RigSupportBuilt() || worker) return;
    worker = std::make_shared<RigWorker>();
    worker->target = target;
    workerThread = std::thread(RunWorker, worker);
}

// How long the end of a run waits for a Hamlib call under way before it leaves the thread
// to end by itself (a connection attempt to a host that never answers can take minutes).
constexpr auto rigStopWait = std::chrono::seconds(3);

void StopRig() {
    if (!worker) return;
    bool finished = false;
    {
        std::unique_lock hold(worker->stopLock);
        worker->stop = true;
        worker->stopSignal.notify_all();
        finished = worker->stopSignal.wait_for(hold, rigStopWait, [] { return worker->finished; });
    }
    if (finished) {
        workerThread.join();
    } else {
        workerThread.detach();  // it holds its own share of the worker and ends on its own
    }
    worker.reset();
}

bool RigInUse() { return worker != nullptr; }

void TuneRig(uint64_t hz) {
    if (!worker || hz == 0) return;
    std::lock_guard hold(worker->stopLock);
    worker->tuneHz = hz;
    worker->stopSignal.notify_all();
}

RigReading ReadRig() {
    if (!worker) return {};
    std::lock_guard hold(worker->lock);
    return worker->reading;
}

static void QueueKeyerCall(RigWorker::KeyerCall call) {
    if (!worker) return;
    std::lock_guard hold(worker->stopLock);
    if (call.kind == RigWorker::KeyerCall::Kind::stop) {
        // Esc: text not yet handed to the radio is dropped (the speed calls stay, so that
        // the radio is left at the speed the message ends with), and the stop goes first.
        auto& calls = worker->keyerCalls;
        auto text = [](const RigWorker::KeyerCall& queued) { return queued.kind == RigWorker::KeyerCall::Kind::morse; };
        worker->keyerCallsPending -= static_cast<int>(std::count_if(calls.begin(), calls.end(), text));
        calls.erase(std::remove_if(calls.begin(), calls.end(), text), calls.end());
        calls.push_front(std::move(call));
        ++worker->keyerCallsPending;
        worker->stopSignal.notify_all();
        return;
    }
    worker->keyerCalls.push_back(std::move(call));
    ++worker->keyerCallsPending;
    worker->stopSignal.notify_all();
}

void RigSetKeySpeed(int wpm) { QueueKeyerCall({RigWorker::KeyerCall::Kind::speed, wpm, {}}); }
void RigSendMorse(const std::string& text) { QueueKeyerCall({RigWorker::KeyerCall::Kind::morse, 0, text}); }
void RigStopMorse() { QueueKeyerCall({RigWorker::KeyerCall::Kind::stop, 0, {}}); }

int RigMorseCallsPending() {
    if (!worker) return 0;
    std::lock_guard hold(worker->stopLock);
    return worker->keyerCallsPending;
}
