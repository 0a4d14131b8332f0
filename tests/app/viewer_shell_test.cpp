/*
 * Tests the screen that runs stored command lines through the user's shell, and the twelve-line
 * history it keeps inside the settings file. The plain tests call the line parser and the history
 * reader and writer directly. The fixture tests queue keys on a headless console, call
 * shell_escape() and read the screen from an idle hook. Their SHELL is a small script that appends
 * its arguments to a file, while the fixture logs close and reopen events, so what ran and in
 * which order can both be checked. The current line and the file hooks outlive a call, so the
 * fixture resets them around each test.
 */
#include "app/shell_escape.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell_escape_history.h"
#include "app/viewer_test_support.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "db/dbf_table.h"
#include "platform/file.h"
#include "support/headless_console.h"

using namespace tarnik;
using tarnik::testing::HeadlessConsole;
using tarnik::testing::read_file;
using tarnik::testing::ViewerFolders;
using tarnik::testing::write_file;

namespace {

std::string s8(const std::u8string& s) { return std::string(s.begin(), s.end()); }

// A settings file of 31 blank 140-byte records.
void make_settings_file(const std::string& path) {
    DbfTable t;
    // One deletion-flag byte plus the 139-byte field gives the 140-byte record.
    ASSERT_EQ(dbf_create_open(path, DBF_VERSION_DBASE3, {{"DATA", 139}}, t), err::OK);
    const std::string blank(139, ' ');
    for (int i = 0; i < 31; ++i) ASSERT_EQ(dbf_append(t, blank.data()), err::OK);
    ASSERT_EQ(dbf_close(t), err::OK);
}

CommandHistory history_with(std::initializer_list<std::pair<int, const char*>> lines) {
    CommandHistory h = blank_command_history();
    // Overwrites the start of a blank line, which keeps its full padded length as long as the text
    // fits. Indexes count from 0, so 11 is the twelfth line.
    for (auto [i, text] : lines) h[static_cast<std::size_t>(i)].replace(0, std::string(text).size(), text);
    return h;
}

// SHELL for one test.
class ScopedShell {
public:
    explicit ScopedShell(const std::string& shell) {
        // The value is copied before setenv runs, because the pointer from getenv may not survive
        // a change to the environment.
        if (const char* old = std::getenv("SHELL")) old_ = old, had_ = true;
        ::setenv("SHELL", shell.c_str(), 1);
    }
    ~ScopedShell() {
        if (had_) ::setenv("SHELL", old_.c_str(), 1);
        else ::unsetenv("SHELL");
    }

private:
    std::string old_;
    // Tells an unset SHELL from an empty one, so the destructor knows whether to restore or to
    // unset.
    bool had_ = false;
};

struct ShellEscape : ::testing::Test {
    HeadlessConsole hc;
    ViewerFolders f;
    std::vector<std::string> events;
    // Copied during construction, before SetUp replaces the reopen hook, so that TearDown can put
    // the original back.
    ShellEscapeFiles saved_files = shell_escape_files();
    // Both paths are built from f, which must stay declared above them.
    std::string script = f.home.file("fake-shell");
    std::string ran = f.home.file("ran.txt");

    void SetUp() override {
        make_settings_file(f.state.paths.settings);
        // A stand-in for the user's shell: it writes down how it was called.
        write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + ran + "'\n");
        ::chmod(script.c_str(), 0755);
        shell_escape_current_line() = 0;
        // The hook captures this fixture, so it must not outlive the test. It looks for the
        // script's output file, and the event it logs thus shows whether the command had already
        // run.
        shell_escape_files().reopen_files = [this](AppState& s) {
            events.push_back(platform::vfs().exists(ran) ? "reopen after the command" : "reopen");
            s.work_buffer.assign(WORK_BUFFER_SIZE, 0);
        };
        f.state.file_closers.push_back([this] { events.push_back("close"); });
    }
    void TearDown() override {
        shell_escape_files() = saved_files;
        shell_escape_current_line() = 0;
    }
    void store(const CommandHistory& h) {
        // Read first because the writer needs the table's header. A failed ASSERT leaves only this
        // helper, not the test that called it.
        StoredHistory s = read_command_history(f.state.paths.settings);
        ASSERT_TRUE(s.readable);
        ASSERT_EQ(write_command_history(f.state.paths.settings, s.header, h), err::OK);
    }
};

}  // namespace

