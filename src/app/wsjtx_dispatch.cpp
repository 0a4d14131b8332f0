#include "app/wsjtx_dispatch.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/app_state.h"
#include "app/run_state.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "console/screen.h"
#include "db/free_space.h"
#include "entry/entry_screen.h"
#include "entry/registered_behind.h"
#include "exchange/wsjtx_feed.h"
#include "platform/udp_listener.h"
#include "settings/settings_file.h"
#include "console/palette.h"

namespace tarnik {

namespace {

// What one idle moment takes at most: datagrams read from the port, QSOs registered (each
// committed, as a typed QSO is, at every update).
constexpr int DATAGRAMS_PER_IDLE = 64;
constexpr std::size_t QSOS_PER_IDLE = 8;
// When a screen ends, this many are registered before the menu comes back; the rest follow at
// the menu's idle moments.
constexpr std::size_t QSOS_AT_SCREEN_END = 200;
constexpr std::uint8_t ATTR_PORT_ERROR = palette::MAGENTA_REVERSE;
// Reads of the port when the run ends (DATAGRAMS_PER_IDLE each).
constexpr int LAST_READS = 100;

// The screens that do not hold the log: the settings, the text viewers, the master list and
// the reference browsers. Every other screen reads or rewrites the QSO table.
bool holds_log(int code) {
    switch (code) {
        case 'K':
        case 'I':
        case KEY_ROLL_DOWN:
        case KEY_ROLL_UP:
        case KEY_HELP_KEY:
        case KEY_F6:
        case KEY_F7: return false;
        default: return true;
    }
}

// Bytes of a reported QSO shown on the screen: printable ASCII only.
std::string shown(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    return text;
}

}  // namespace

struct WsjtxSession::Run {
    AppState& state;
    platform::UdpListener port;
    wsjtx::Feed feed;
    std::string port_error;  // shown once at the first idle moment
    std::function<void()> previous_hook;
    // The code of the open screen; 0 on the main menu.
    int screen = 0;
    std::uint64_t dropped_shown = 0;

    explicit Run(AppState& s) : state(s) {}

    bool log_open() {
        LogFiles& f = state.files;
        return f.open_qso() && f.open_companion() && f.calls() && f.code();
    }

    std::vector<wsjtx::RegisteredQso> register_some(std::size_t limit) {
        if (!feed.queued() || !log_open()) return {};
        adif::ImportOptions options;
        options.utc = state.run.settings.utc();
        return feed.register_queued(state.files, options, !state.run.settings.write_at_exit(), limit);
    }

    void idle() {
        if (!port_error.empty()) {
            put_text(3, position_word(25, ATTR_PORT_ERROR), port_error);
            port_error.clear();
        }
        feed.receive(port, DATAGRAMS_PER_IDLE);
        if (entry_screen_open()) {
            if (entry_screen_at_rest()) {
                const std::vector<wsjtx::RegisteredQso> done = register_some(QSOS_PER_IDLE);
                if (!done.empty()) {
                    const wsjtx::RegisteredQso& q = done.back();
                    std::string notice =
                        "WSJT-X から登録: " + shown(q.call) + " " + shown(q.freq) + " " + shown(q.mode);
                    if (done.size() > 1) notice += " ほか " + std::to_string(done.size() - 1) + " 件";
                    show_registered_behind(state.run, notice);
                } else if (feed.counts().dropped != dropped_shown) {
                    show_registered_behind(
                        state.run, "WSJT-X から受け取れないデータ: " + std::to_string(feed.counts().dropped) + " 件");
                }
                dropped_shown = feed.counts().dropped;
                expire_registered_notice();
            }
        } else if (screen == 0 || !holds_log(screen)) {
            if (!register_some(QSOS_PER_IDLE).empty()) {
                note_data_state(state);
                // The main menu's record count follows (row 15 of its record form).
                if (screen == 0) show_status_line(state.record_count, disk_free_bytes(state.paths.qso_table));
            }
        }
    }
};

namespace {
WsjtxSession::Run* running = nullptr;
}

WsjtxSession::WsjtxSession(AppState& state) {
    const char* address = std::getenv("TARNIK_WSJTX");
    if (!address || !*address) return;
    run_ = std::make_unique<Run>(state);
    std::string why;
    if (!run_->port.open(address, why))
        run_->port_error = " WSJT-X: " + shown(address) + " で受信できません (" + shown(why) + ") ";
    Console& con = console();
    run_->previous_hook = con.idle_hook;
    Run* r = run_.get();
    con.idle_hook = [r] {
        r->idle();
        if (r->previous_hook) r->previous_hook();
    };
    running = r;
}

WsjtxSession::~WsjtxSession() {
    if (!run_) return;
    running = nullptr;
    if (Console::exists()) console().idle_hook = std::move(run_->previous_hook);
}

void register_last_reports(AppState& state) {
    if (!running) return;
    running->screen = 0;
    // What came in since the last idle moment, as far as a bounded read takes it.
    for (int i = 0; i < LAST_READS && running->feed.receive(running->port, DATAGRAMS_PER_IDLE) > 0; ++i) {}
    if (!running->register_some(wsjtx::Feed::MAX_QUEUED).empty()) note_data_state(state);
}

WsjtxScreenScope::WsjtxScreenScope(AppState& state, int code) : state_(state) {
    if (running) running->screen = code;
}

WsjtxScreenScope::~WsjtxScreenScope() {
    if (running) running->screen = 0;
}

void WsjtxScreenScope::ended() {
    if (!running) return;
    running->screen = 0;
    if (!running->register_some(QSOS_AT_SCREEN_END).empty()) note_data_state(state_);
}

}  // namespace tarnik
