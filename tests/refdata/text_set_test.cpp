/*
 * Turns small text rosters into station tables and checks the look-ups, the counts and the files
 * left on disk. A load writes a table (.IDB) and two indexes beside the source, and a look-up goes
 * from the call sign through an index to a record. Record 1 of the table holds no station but the
 * stamp of the source, so the stations begin at record 2. Several tests change the table or the
 * loaded set by hand after a load, to see whether the next step keeps it, rebuilds it or finds
 * nothing.
 */
#include <cstring>

#include "refdata/reference_internal.h"
#include "refdata_test_support.h"

namespace tarnik::testing {
namespace {

using reflists::padded;

// The remark is the only field without a fixed width. The others put the name at offset 7 of the
// line and the remark at offset 53 (1 + 6 + 12 + 6 + 28).
std::string station(const std::string& call, const std::string& name, const std::string& code, const std::string& qth,
                    const std::string& remark) {
    return "'" + padded(call, 6) + padded(name, 12) + padded(code, 6) + padded(qth, 28) + remark + "\r\n";
}

class TextSet : public RefdataTest {
protected:
    // Four lines become stations: JA1ABC, ja2xyz, JH4AAA and W1AW. The comment and the line
    // without an apostrophe are passed over uncounted, and the closing 0x1A must not add a station
    // either.
    std::string source_text() {
        return "9KLUB ROSTER 2024\r\n"
               "; a comment line\r\n" +
               station("JA1ABC", "SATO", "1001", "TOKYO CHIYODA", "GL:PM95UQ") +
               station("ja2xyz", "SUZUKI", "2001", "NAGOYA", "") +
               station("JA3/AB", "BAD", "", "", "") +  // "/" in the call sign
               "JA4AAA NO APOSTROPHE\r\n" +
               station("JH4AAA", "TANA\tKA", "3001", "OKAYAMA", "X") +  // tab inside the name
               station("W1AW", "ARRL", "", "NEWINGTON", "") + "\x1a";
    }
};

TEST_F(TextSet, ConvertsTheSourceAndFindsItsStations) {
    const std::string src = put("CLUB.TXT", source_text());
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_V, src), err::OK);
    const ReferenceSet& v = refs.sets[REFERENCE_SLOT_V];
    EXPECT_EQ(v.count, 4);
    EXPECT_EQ(v.odd_calls, 1) << "the line with a slash in the call sign is skipped and counted";
    EXPECT_EQ(v.tag_attr, 6 * 32 + 5) << "a title beginning with 9 takes the colour of 6";
    // The digit that chose the colour is no part of the tag, and the bell character follows the 22
    // columns.
    EXPECT_EQ(v.tag, padded("KLUB ROSTER 2024", 22) + "\a");
    EXPECT_TRUE(file_exists(dir.file("CLUB.IDB")));
    EXPECT_TRUE(file_exists(dir.file("CLUB.ID0")));
    EXPECT_TRUE(file_exists(dir.file("CLUB.ID1")));
    EXPECT_NE(screen_text().find(u8"構築中.."), std::u8string::npos);

    ReferenceHit h;
    ASSERT_TRUE(reference_lookup(refs, REFERENCE_SLOT_V, "JA1ABC", h));
    EXPECT_EQ(h.call(), "JA1ABC");
    EXPECT_EQ(h.name(), padded("SATO", 12));
    EXPECT_EQ(h.code(), "1001  ");
    EXPECT_EQ(h.qth(), padded("TOKYO CHIYODA", 28));
    EXPECT_EQ(h.remark(), padded("GL:PM95UQ", 54));

    ASSERT_TRUE(reference_lookup(refs, REFERENCE_SLOT_V, "ja2xyz", h)) << "lower case in source and look-up";
    EXPECT_EQ(h.call(), "JA2XYZ");
    ASSERT_TRUE(reference_lookup(refs, REFERENCE_SLOT_V, "JH4AAA", h));
    EXPECT_EQ(h.name(), padded("TANA", 12)) << "a tab blanks the rest of the line";
    EXPECT_EQ(h.code(), "      ");
    ASSERT_TRUE(reference_lookup(refs, REFERENCE_SLOT_V, "W1AW  ", h)) << "keys above 2^31 are found too";
    EXPECT_EQ(h.name(), padded("ARRL", 12));

    // Two of these were skipped by the conversion, one is blank, one differs from a stored call in
    // its last letter, and two resemble no stored call.
    for (const char* miss : {"JA4AAA", "JA3/AB", "      ", "JA1ABD", "AAAAAA", "ZZZZZZ"})
        EXPECT_FALSE(reference_lookup(refs, REFERENCE_SLOT_V, miss, h)) << miss;
}