TEST(ShellCommandLine, TakesTheTextBeforeTheFirstSemicolonWithoutBlanks) {
    const std::pair<const char*, const char*> cases[] = {
        {"dir ; list the folder", "dir"},
        {"   ls -l   ", "ls -l"},
        {"; only a comment", ""},
        {"   ;dir", ""},
        {"        ", ""},
        {"echo a;b;c", "echo a"},
    };
    for (auto [line, command] : cases) EXPECT_EQ(command_of_line(line), command) << line;
}

TEST(ShellHistory, ReadsTwelveLinesEndedByTheirTerminatorAndBlanksWhatCannotBeShown) {
    TempDir t;
    const std::string path = t.file("TARNIK.SET");
    make_settings_file(path);
    StoredHistory s = read_command_history(path);
    ASSERT_TRUE(s.readable);
    // Bytes as an older run or another program may have left them.
    std::string bytes(HISTORY_BYTES, ' ');
    // The explicit length 9 keeps the embedded NUL, which would otherwise end the literal. The
    // line reads back as "dir" and 65 blanks, 68 characters in all, without the junk after the
    // NUL.
    bytes.replace(0, 10, std::string("dir\0junk ", 9) + "x");
    // The second line starts at byte 69, after 68 characters and a terminator. Its ESC byte must
    // read back as a blank.
    bytes.replace(69, 6, "a\x1b[2Jb");
    ASSERT_EQ(dbf_write_bytes_at_path(path, s.header, HISTORY_RECORD, bytes.data(), 0, bytes.size()), err::OK);

    s = read_command_history(path);
    ASSERT_TRUE(s.readable);
    EXPECT_EQ(s.lines[0], "dir" + std::string(65, ' '));
    EXPECT_EQ(s.lines[1], "a [2Jb" + std::string(62, ' '));

    // Written back: 68 bytes and a terminator each, from the deletion flag of record 20 on.
    CommandHistory h = history_with({{0, "echo hi"}, {11, "last"}});
    ASSERT_EQ(write_command_history(path, s.header, h), err::OK);
    const std::string file = read_file(path);
    // Twelve lines of 69 bytes take 828 bytes and so run across six records. The last line starts
    // at 11 * 69 = 759 and its terminator is byte 759 + 68 = 827.
    const std::size_t at = s.header.record_offset(HISTORY_RECORD);
    EXPECT_EQ(file.substr(at, 8), std::string("echo hi "));
    EXPECT_EQ(file[at + 68], '\0');
    EXPECT_EQ(file.substr(at + 11 * 69, 4), "last");
    EXPECT_EQ(file[at + 827], '\0');
    EXPECT_EQ(read_command_history(path).lines, h);

    // No settings file, or not one of 140-byte records: blank lines, nothing to write through.
    EXPECT_FALSE(read_command_history(t.file("NONE.SET")).readable);
    // Forty bytes end inside the field descriptor, since a dBASE III header with one field takes
    // 32 + 32 + 1 = 65 bytes.
    write_file(t.file("SHORT.SET"), read_file(path).substr(0, 40));
    EXPECT_FALSE(read_command_history(t.file("SHORT.SET")).readable);
}

