#include "console/keyboard.h"

#include <time.h>

#include <string_view>

#include "console/console_state.h"
#include "console/screen.h"
#include "platform/clock.h"
#include "platform/terminal_signals.h"

namespace tarnik {

namespace {

constexpr int PAUSE_SLICE_MS = 50;

// An idle moment of a wait: a stop request ends the wait, otherwise the idle hook runs. A
// pending termination request always counts, so that a wait never spins on a terminal that
// answers every read at once while the request is pending.
void idle_moment(Console& con, bool run_hook) {
    if (platform::termination_requested() || (con.stop_check && con.stop_check())) throw StopRequested();
    if (run_hook && con.idle_hook) {
        con.idle_hook();
        con.present();
    }
}

KeyCode accept(Console& con, const platform::KeyEvent& k) {
    con.last_shift = k.shift;
    return k.code;
}

// The katakana on the key tops of the letters, digits and ".+-/", and those characters.
constexpr std::string_view KANA_KEYS = "ﾁｺｿｼｲﾊｷｸﾆﾏﾉﾘﾓﾐﾗｾﾀｽﾄｶﾅﾋﾃｻﾝﾂﾇﾌｱｳｴｵﾔﾕﾖﾜﾙﾚﾎﾒ";
constexpr std::string_view LATIN_KEYS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890.+-/";
static_assert(KANA_KEYS.size() == 40 && LATIN_KEYS.size() == 40);

}  // namespace

KeyCode read_key() {
    Console& con = console();
    con.present();
    for (;;) {
        if (auto k = con.device().read_key(Console::IDLE_INTERVAL_MS)) return accept(con, *k);
        idle_moment(con, true);
    }
}

KeyCode poll_key(int wait_ms) {
    Console& con = console();
    // A poll between two lines of work does not redraw each time; a timed wait shows the screen.
    if (wait_ms > 0) con.present();
    else con.present_if_due();
    idle_moment(con, false);
    if (auto k = con.device().read_key(wait_ms < 0 ? 0 : wait_ms)) {
        con.present();  // the screen as the key found it
        return accept(con, *k);
    }
    if (wait_ms > 0) idle_moment(con, true);
    return 0;
}

void flush_keys() {
    Console& con = console();
    while (con.device().read_key(0)) {}
}

KeyCode flush_and_read_key() {
    flush_keys();
    return read_key();
}

KeyCode translate_key(KeyCode code) {
    if (code >= 'a' && code <= 'z') return static_cast<KeyCode>(code - 0x20);
    if (code >= 0xB1 && code <= 0xDD) {
        std::size_t at = KANA_KEYS.find(static_cast<char>(code));
        if (at != std::string_view::npos) return static_cast<std::uint8_t>(LATIN_KEYS[at]);
    }
    return code;
}

KeyCode read_key_translated(int code) {
    KeyCode k = code == -1 ? flush_and_read_key() : static_cast<KeyCode>(code);
    return translate_key(k);
}

bool shift_held() { return console().last_shift; }

void key_click() {}

void beep() { console_char(0x07); }

void pause_seconds(int n) {
    Console& con = console();
    con.present();
    int last = platform::jst_now().second;
    for (int changes = 0; changes < n;) {
        // Sleep in short slices; keys typed meanwhile are dropped with the type-ahead below.
        if (con.sleep_ms) con.sleep_ms(PAUSE_SLICE_MS);
        else {
            timespec ts{0, PAUSE_SLICE_MS * 1000000L};
            ::nanosleep(&ts, nullptr);
        }
        idle_moment(con, false);
        int s = platform::jst_now().second;
        if (s != last) {
            last = s;
            ++changes;
        }
    }
    flush_keys();
}

void console_ctrl_keys(int enable) { console_run_state().ctrl_keys_enabled = enable != 0; }
bool console_ctrl_keys_enabled() { return console_run_state().ctrl_keys_enabled; }

void get_function_keys(FunctionKeyRecord& record) { record = console_run_state().function_keys; }
void set_function_keys(const FunctionKeyRecord& record) { console_run_state().function_keys = record; }

FunctionKeyRecord system_function_keys() {
    static constexpr std::uint8_t EDITING_KEYS[11] = {KEY_ROLL_UP,  KEY_ROLL_DOWN,  KEY_INS,         KEY_DEL,
                                                      KEY_ARROW_UP, KEY_ARROW_LEFT, KEY_ARROW_RIGHT, KEY_ARROW_DOWN,
                                                      KEY_HOME_CLR, KEY_HELP_KEY,   KEY_HOME_CLR};
    FunctionKeyRecord r{};
    for (int i = 0; i < 10; ++i) {
        r[static_cast<std::size_t>(i * 16)] = static_cast<std::uint8_t>(FUNCTION_KEY_CODES[i]);
        r[static_cast<std::size_t>((10 + i) * 16)] = static_cast<std::uint8_t>(FUNCTION_KEY_CODES[i]);
    }
    for (int i = 0; i < 11; ++i) r[static_cast<std::size_t>(320 + i * 6)] = EDITING_KEYS[i];
    return r;
}

}  // namespace tarnik
