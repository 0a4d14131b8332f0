// The log files the entry tests work on: one set per test program, with index slots of its
// own, given to the screens in the test's run context. The fixtures open their files into it
// and close them again; what a fixture does not open stays closed.
#pragma once

#include "db/index_slots.h"
#include "db/log_files.h"
#include "entry/entry_state.h"
#include "entry/field_hooks.h"
#include "settings/settings_file.h"

namespace tarnik::testing {

inline LogFiles& test_log_files() {
    static IndexSlots slots;
    static LogFiles files;
    files.index_set = &slots;
    return files;
}

// The run context the entry tests hand to the screen: its settings, and the test's log
// files once a fixture attached them (before that, and after detaching, a log with every file
// closed). The options stay those of the entry state, which the tests set directly.
inline RunContext& test_run_context() {
    static RunContext run;
    return run;
}
// The settings of that context, which the tests set as the settings file would.
inline Settings& test_settings() { return test_run_context().settings; }

inline void attach_test_log_files() { test_run_context().files = &test_log_files(); }
inline void detach_test_log_files() { test_run_context().files = nullptr; }

// Settings as a new station starts with them and no settings file loaded: main band 7, SSB,
// report 59, no QSL mark, JST, written after every QSO, every entry field visited, no band
// memories, no input method, no remark defaults or area-1 prefixes; and no start-up options.
inline void reset_test_settings() {
    Settings& s = test_settings();
    s = Settings{};
    set_field_text(s.main, settings_field::MAIN_BAND, "7");
    set_field_text(s.main, settings_field::DEFAULT_MODE, "SSB");
    set_field_text(s.main, settings_field::DEFAULT_RST, "59");
    field_byte(s.main, settings_field::FEP_FIELDS) = 0;
    s.edit_item_flags.fill('*');
    entry_state().options = EntryOptions{};
}

// Hooks without any window, so that a step is tried on its own (a test puts back the windows
// it wants).
inline EntryHooks bare_entry_hooks() {
    EntryHooks h;
    h.show_earlier_qsos = nullptr;
    h.edit_call_with_history = nullptr;
    h.memo_window = nullptr;
    h.append_station_line = nullptr;
    h.correct_record = nullptr;
    return h;
}
inline FieldHooks bare_field_hooks() { return FieldHooks{nullptr, nullptr, nullptr}; }

}  // namespace tarnik::testing