TEST_F(ShellEscape, RunsTheLineThroughTheUsersShellWithTheFilesClosedMeanwhile) {
    ScopedShell shell(script);
    store(history_with({{0, "echo hi ; say hello"}, {1, "   ; only a comment"}}));
    const std::string settings_before = read_file(f.state.paths.settings);
    std::vector<std::string> prompts;
    std::uint8_t prompt_attr = 0;
    // Adds an entry on every call that finds the prompt, so the count of one below also shows that
    // the comment line brought up no prompt.
    hc.console.idle_hook = [&] {
        if (hc.row_text(21).find(u8"Press") == std::u8string::npos) return;
        prompts.push_back(s8(hc.row_text(21)));
        prompt_attr = hc.attr_at(21, 2);
    };

    // Return runs line 1; a key after the prompt; ↓ and Return on the comment run nothing; ESC.
    hc.type_keys({KEY_RETURN, 'x', KEY_ARROW_DOWN, KEY_RETURN, KEY_ESC});
    shell_escape(f.state, false);

    // The script prints one argument per line and does not run the command. The shell therefore
    // got two arguments, with the comment already cut off.
    EXPECT_EQ(read_file(ran), "-c\necho hi\n");
    EXPECT_EQ(events, (std::vector<std::string>{"close", "reopen after the command"}));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].substr(0, 30), " Press any key to continue ...");
    EXPECT_EQ(prompt_attr & 0xE0, 0xA0);  // cyan
    // Nothing changed: the settings file is as it was; the console is the system's again.
    EXPECT_EQ(read_file(f.state.paths.settings), settings_before);
    // The position counts from 0 and survives leaving the screen, so one ↓ leaves it at 1.
    EXPECT_EQ(shell_escape_current_line(), 1);
    EXPECT_FALSE(console_ctrl_keys_enabled());
    FunctionKeyRecord keys;
    get_function_keys(keys);
    EXPECT_EQ(keys, system_function_keys());
    EXPECT_EQ(f.state.work_buffer.size(), WORK_BUFFER_SIZE);
}

TEST_F(ShellEscape, AnEditedLineIsWrittenBackAndTheBoxShowsTheLines) {
    ScopedShell shell(script);
    store(history_with({{0, "first"}, {11, "twelfth"}}));
    std::u8string heading, row5, row16;
    // Each call overwrites the texts, so the checks see the last screen, after the edit.
    hc.console.idle_hook = [&] {
        heading = hc.text_at(4, 26, 30);
        row5 = hc.text_at(5, 6, 8);
        row16 = hc.text_at(16, 6, 8);
    };
    // ↑ from line 1 wraps to line 12; type over it, ↑ stores the edit; ESC leaves.
    hc.type_keys({KEY_ARROW_UP, 'l', 's', KEY_ARROW_UP, KEY_ESC});
    shell_escape(f.state, false);

    EXPECT_EQ(s8(heading), s8(u8" fake-shell ﾁｬｲﾙﾄﾞﾌﾟﾛｾｽ ↑・↓"));  // the shell it starts
    EXPECT_EQ(s8(row5), "first   ");
    // Typing replaces characters in place, so "ls" over "twelfth" leaves "lselfth".
    EXPECT_EQ(s8(row16), "lselfth ");
    EXPECT_EQ(read_command_history(f.state.paths.settings).lines, history_with({{0, "first"}, {11, "lselfth"}}));
    // Storing an edit must not run it, as Return was never pressed.
    EXPECT_FALSE(platform::vfs().exists(ran));
}

TEST_F(ShellEscape, AShellThatCannotBeStartedIsReported) {
    ScopedShell shell(f.home.file("no-such-shell"));
    store(history_with({{0, "dir"}}));
    std::u8string message;
    std::uint8_t attr = 0;
    hc.console.idle_hook = [&] {
        // Keeps the first text that appears in this area, so later redraws cannot replace it.
        if (message.empty() && hc.text_at(20, 26, 4) != u8"    ") {
            message = hc.text_at(20, 26, 34);
            attr = hc.attr_at(20, 27);
        }
    };
    hc.type_keys({KEY_RETURN, 'x', KEY_ESC});
    shell_escape(f.state, false);
    EXPECT_EQ(s8(message), s8(u8" no-such-shell が呼び出せません！ "));
    EXPECT_EQ(attr, 0x45);
    EXPECT_EQ(hc.bells(), 1);
    // The files must be reopened even when the shell fails to start. The plain "reopen" shows that
    // no command ran.
    EXPECT_EQ(events, (std::vector<std::string>{"close", "reopen"}));
}