TEST_F(TextSet, ReusesTheTableWhileTheStampIsUnchanged) {
    const std::string src = put("CLUB.TXT", source_text());
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_W, src), err::OK);
    const std::string table = read_file(dir.file("CLUB.IDB"));

    // Mark the table's copy of SATO: an unchanged stamp must keep using it.
    {
        // Record 2 is JA1ABC. KATO does not occur in the source, so the name found later tells
        // whether the table was kept or made again.
        DbfTable t;
        ASSERT_EQ(dbf_open(dir.file("CLUB.IDB"), t), err::OK);
        ASSERT_EQ(dbf_write_bytes(t, 2, "KATO", 1 + 9, 4), err::OK);
        ASSERT_EQ(dbf_close(t), err::OK);
    }
    // The set keeps the table as read at load, so it has to be released and reopened before the
    // edit can show.
    reference_release(refs, true);
    reference_reopen(refs);
    ReferenceHit h;
    ASSERT_TRUE(reference_lookup(refs, REFERENCE_SLOT_W, "JA1ABC", h));
    EXPECT_EQ(h.name(), padded("KATO", 12)) << "not converted again";

    // The source changes: the next load converts it again.
    put("CLUB.TXT", source_text(), 1714996800 + 3600);
    // The text is the same as before and only the stamp is 3600 seconds later, so the stamp alone
    // brings about the new conversion.
    reference_release(refs, true);
    reference_reopen(refs);
    ASSERT_TRUE(reference_lookup(refs, REFERENCE_SLOT_W, "JA1ABC", h));
    EXPECT_EQ(h.name(), padded("SATO", 12)) << "converted again after the stamp changed";
}

TEST_F(TextSet, AConversionCutShortIsDoneAgain) {
    const std::string src = put("CLUB.TXT", source_text());
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_V, src), err::OK);
    reference_release(refs, true);
    // A conversion that stopped before its end leaves the marker without the stamp.
    DbfTable t;
    ASSERT_EQ(dbf_open(dir.file("CLUB.IDB"), t), err::OK);
    const std::uint8_t zero[4] = {};
    ASSERT_EQ(dbf_write_bytes(t, 1, zero, 1 + 50, 4), err::OK);
    // The source keeps its stamp here. Finding SATO again therefore shows that the zeroed stamp in
    // record 1 was enough to have the table rebuilt.
    ASSERT_EQ(dbf_write_bytes(t, 2, "KATO", 1 + 9, 4), err::OK);
    ASSERT_EQ(dbf_close(t), err::OK);
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_V, src), err::OK);
    ReferenceHit h;
    ASSERT_TRUE(reference_lookup(refs, REFERENCE_SLOT_V, "JA1ABC", h));
    EXPECT_EQ(h.name(), padded("SATO", 12));
}

TEST_F(TextSet, KeepsAtMost32000Stations) {
    const std::string src = put("BIG.TXT", reflists::text_source(32005));
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_V, src), err::OK);
    EXPECT_EQ(refs.sets[REFERENCE_SLOT_V].count, 32000);
    ReferenceHit h;
    EXPECT_TRUE(reference_lookup(refs, REFERENCE_SLOT_V, reflists::call_for(31999), h));
    EXPECT_FALSE(reference_lookup(refs, REFERENCE_SLOT_V, reflists::call_for(32000), h));
    // Station k is record k + 2, so the last one kept, 31999, is record 32001, and 32002 is the
    // first past the end.
    EXPECT_EQ(reference_fetch(refs, REFERENCE_SLOT_V, 32001, h), err::OK);
    EXPECT_EQ(h.call(), reflists::call_for(31999));
    EXPECT_EQ(reference_fetch(refs, REFERENCE_SLOT_V, 32002, h), err::RECORD_PAST_END);
}

TEST_F(TextSet, RefusesSourcesItWouldWriteOver) {
    // The table takes the source's name with the extension IDB, so this load would write over its
    // own input.
    const std::string own = put("LIST.IDB", source_text());
    EXPECT_EQ(reference_load(refs, REFERENCE_SLOT_V, own), err::CANNOT_OPEN);
    EXPECT_EQ(read_file(own), source_text()) << "the source named like its table is untouched";

    const std::string data_file = put("LOG.ID0", source_text());
    // LOG.TXT would get LOG.ID0 as an index. One protected name among the outputs is enough to
    // refuse the whole load.
    refs.protected_paths = {data_file};
    const std::string src = put("LOG.TXT", source_text());
    EXPECT_EQ(reference_load(refs, REFERENCE_SLOT_W, src), err::CANNOT_OPEN);
    EXPECT_EQ(read_file(data_file), source_text());

    EXPECT_EQ(reference_load(refs, REFERENCE_SLOT_V, dir.file("MISSING.TXT")), err::CANNOT_OPEN);
    EXPECT_FALSE(refs.sets[REFERENCE_SLOT_V].loaded());
}

TEST_F(TextSet, AnIndexEntryPastTheTableFindsNothing) {
    const std::string src = put("CLUB.TXT", source_text());
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_V, src), err::OK);
    // The table as read at load holds fewer records than the index names.
    refs.sets[REFERENCE_SLOT_V].table_image.record_count = 3;
    // W1AW is the fourth station and so record 5, past the count of 3. JA1ABC in record 2 must
    // still be found.
    ReferenceHit h;
    EXPECT_FALSE(reference_lookup(refs, REFERENCE_SLOT_V, "W1AW", h));
    EXPECT_TRUE(reference_lookup(refs, REFERENCE_SLOT_V, "JA1ABC", h));
}

}  // namespace
}  // namespace tarnik::testing
