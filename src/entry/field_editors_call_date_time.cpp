// IGN (the portable suffix, and ↓ for a DX station), DATE and TIME.
#include "console/field_editor.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "db/master_lookup.h"
#include "entry/entry_screen.h"
#include "settings/settings_file.h"
#include "entry/entry_state.h"
#include "entry/field_dates.h"
#include "entry/field_editor_common.h"
#include "entry/field_editors.h"
#include "entry/field_hooks.h"

namespace tarnik {

using namespace field_detail;

namespace {

constexpr ErrorBox DATE_ERROR_BOX{16, 52, 18, 50, 19};
constexpr ErrorBox TIME_ERROR_BOX{20, 56, 22, 54, 23};

// ↓ in IGN: the station is a DX station. Its prefix is looked up in the master file (CODE and
// QTH filled from the entity found), then a domestic entry's date and time go over to UTC.
void treat_as_dx_station(RunContext& run) {
    EntryState& st = entry_state();
    EntryForm& f = st.form;
    int rc = 1;
    DxChoice choice{};
    if (run.log().has_master()) {
        MasterFiles m = run.log().master_files();
        rc = look_up_dx_prefix(m, f.field(form::CALLSIGN), f.field(form::IGN), choice,
                               field_hooks().choose_dx_candidate);
    }
    if (rc == 1) {
        put_text(12, position_word(PROMPT_ROW, ATTR_NOTICE), " このプリフィックスはマスターデータにありません \a");
        pause_seconds(2);
        clear_row(PROMPT_ROW);
    } else if (rc == 0 && choice.code[0] != '\0') {
        f.set(form::CODE, std::string_view(choice.code.data(), choice.code.size()));
        set_sjis_field(f, form::QTH, std::string_view(choice.qth.data(), choice.qth.size()));
        show_field_value(LETTER_CODE);
        show_field_value(LETTER_QTH);
    }
    if (rc == 27) return;
    if (convert_entry_to_utc(f) != UtcConversion::NotDomestic) {
        show_field_value(LETTER_DATE);
        show_field_value(LETTER_TIME);
    }
}

}  // namespace

FieldLetter edit_ign_field(RunContext& run) {
    const KeyCode key = edit_masked(LETTER_IGN, form::IGN, "!!!", FIXED_MODE_STAY, {12, "[↓]キーでＤＸ局と見なします"});
    if (is_help_key(key)) return help_result(LETTER_IGN, HELP_TOPIC_IGN);
    if (key == KEY_ARROW_DOWN) treat_as_dx_station(run);
    return next_field(run, key, LETTER_CALLSIGN, LETTER_DATE);
}

// TAB drops the entry and needs no check; every other key but HELP has the date checked.
FieldLetter edit_date_field(RunContext& run) {
    EntryForm& f = entry_state().form;
    for (;;) {
        const KeyCode key = edit_through_template(LETTER_DATE, form::DATE, "99-99-99");
        if (is_help_key(key)) return help_result(LETTER_DATE, HELP_TOPIC_DATE_TIME);
        if (key != KEY_TAB && !entry_date_ok(f.text(form::DATE))) {
            show_error_box(DATE_ERROR_BOX, " 日 付 の 指 定 が 違 い ま す \a");
            continue;
        }
        return next_field(run, key, LETTER_IGN, LETTER_TIME);
    }
}

FieldLetter edit_time_field(RunContext& run) {
    EntryForm& f = entry_state().form;
    for (;;) {
        const KeyCode key = edit_through_template(LETTER_TIME, form::TIME, "99:99!", {22, "[↓]キーで現在の時刻を入力"});
        if (is_help_key(key)) return help_result(LETTER_TIME, HELP_TOPIC_DATE_TIME);
        // ↓ takes the clock in the zone of the settings, SHIFT+↓ in the other zone.
        if (key == KEY_ARROW_DOWN || key == (KEY_SHIFT_FLAG | KEY_ARROW_DOWN)) {
            const bool utc = run.settings.utc() != (key != KEY_ARROW_DOWN);
            fill_date_time_from_clock(f, utc);
            show_field_value(LETTER_DATE);
            show_field_value(LETTER_TIME);
        }
        if (key != KEY_TAB && !entry_time_ok(f.text(form::TIME))) {
            show_error_box(TIME_ERROR_BOX, " 時 間 の 指 定 が 違 い ま す \a");
            continue;
        }
        return next_field(run, key, LETTER_DATE, LETTER_HIS);
    }
}

}  // namespace tarnik
