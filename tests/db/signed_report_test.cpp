// Signed reports of the digital modes in the record, the screens' text and the text import.
#include <gtest/gtest.h>

#include <string>

#include "db/qso_record.h"
#include "db/qso_text_line.h"

using namespace tarnik;

TEST(SignedReport, TextImportKeepsTheSignTheTextExportWrote) {
    for (const char* text : {"-10", "+02", "-5 ", "-24", "599", "59 ", "   "}) {
        SCOPED_TRACE(text);
        QsoRecord r = QsoRecord::blank();
        const auto his = report_from_text(text);
        r.rst = {his[0], his[1], his[0], his[1]};
        EXPECT_EQ(report_text(r.rst.data()), text);
        const std::string line = qso_text_line(r, nullptr);
        EXPECT_EQ(line.substr(58, 3), text);
        const TextLineQso back = qso_from_text_line(line);
        EXPECT_EQ(back.record.rst, r.rst);
    }
    // The DOS program never writes a number above 99, so every stored report stays as it was.
    const std::uint8_t dos[2] = {59, '9'};
    EXPECT_EQ(report_text(dos), "599");
}
