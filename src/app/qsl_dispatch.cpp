#include "app/qsl_dispatch.h"

#include <cstdio>

#include "app/entry_dispatch.h"
#include "app/print_dispatch.h"
#include "app/run_context.h"
#include "app/run_state.h"
#include "settings/settings_file.h"
#include "entry/entry_state.h"
#include "entry/record_browse.h"
#include "qsl/qsl_check.h"
#include "qsl/sample_definitions.h"

namespace tarnik {

namespace {

// Where menu Q keeps its areas in the settings file: from the deletion flag of their records.
constexpr std::uint32_t BAND_TEXT_RECORD = SETTINGS_BAND_TEXTS.record;
constexpr std::uint32_t QSL_COMMENTS_RECORD = SETTINGS_QSL_COMMENTS.record;
static_assert(SETTINGS_BAND_TEXTS.length == BAND_TEXT_TABLE_SIZE);
static_assert(SETTINGS_QSL_COMMENTS.length == QSL_COMMENTS_SIZE);

std::string read_settings_area(std::uint32_t record, std::size_t length) {
    std::string bytes(length, ' ');
    if (!settings_read_bytes(record, 0, bytes.data(), length)) return std::string(length, ' ');
    return bytes;
}

}  // namespace

QslSettings qsl_settings_of(AppState& state) {
    const Settings& set = settings();
    namespace sf = settings_field;
    QslSettings s;
    s.print = print_settings_of(state);
    s.by_definition = set.qsl_by_definition();
    s.definition_stem = set.qsl_definition;
    s.definition_folder = s.print.definition_folder;
    s.bands = band_texts_from_bytes(read_settings_area(BAND_TEXT_RECORD, BAND_TEXT_TABLE_SIZE));
    s.comments = comments_from_bytes(read_settings_area(QSL_COMMENTS_RECORD, QSL_COMMENTS_SIZE));
    s.start_number = field_number(set.main, sf::QSL_START_NUMBER);
    if (s.start_number < 1) s.start_number = 1;
    s.area1_prefix_list = field_text(set.area, sf::AREA1_PREFIX_LIST);
    s.store_start_number = [](long n) { (void)settings().store_qsl_start_number(n); };
    s.store_band_texts = [](const std::string& bytes) {
        (void)settings_store_bytes(BAND_TEXT_RECORD, 0, bytes.data(), bytes.size());
    };
    s.read_comments = [] { return read_settings_area(QSL_COMMENTS_RECORD, QSL_COMMENTS_SIZE); };
    s.store_comments = [](const std::string& bytes) {
        (void)settings_store_bytes(QSL_COMMENTS_RECORD, 0, bytes.data(), bytes.size());
    };
    DbfTable* qso = &state.files.qso;
    s.browse = [qso](std::uint32_t start) {
        qso->current_record = start;
        browse_records(BROWSE_BY_NUMBER);
        return qso->current_record;
    };
    return s;
}

void add_qsl_screens(DispatchTable& table) {
    table['Q'] = [](AppState& state) {
        // The record browser of the entry screen is lent to the card list.
        EntryRunScope bound(run_context(state));
        QslSettings s = qsl_settings_of(state);
        // The sample card as shipped gets the station's own call once the settings hold it.
        if (s.by_definition && s.definition_stem == SAMPLE_DEFINITION_STEM)
            (void)put_own_call_in_sample(s.definition_folder, settings().my_call());
        qsl_print_screen(s, state.files.qso, state.files.companion);
    };
    table['M'] = [](AppState& state) {
        PrintSettings s = print_settings_of(state);
        qsl_check_screen(s, state.files.qso, state.files.companion);
    };
}

}  // namespace tarnik
