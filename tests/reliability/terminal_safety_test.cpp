// Bytes that come from data files never steer the terminal. Every byte value and broken
// Shift-JIS are stored in a QSO's name, QTH and remarks and in the lines of a help file, read
// back through the engine, drawn through the console model and sent by the terminal backend
// to a pseudo-terminal; what arrives holds no control sequence but the backend's own.
#include "harness_support.h"

#include "app/help.h"
#include "console/console.h"
#include "console/screen.h"
#include "db/le_bytes.h"
#include "db/qso_record.h"
#include "platform/curses_terminal.h"
#include "support/pty.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

namespace tarnik::harness {
namespace {

using testing::Pty;

// The first byte sequence that is not plain UTF-8 text or one of the backend's own controls
// (CSI sequences, character-set selection, keypad and cursor-save modes, CR and BEL).
std::string first_fault(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == 0x1B) {
            if (i + 1 >= s.size()) return "ESC at the end";
            const char n = s[i + 1];
            if (n == '[') {
                std::size_t j = i + 2;
                while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 &&
                       static_cast<unsigned char>(s[j]) <= 0x3F)
                    ++j;
                if (j >= s.size() || static_cast<unsigned char>(s[j]) < 0x40 || static_cast<unsigned char>(s[j]) > 0x7E)
                    return "bad CSI at " + std::to_string(i);
                i = j + 1;
            } else if (n == '(' || n == ')') {
                i += 3;
            } else if (n == '=' || n == '>' || n == '7' || n == '8') {
                i += 2;
            } else {
                return std::string("unexpected ESC ") + n + " at " + std::to_string(i);
            }
        } else if (b == '\r' || b == '\a') {
            ++i;
        } else if (b < 0x20 || b == 0x7F) {
            return "control byte " + std::to_string(b) + " at " + std::to_string(i);
        } else if (b < 0x80) {
            ++i;
        } else {
            const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
            if (len == 0 || i + len > s.size()) return "broken UTF-8 at " + std::to_string(i);
            char32_t cp = b & (0x3F >> (len - 1));
            for (std::size_t k = 1; k < len; ++k) {
                const auto c = static_cast<unsigned char>(s[i + k]);
                if ((c & 0xC0) != 0x80) return "broken UTF-8 at " + std::to_string(i);
                cp = cp << 6 | (c & 0x3F);
            }
            if (cp < 0xA0) return "C1 control at " + std::to_string(i);
            i += len;
        }
    }
    return {};
}

// Texts made to break things: every byte value, lead bytes without (or with bad) trail bytes,
// a lead byte at the very end, lone trail bytes, terminal sequences of every kind.
std::vector<std::string> hostile_texts(std::size_t width) {
    std::vector<std::string> out;
    for (int b = 0; b < 256; b += static_cast<int>(width)) {
        std::string s;
        for (int c = b; c < b + static_cast<int>(width) && c < 256; ++c) s += static_cast<char>(c);
        out.push_back(s);
    }
    const std::string broken[] = {
        "\x81\x0a\x81\x1b[2J\x81",
        "\x9f\x7f\xe0\x00\xfc\x1b",
        "\x1b]0;pwned\x07\x1bP+q\x1b\\",
        "\xc2\x9b"
        "31m\xe2\x80\xae",
        "\x9b"
        "31m\x8f\x1b[6n",
        "\x40\x7e\x80\xa0\xfd\xfe\xff",
        std::string(width - 1, 'A') + "\x82",
        "\x0e\x0f\x1b(0qqq\x1b(B\x08\x08\x7f",
    };
    for (const std::string& b : broken) out.push_back(b.substr(0, width));
    return out;
}

TEST(TerminalSafety, FileBytesNeverReachTheTerminalAsControls) {
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("TARNIK_AMBIGUOUS", "narrow", 1);

    // The log: one QSO per hostile text, in its name, QTH and both remarks.
    platform::FaultVfs vfs;
    std::vector<std::string> names, qths, remarks;
    {
        platform::ScopedVfs scoped(vfs);
        make_log("/log", 1, 5, 1);
        Session s;
        s.open(log_paths());
        const auto n12 = hostile_texts(12), n28 = hostile_texts(28), n54 = hostile_texts(54);
        for (std::size_t i = 0; i < n12.size() || i < n28.size() || i < n54.size(); ++i) {
            QsoRecord rec = QsoRecord::blank();
            set_field(rec.name, i < n12.size() ? n12[i] : "");
            CompanionEntry e = companion_build(i < n28.size() ? n28[i] : "X", i < n54.size() ? n54[i] : "",
                                               i < n54.size() ? n54[n54.size() - 1 - i] : "");
            ASSERT_EQ(qso_append_contact(s.qso, s.comp, rec, e), err::OK);
        }
        commit_session(s);
        // Read back as the screens read them.
        std::vector<std::uint8_t> d(s.qso.data_length());
        for (std::uint32_t n = 2; n <= s.qso.record_count(); ++n) {
            ASSERT_EQ(dbf_read(s.qso, n, d.data()), err::OK);
            names.push_back(field_text(d.data() + qso_ofs::NAME, 12));
            CompanionEntry e;
            ASSERT_EQ(companion_read(s.comp, le_u32(d.data() + qso_ofs::OFS), e), err::OK);
            qths.push_back(companion_text(e, CompanionText::QTH, 28));
            remarks.push_back(companion_text(e, CompanionText::RMKS1, 54));
            remarks.push_back(companion_text(e, CompanionText::RMKS2, 54));
        }
        s.close();
    }

    // A help file of the same lines.
    TempDir home;
    {
        std::vector<std::string> lines = {"HELP FILE LINES" + std::string(53, ' ')};
        for (const std::string& t : hostile_texts(68)) lines.push_back(t + std::string(68 - t.size(), ' '));
        ASSERT_EQ(dbf_create(home.file(HELP_FILE_NAME), HELP_FILE_VERSION, {{"LINE", 68}}), err::OK);
        DbfTable t;
        ASSERT_EQ(dbf_open(home.file(HELP_FILE_NAME), t), err::OK);
        for (const std::string& l : lines) ASSERT_EQ(dbf_append(t, l.data()), err::OK);
        t.header.date = {HELP_FILE_DATE[0], HELP_FILE_DATE[1], HELP_FILE_DATE[2]};
        const auto img = t.header.image();
        t.file.write_at(0, img.data(), 8);  // the date the help window expects
        t.dirty = 0;
        const std::uint8_t eof = DBF_EOF;
        t.file.write_at(t.header.end_offset(), &eof, 1);
        dbf_close(t);
    }

    Pty pty;
    {
        platform::CursesTerminal term(pty.slave(), pty.slave());
        Console console(term);
        std::size_t shown = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const int row = 2 + static_cast<int>(i % 20);
            put_text(2, position_word(row, 0xE1), names[i]);
            put_text(16, position_word(row, 0xC5), qths[i]);
            console_flush();
            ++shown;
        }
        for (std::size_t i = 0; i < remarks.size(); ++i) {
            put_text(1, position_word(22 + static_cast<int>(i % 3), 0x45), remarks[i]);
            console_flush();
        }
        // The help window over those lines, closed by a key.
        pty.type("x");
        show_help(home.path(), 1);
        console_flush();
        EXPECT_GT(shown, 20u);
    }
    const std::string out = pty.output_after(200);
    ASSERT_NE(out.find("HELP FILE LINES"), std::string::npos) << "the help window did not show the file";
    EXPECT_EQ(first_fault(out), "") << "the terminal received a sequence that is not the backend's own";
}

}  // namespace
}  // namespace tarnik::harness
