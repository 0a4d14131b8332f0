// Every output the system writes, from the menu and from the command line, against every file
// it must never replace: the open log's files (QSO table, companion file, the five indexes, the
// master file, the settings, a loaded reference set's source and table, the definition files
// read), a link to one of
// them, copies of a table and a companion file
// under names of outputs, another log's file by its name alone, and a file a running system
// holds. Each is refused, even by an operator who answers yes to every question, and stays as
// it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "app/definition_file.h"
#include "app/print_dispatch.h"
#include "app/search_dispatch.h"
#include "db/convert.h"
#include "db/index_build.h"
#include "db/output_target.h"
#include "exchange/adif_log.h"
#include "platform/file_lock.h"
#include "platform/paths.h"
#include "print/output_file.h"
#include "refdata/reference_data.h"
#include "search/search_screens.h"
#include "settings/settings_file.h"
#include "app/startup_test_support.h"
#include "support/file_text.h"
#include "support/headless_console.h"

namespace tarnik::testing {
namespace {

class ReplaceAnyway final : public ConvertConsole {
public:
    bool replace_allowed(const std::string&) override { return true; }
};

TEST(OutputTargets, EveryOutputRefusesEveryProtectedFile) {
    StartUpHome home;
    home.make_station(30);
    const DataPaths& p = home.state.paths;
    ASSERT_EQ(build_index(p.qso_table, "CALLS", p.index[0]), err::OK);
    for (int k = 1; k < 5; ++k) write_bytes(p.index[k], "an index of the log");
    std::filesystem::create_directory(home.file("other"));
    ASSERT_EQ(synthetic::write_log(home.file("other"), 5, 3), err::OK);  // the log to export
    write_bytes(home.file("TABLE.TXT"), read_whole_file(p.qso_table));
    write_bytes(home.file("TEXTS.ADI"), read_whole_file(p.companion));
    ASSERT_EQ(::symlink(p.index[2].c_str(), home.file("LINK.TXT").c_str()), 0);
    write_bytes(home.file("HELD.TXT"), "a file a running system holds");
    platform::FileLock running;
    ASSERT_EQ(running.acquire(home.file("HELD.TXT")), platform::LockResult::Locked);

    std::vector<std::string> targets = {p.qso_table, p.companion, p.master, p.settings};
    for (const std::string& x : p.index) targets.push_back(x);
    for (const char* name : {"TABLE.TXT", "TEXTS.ADI", "HELD.TXT", "ELSE.DBR"}) targets.push_back(home.file(name));
    HeadlessConsole hc;
    // A reference set loaded by the run: its source and the table made from it.
    write_bytes(home.file("VSET.TXT"), "1CLUB\r\n'JA1ABCSATO        1001  TOKYO\r\n");
    ASSERT_EQ(reference_load(home.state.reference_data, REFERENCE_SLOT_V, home.file("VSET.TXT")), err::OK);
    // Known as the run's own only to the run that has them open: a link to an index and the
    // reference set's files.
    // The definition files the run reads: the start-up one and those the settings name.
    Settings& set = home.state.run.settings;
    const std::string list_stem = set.log_list_definition, card_stem = set.qsl_definition;
    set.log_list_definition = "MYLIST";
    set.qsl_definition = "MYCARD";
    const std::string folder = platform::folder_of(p.settings) + "/";
    write_bytes(definition_file_path(home.state), "; the start-up definition\r\n");
    write_bytes(folder + "MYLIST.CFG", "a log-list definition");
    write_bytes(folder + "MYCARD.QSL", "a QSL card definition");
    const std::vector<std::string> run_own = {home.file("LINK.TXT"), home.file("VSET.TXT"),
                                              home.file("VSET.IDB"), definition_file_path(home.state),
                                              folder + "MYLIST.CFG", folder + "MYCARD.QSL"};

    // The sets the menu's screens are given.
    const PrintSettings print = print_settings_of(home.state);
    const ProtectedFiles search_set = search_settings_of(home.state).open_data_files;

    struct Output {
        const char* name;
        bool has_run;  // the run's own files are known to it (the menu)
        std::function<bool(const std::string&)> refused;
    } outputs[] = {
        {"tarnik_adif export", false,
         [&](const std::string& t) {
             adif::ExportSummary s;
             std::string error;
             return !adif::export_log(adif::log_paths(home.file("other")), t, 0, 0, s, error,
                                      [](const std::string&) { return true; });
         }},
        {"the -t conversion", false,
         [&](const std::string& t) {
             ReplaceAnyway console;
             return convert_table_to_text(home.file("other/TARNIK.DBS"), t, false, "", console).end ==
                    ConvertEnd::Failed;
         }},
        {"the -t conversion in index order", false,
         [&](const std::string& t) {
             ReplaceAnyway console;
             return convert_index_to_text(p.qso_table, p.index[0], t, false, console).end == ConvertEnd::Failed;
         }},
        {"P, I, M, W, G and Q list files and the map", true,
         [&](const std::string& t) {
             hc.type_keys({'y'});  // were it asked, the operator would agree
             const bool ok = confirm_output_path(t, "X", print.data_files);
             flush_keys();
             return !ok;
         }},
        {"L search output", true,
         [&](const std::string& t) {
             const OutputTarget r = check_output_target(t, search_set);
             return r == OutputTarget::DataFile || r == OutputTarget::InUse;
         }},
    };
    for (const Output& o : outputs) {
        std::vector<std::string> all = targets;
        if (o.has_run) all.insert(all.end(), run_own.begin(), run_own.end());
        for (const std::string& t : all) {
            SCOPED_TRACE(std::string(o.name) + " over " + t);
            const bool existed = platform::vfs().exists(t);
            const std::string before = read_whole_file(t);
            EXPECT_TRUE(o.refused(t));
            EXPECT_EQ(platform::vfs().exists(t), existed);
            EXPECT_EQ(read_whole_file(t), before);
        }
    }
    reference_reset(home.state.reference_data);
    set.log_list_definition = list_stem;
    set.qsl_definition = card_stem;
}

}  // namespace
}  // namespace tarnik::testing
