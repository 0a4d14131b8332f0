// WSJT-X's UDP reports: datagrams built here from the published field layout (a small encoder
// of Qt's QDataStream, written apart from the program's decoder), decoded, mapped as the ADIF
// import maps, registered with duplicates skipped, and malformed ones dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/extension_table.h"
#include "db/index_slots.h"
#include "db/log_files.h"
#include "db/ndx_file.h"
#include "db/qso_record.h"
#include "exchange/adif_log.h"
#include "exchange/qso_adif.h"
#include "exchange/wsjtx_feed.h"
#include "exchange/wsjtx_message.h"
#include "platform/clock.h"
#include "platform/udp_listener.h"
#include "support/file_text.h"
#include "support/synthetic_log.h"
#include "support/wsjtx_datagrams.h"
#include "support/temp_dir.h"

using namespace tarnik;
using namespace tarnik::wsjtx;

namespace {

using Encoder = tarnik::testing::WsjtxEncoder;
using Qso5 = tarnik::testing::WsjtxQso;

// fields says how many of the five texts after the time on are kept: operator, own call, own
// locator, exchange sent and exchange received. With 0 the datagram ends right after the time on,
// as an older program's does.
std::vector<std::uint8_t> qso_logged(const Qso5& q, int fields = 5, std::uint32_t schema = 3) {
    return tarnik::testing::wsjtx_qso_logged(q, fields, schema);
}
std::vector<std::uint8_t> logged_adif(const std::string& record) { return tarnik::testing::wsjtx_logged_adif(record); }
// The time is six digits, HHMMSS: "123015" gives h 12, mi 30, s 15. Every other field keeps its
// Qso5 default, so this text names the same contact as the QSO Logged datagram of a default Qso5,
// and the feed has to see the two as duplicates.
std::string adif_qso(const std::string& call, const std::string& time, const std::string& mode) {
    Qso5 q;
    q.call = call;
    q.mode = mode;
    q.h = std::stoi(time.substr(0, 2));
    q.mi = std::stoi(time.substr(2, 2));
    q.s = std::stoi(time.substr(4, 2));
    return tarnik::testing::wsjtx_adif_fields(q);
}

// An empty log with its two QSO indexes, open as the running system holds it.
class OpenLog {
public:
    // Checks here are EXPECT and not ASSERT, because a fatal assertion returns from its function
    // and cannot be used in a constructor. A failed step therefore marks the test as failed and
    // the set-up goes on.
    explicit OpenLog(const TempDir& dir) {
        EXPECT_EQ(synthetic::write_log(dir.path(), 0, 1), err::OK);
        StandardIndexPaths paths;
        paths.qso_table = dir.file("TARNIK.DBS");
        paths.master_table = dir.file("TARNIK.MST");
        for (int i = 0; i < INDEX_SLOT_COUNT; ++i) paths.index[i] = dir.file("TARNIK.DX" + std::to_string(i));
        IndexRebuildContext ctx;
        ctx.starting_up = true;
        IndexSlots built;
        rebuild_standard_indexes(built, paths, 3, ctx);
        // The rebuild's own slots are closed before the same index files are opened again below,
        // so that just one set of open indexes works on them during a test.
        index_slots_close(built);
        // This points into the object itself, so an OpenLog must stay where it was built: a copy
        // or a move would leave files looking at the slots of the old object.
        files.index_set = &slots;
        files.qso_table_path = paths.qso_table;
        EXPECT_EQ(dbf_open(paths.qso_table, files.qso), err::OK);
        EXPECT_EQ(companion_open(dir.file("TARNIK.DBR"), files.companion), err::OK);
        // Path i ends in DX followed by i, so DX0 is the call index and DX1 the code index. Just
        // these two slots are open while a test runs, and the destructor closes the same two.
        EXPECT_EQ(ndx_open(paths.index[0], slots.slot[SLOT_QSO_CALLS]), err::OK);
        EXPECT_EQ(ndx_open(paths.index[1], slots.slot[SLOT_QSO_CODE]), err::OK);
    }
    // In the tests the TempDir is declared before the OpenLog, so this runs first and the files
    // are closed while their folder is still there.
    ~OpenLog() {
        ndx_close(slots.slot[SLOT_QSO_CALLS]);
        ndx_close(slots.slot[SLOT_QSO_CODE]);
        companion_close(files.companion);
        dbf_close(files.qso);
    }
    // Reads record n back from the open table, counting from 1, so a test sees what was really
    // stored and not what the feed reports. On a failed read the test is marked as failed and the
    // zero-filled buffer is unpacked.
    QsoRecord record(std::uint32_t n) {
        std::vector<std::uint8_t> data(files.qso.data_length());
        EXPECT_EQ(dbf_read(files.qso, n, data.data()), err::OK);
        QsoRecord r;
        qso_unpack(data.data(), r);
        return r;
    }
    IndexSlots slots;
    LogFiles files;
};

// The packed record up to the field at OFS. That field and what follows it are left out, because a
// record fresh from the mapping, which never went through a log, is compared with a stored one.
std::string bytes53(const QsoRecord& r) {
    const auto b = qso_pack(r);
    return std::string(reinterpret_cast<const char*>(b.data()), qso_ofs::OFS);
}

}  // namespace

// A default Qso5 is encoded and decoded again, so the values expected here are its defaults. The
// datagram carries the frequency in hertz and ADIF wants megahertz without trailing zeros: 7074000
// becomes 7.074.
TEST(WsjtxMessage, QsoLoggedFieldsBecomeAdifFields) {
    const std::vector<std::uint8_t> d = qso_logged(Qso5{});
    const Message m = decode_message(d.data(), d.size());
    ASSERT_EQ(m.verdict, Verdict::Qso) << m.why;
    EXPECT_EQ(m.id, "WSJT-X");
    // Fatal, because the next line takes the first element and an empty list has none.
    ASSERT_EQ(m.qsos.size(), 1u);
    const adif::Record& r = m.qsos[0];
    EXPECT_EQ(r.get("CALL"), "JA1ABC");
    EXPECT_EQ(r.get("QSO_DATE"), "20240501");
    // Time on and time off are one minute apart, 12:30:15 and 12:31:15, so a decoder that swaps
    // them is caught here.
    EXPECT_EQ(r.get("TIME_ON"), "123015") << "the time on, not the time off";
    EXPECT_EQ(r.get("TIME_OFF"), "123115");
    EXPECT_EQ(r.get("FREQ"), "7.074");
    EXPECT_EQ(r.get("MODE"), "FT8");
    EXPECT_EQ(r.get("RST_SENT"), "-12");
    // Reports stay text: turned into a number and back, -08 would lose its zero.
    EXPECT_EQ(r.get("RST_RCVD"), "-08");
    EXPECT_EQ(r.get("GRIDSQUARE"), "PM95");
    EXPECT_EQ(r.get("NAME"), "Taro");
    EXPECT_EQ(r.get("STATION_CALLSIGN"), "JA1ZZZ");
    EXPECT_EQ(r.find("STX_STRING"), nullptr) << "empty texts give no field";

    // In ADIF, FT4 is a submode of MFSK, while the datagram names it as a mode of its own. The
    // decoder has to split it into MODE and SUBMODE, and FT8, a mode in its own right, must pass
    // unchanged.
    Qso5 ft4;
    ft4.mode = "FT4";
    const std::vector<std::uint8_t> d4 = qso_logged(ft4);
    const Message m4 = decode_message(d4.data(), d4.size());
    ASSERT_EQ(m4.verdict, Verdict::Qso);
    EXPECT_EQ(m4.qsos[0].get("MODE"), "MFSK");
    EXPECT_EQ(m4.qsos[0].get("SUBMODE"), "FT4");
}

// Just two kinds of message carry a logged QSO: 5 with binary fields and 12 with ADIF text. The
// others must come back as Other and not as Malformed, or the ordinary traffic between QSOs would
// be counted as broken.
TEST(WsjtxMessage, EveryMessageKindOfTheProtocol) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        Verdict verdict;
    };
    Encoder heartbeat, old_heartbeat, status, close, decode, adif, adif_at_start, schema2, older, oldest, newer, offset;
    heartbeat.header(0).u32(3).text("2.6.1").text("abc");
    old_heartbeat.header(0);  // schema 2 programs sent no maximum schema
    status.header(1).u64(7074000).text("FT8").text("JA1ABC").text("-12").text("FT8").u8(0).u8(0).u8(1);
    status.u32(1500).u32(1500).text("JA1ZZZ").text("PM95").text("").u8(0).null_text().u8(0).u8(0).u32(~0u).u32(~0u);
    status.text("Default");
    close.header(6);
    decode.header(2).u8(1).u32(0).n(0, 4).bytes.push_back(0);  // a decode: passed over whole
    Qso5 q;
    schema2.bytes = qso_logged(q, 5, 2);
    older.bytes = qso_logged(q, 0);  // a program without operator, own call, grid and exchanges
    oldest.bytes = older.bytes;
    // A time in Qt's stream takes 13 bytes: 8 for the Julian day, 4 for the milliseconds since
    // midnight and 1 for the kind of time. With fields = 0 the time on is the last thing in the
    // datagram, so cutting 13 bytes removes exactly that.
    oldest.bytes.resize(older.bytes.size() - 13);  // and without the time on
    newer.bytes = qso_logged(q, 5);
    // The first extra text is the propagation mode, which the decoder knows; the second stands for
    // a field it does not know and must pass over without refusing the QSO.
    newer.text("TR").text("a field still to come");  // propagation mode and beyond
    offset.header(5);
    {
        // Time off and on given with an offset of +9 hours (timespec 2): 21:30 there is 12:30 UTC.
        const std::int64_t days = tarnik::testing::julian_day(2024, 5, 1);
        // Kind 2 is followed by the offset in seconds, so this time takes 17 bytes and not 13. A
        // decoder that skipped the offset would read it as the length of the call.
        offset.n(static_cast<std::uint64_t>(days), 8).u32(21 * 3600000 + 31 * 60000).u8(2).u32(9 * 3600);
        // After the call come locator, frequency, mode, both reports, power, comments and name.
        // The empty ones still take their four length bytes, because fields are told apart by
        // position alone.
        offset.text("JA1ABC").text("").u64(7074000).text("FT8").text("").text("").text("").text("").text("");
        offset.n(static_cast<std::uint64_t>(days), 8).u32(21 * 3600000 + 30 * 60000).u8(2).u32(9 * 3600);
    }
    adif.bytes = logged_adif(adif_qso("JA1ABC", "123015", "FT8"));
    // ADIF takes a text that starts with "<" as one without a header, yet this one starts with
    // header fields. They must be dropped at <eoh>, or the version and program fields would end up
    // in the first QSO.
    adif_at_start.header(12).text("<adif_ver:5>3.1.0<programid:4>JTDX<eoh>" + adif_qso("JA1ABC", "123015", "FT8"));
    const Case cases[] = {
        {"heartbeat", heartbeat.bytes, Verdict::Other},
        {"heartbeat of schema 2", old_heartbeat.bytes, Verdict::Other},
        {"status", status.bytes, Verdict::Other},
        {"a status laid out otherwise", Encoder{}.header(1).u64(7074000).u32(99).bytes, Verdict::Other},
        {"close", close.bytes, Verdict::Other},
        {"decode", decode.bytes, Verdict::Other},
        {"QSO Logged, schema 2", schema2.bytes, Verdict::Qso},
        {"QSO Logged without the trailing fields", older.bytes, Verdict::Qso},
        {"QSO Logged without the time on", oldest.bytes, Verdict::Qso},
        {"QSO Logged with fields of a newer program", newer.bytes, Verdict::Qso},
        {"QSO Logged with times as an offset", offset.bytes, Verdict::Qso},
        {"Logged ADIF", adif.bytes, Verdict::Qso},
        {"Logged ADIF whose header begins the text", adif_at_start.bytes, Verdict::Qso},
    };
    for (const Case& c : cases) {
        const Message m = decode_message(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(m.verdict, c.verdict) << c.what << ": " << m.why;
    }
    // The table checks verdicts only; from here on some of the datagrams are decoded again for
    // their values. 21:30 less 9 hours is 12:30, hence 123000.
    const Message o = decode_message(offset.bytes.data(), offset.bytes.size());
    ASSERT_EQ(o.qsos.size(), 1u);
    EXPECT_EQ(o.qsos[0].get("TIME_ON"), "123000");
    const Message v1 = decode_message(oldest.bytes.data(), oldest.bytes.size());
    ASSERT_EQ(v1.qsos.size(), 1u);
    // Without a time on, the time off of 12:31:15 is all the message has, so it fills TIME_ON.
    EXPECT_EQ(v1.qsos[0].get("TIME_ON"), "123115") << "its one time";
    const Message p = decode_message(newer.bytes.data(), newer.bytes.size());
    EXPECT_EQ(p.qsos[0].get("PROP_MODE"), "TR");
    const Message a = decode_message(adif.bytes.data(), adif.bytes.size());
    ASSERT_EQ(a.qsos.size(), 1u);
    EXPECT_EQ(a.qsos[0].get("CALL"), "JA1ABC") << "the ADIF reader's record, field names in upper case";
    const Message h = decode_message(adif_at_start.bytes.data(), adif_at_start.bytes.size());
    ASSERT_EQ(h.qsos.size(), 1u) << "the header is no record";
    EXPECT_EQ(h.qsos[0].get("CALL"), "JA1ABC");
}

// Refused whole means three things, checked for each case: the verdict is Malformed, no QSO comes
// out, not even the fields read before the fault, and why holds a reason.
TEST(WsjtxMessage, MalformedDatagramsAreRefusedWhole) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<std::uint8_t> good = qso_logged(Qso5{});
    // Overwrites bytes in a copy of the good datagram and keeps its length, so at + with.size()
    // must not pass the end. The rest stays valid, which leaves the patch as the one cause of a
    // refusal.
    auto patched = [&](std::size_t at, std::vector<std::uint8_t> with) {
        std::vector<std::uint8_t> b = good;
        for (std::size_t i = 0; i < with.size(); ++i) b[at + i] = with[i];
        return b;
    };
    // Offsets in the QSO Logged datagram: header 12, Id 4 + 6, time off 13, call length at 35.
    const std::size_t CALL = 12 + 10 + 13;
    Encoder local, zone, bad_kind, no_record, too_long, huge_id;
    // 2460432 is the Julian day of 1 May 2024. Kind 0 is the sender's local time and kind 3 a
    // named zone: neither gives the offset from UTC, so such times are refused and not guessed.
    local.header(5).n(2460432, 8).u32(0).u8(0);
    zone.header(5).n(2460432, 8).u32(0).u8(3).text("Asia/Tokyo");
    // Qt's kinds of time end at 3, so what would follow a 7 cannot be known.
    bad_kind.header(5).n(2460432, 8).u32(0).u8(7);
    no_record.header(12).text("<adif_ver:5>3.1.0<EOH>");  // a header that begins the text
    // The length claims almost 2 GiB where only 23 bytes follow, so it has to be checked against
    // what is left before memory is taken or bytes are read.
    too_long.header(12).u32(0x7FFFFFF0).text("<call:6>JA1ABC<eor>");
    // 0xFFFFFFFF would be Qt's mark for a null text; one less is an ordinary length of 4294967294
    // bytes. Added to a position in 32 bits it would wrap round to a small number and seem to fit.
    huge_id.u32(0xADBCCBDA).u32(3).u32(5).u32(0xFFFFFFFE);
    const Case cases[] = {
        {"empty", {}},
        {"three bytes", {0xAD, 0xBC, 0xCB}},
        {"wrong magic", patched(0, {0xDA, 0xCB, 0xBC, 0xAD})},
        {"schema 1", patched(4, {0, 0, 0, 1})},
        {"schema 4", patched(4, {0, 0, 0, 4})},
        {"a call longer than the datagram", patched(CALL, {0, 0, 0x40, 0})},
        {"a call of one byte 0xFF", patched(CALL + 4, {0xFF})},
        {"an overlong UTF-8 form", patched(CALL + 4, {0xC0, 0x80})},
        {"a UTF-16 surrogate in UTF-8", patched(CALL + 4, {0xED, 0xA0, 0x80})},
        {"a UTF-8 sequence cut short", patched(CALL + 4, {0xE3, 0x81})},
        {"local time", local.bytes},
        {"a time zone", zone.bytes},
        {"an unknown kind of time", bad_kind.bytes},
        {"ADIF without a record", no_record.bytes},
        {"ADIF text longer than the datagram", too_long.bytes},
        {"an Id longer than the datagram", huge_id.bytes},
    };
    for (const Case& c : cases) {
        const Message m = decode_message(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(m.verdict, Verdict::Malformed) << c.what;
        EXPECT_TRUE(m.qsos.empty()) << c.what;
        EXPECT_FALSE(m.why.empty()) << c.what;
    }

    // Cut anywhere before the end of the name, the message is broken; after it, a cut at a
    // field boundary is an older program's message and a cut inside a field is broken.
    const std::size_t whole = good.size();
    // The lengths at which a cut datagram is still a whole message. The loop walks back from the
    // end, so its texts stand in reverse order: both exchanges, own locator, own call, operator.
    // Each takes 4 length bytes and its letters, which gives cuts 4, 8, 16, 26 and 36 bytes before
    // the end.
    std::vector<std::size_t> boundaries = {whole};
    {
        std::size_t end = whole;
        for (const char* t : {"", "", "PM95", "JA1ZZZ", "JA1ZZZ"}) {
            end -= 4 + std::string(t).size();
            boundaries.push_back(end);
        }
        // 13 bytes further back, 49 before the end, the time on is gone too and the message ends
        // with the name.
        boundaries.push_back(end - 13);  // no time on: a QSO of WSJT-X 1.x
    }
    // Tries every length from 0 up to one less than the whole. Four bytes short only the last
    // exchange is missing and the QSO counts; five bytes short the cut falls inside the length of
    // the exchange before it and the message is broken.
    for (std::size_t cut = 0; cut < whole; ++cut) {
        const Message m = decode_message(good.data(), cut);
        const bool boundary = std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
        EXPECT_EQ(m.verdict, boundary ? Verdict::Qso : Verdict::Malformed) << "cut at " << cut;
    }
}

// A call the record holds only in part (a special-event station) is registered with its whole
// call in the extension table beside the log, as the ADIF import keeps it.
TEST(WsjtxFeed, ALongCallKeepsItsWholeCallBesideTheLog) {
    TempDir dir;
    OpenLog log(dir);
    Feed feed;
    Qso5 q;
    // Ten characters, and the record has room for seven, six in calls and one in ign.
    q.call = "8J3OLYMPIC";
    const std::vector<std::uint8_t> d = qso_logged(q);
    feed.take(d.data(), d.size());
    ASSERT_EQ(feed.register_queued(log.files, adif::ImportOptions{}, true).size(), 1u);
    ExtensionRows rows;
    ASSERT_EQ(extension_load(dir.file("TARNIK.DBX"), rows), err::OK);
    // The row is found by a key made from the stored record, so the record is read back from the
    // log first and not built again here.
    const auto row = rows.find(extension_key(log.record(1)));
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->second.call, "8J3OLYMPIC");
}

// A name or comment with a character Shift-JIS has not keeps its original beside the log, as
// the ADIF import keeps it, and an ADX export gives it back; ASCII texts keep none.
TEST(WsjtxFeed, TextsShiftJisCannotHoldComeBackOnAdxExport) {
    // In C++20 a u8 literal is made of char8_t, which std::string does not take. Reading it
    // through const char* is allowed, since char may look at the bytes of any object.
    auto s8 = [](const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); };
    TempDir dir;
    OpenLog log(dir);
    Feed feed;
    Qso5 ascii;
    Qso5 yoshida;
    // Date, time, band and mode are those of the ASCII QSO, so the call has to differ or this one
    // would be skipped as a duplicate.
    yoshida.call = "JA1YOS";
    yoshida.name = s8(u8"𠮷田");
    yoshida.comments = s8(u8"𩸽 tnx");
    const std::vector<std::uint8_t> a = qso_logged(ascii);
    feed.take(a.data(), a.size());
    ASSERT_EQ(feed.register_queued(log.files, adif::ImportOptions{}, true).size(), 1u);

    const std::vector<std::uint8_t> y = qso_logged(yoshida);
    feed.take(y.data(), y.size());
    ASSERT_EQ(feed.register_queued(log.files, adif::ImportOptions{}, true).size(), 1u);
    // The ASCII QSO's row holds only the fields the record has no home for (its power, the
    // station's call and locator), never an original text.
    ExtensionRows rows;
    ASSERT_EQ(extension_load(dir.file("TARNIK.DBX"), rows), err::OK);
    const auto plain = rows.find(extension_key(log.record(1)));
    // The test accepts the ASCII QSO with a row or without one; it fails only if a row holds an
    // _INTL field.
    if (plain != rows.end()) {
        EXPECT_EQ(plain->second.fields.find("_INTL"), std::string::npos) << plain->second.fields;
    }
    // The two QSOs were registered by separate calls, one after the other, so this one is record
    // 2.
    const auto kept = rows.find(extension_key(log.record(2)));
    ASSERT_NE(kept, rows.end());
    EXPECT_NE(kept->second.fields.find("<NAME_INTL:"), std::string::npos) << kept->second.fields;

    adif::ExportSummary ex;
    std::string error;
    ASSERT_TRUE(adif::export_log(adif::log_paths(dir.path()), dir.file("out.adx"), 1, 0, ex, error)) << error;
    const std::string adx = read_whole_file(dir.file("out.adx"));
    // The check's own text is written out by the macro: the UTF-8 stays outside it.
    const std::string name = "<NAME_INTL>" + yoshida.name + "</NAME_INTL>";
    const std::string comment = "<COMMENT_INTL>" + yoshida.comments + "</COMMENT_INTL>";
    const std::string geta = s8(u8"〓");
    EXPECT_NE(adx.find(name), std::string::npos) << adx;
    EXPECT_NE(adx.find(comment), std::string::npos) << adx;
    EXPECT_EQ(adx.find(geta), std::string::npos) << adx;
    EXPECT_NE(adx.find("<NAME>Taro</NAME>"), std::string::npos) << "the ASCII QSO as before";
}

// Five datagrams describe two contacts. Taking them only queues them; the duplicate check comes
// with registering, so the first JA1ABC and W1AW go in and the other three count as duplicates.
TEST(WsjtxFeed, QsosAreMappedAsTheAdifImportMapsThemAndRegisteredOnce) {
    TempDir dir;
    OpenLog log(dir);
    Feed feed;
    adif::ImportOptions jst;  // the log keeps JST
    // WSJT-X sends both messages for one QSO, and resends; JTDX may report it too.
    const std::vector<std::uint8_t> five = qso_logged(Qso5{});
    const std::vector<std::uint8_t> twelve = logged_adif(adif_qso("JA1ABC", "123015", "FT8"));
    Qso5 ft4;
    ft4.call = "W1AW";
    ft4.mode = "FT4";
    ft4.hz = 14080000;
    const std::vector<std::uint8_t> other = qso_logged(ft4);
    for (const auto* d : {&five, &twelve, &five, &other, &twelve}) feed.take(d->data(), d->size());
    EXPECT_EQ(feed.queued(), 5u);
    const std::vector<RegisteredQso> done = feed.register_queued(log.files, jst, true);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(feed.counts().duplicates, 3u);
    EXPECT_EQ(feed.counts().registered, 2u);
    EXPECT_EQ(feed.counts().dropped, 0u);
    EXPECT_EQ(log.files.qso.record_count(), 2u);
    // Each registered QSO has its entry in the companion file too, so both counts must grow
    // together.
    EXPECT_EQ(log.files.companion.entry_count(), 2u);
    EXPECT_EQ(done[0].call, "JA1ABC");
    EXPECT_EQ(done[0].freq, "7.074");
    EXPECT_EQ(done[0].mode, "FT8");
    EXPECT_EQ(done[1].call, "W1AW");
    // The decoder split FT4 into MFSK and a submode; the mapping joins them again, and the log
    // shows FT4.
    EXPECT_EQ(done[1].mode, "FT4");

    // The stored record is the one the ADIF import makes of the same fields.
    adif::Record same;
    // The first element names its type, which lets the others be bare braces. TIME_OFF and the
    // station's own call are not in the list, and the compared bytes must match without them.
    for (auto [name, value] : {std::pair{"CALL", "JA1ABC"},
                               {"QSO_DATE", "20240501"},
                               {"TIME_ON", "123015"},
                               {"FREQ", "7.074"},
                               {"MODE", "FT8"},
                               {"RST_SENT", "-12"},
                               {"RST_RCVD", "-08"},
                               {"GRIDSQUARE", "PM95"},
                               {"NAME", "Taro"},
                               {"COMMENT", "tnx"}})
        same.add(name, value);
    QsoRecord expected;
    CompanionEntry texts;
    std::string why;
    adif::ImportNotes notes;
    ASSERT_TRUE(adif::qso_of_adif(same, jst, expected, texts, why, notes)) << why;
    const QsoRecord stored = log.record(1);
    EXPECT_EQ(bytes53(stored), bytes53(expected));
    EXPECT_EQ(time_text(stored.time.data()), "2130J") << "12:30 UTC is 21:30 JST";
    // The locator field is six characters wide and filled up with blanks.
    EXPECT_EQ(std::string(stored.gl.data(), 6), "PM95  ");

    // Both index keys are in: the "CALLS" look-up finds the QSO, so a later resend is skipped.
    EXPECT_EQ(ndx_seek(*log.files.calls(), "W1AW  ", 6), 2u);
    EXPECT_EQ(ndx_seek(*log.files.code(), std::string(stored.code.data(), 6), 6), 1u);
    // The queue was emptied by the first call, so this resend can only be matched against the log
    // itself. It raises the count from 3 to 4.
    feed.take(other.data(), other.size());
    EXPECT_TRUE(feed.register_queued(log.files, jst, true).empty());
    EXPECT_EQ(feed.counts().duplicates, 4u);

    // Three minutes later it is another QSO.
    Qso5 later;
    // 12:33 against 12:30: one minute past the two within which the same call, band and mode count
    // as one contact.
    later.mi += 3;
    const std::vector<std::uint8_t> again = qso_logged(later);
    feed.take(again.data(), again.size());
    EXPECT_EQ(feed.register_queued(log.files, jst, true).size(), 1u);
}

// A QSO can fail at two points: a broken datagram is dropped when it is taken, a well-formed one
// that makes no valid record when it is registered. The counter adds up both, 1 and then 3 more.
TEST(WsjtxFeed, DroppedDatagramsAndRefusedQsosLeaveNothingInTheLog) {
    TempDir dir;
    OpenLog log(dir);
    Feed feed;
    std::vector<std::uint8_t> cut = qso_logged(Qso5{});
    // Byte 40 comes right after the first letter of the call, whose length still says six.
    cut.resize(40);
    Qso5 no_call;
    no_call.call = "";
    Qso5 bad_date;
    bad_date.y = 1900;  // the record holds 1950-2049 only
    const std::vector<std::vector<std::uint8_t>> inputs = {cut, qso_logged(no_call), qso_logged(bad_date),
                                                           logged_adif("<qso_date:8>20240501 <time_on:4>1230")};
    for (const auto& d : inputs) feed.take(d.data(), d.size());
    EXPECT_EQ(feed.counts().dropped, 1u) << "the cut datagram";
    EXPECT_TRUE(feed.register_queued(log.files, adif::ImportOptions{}, true).empty());
    EXPECT_EQ(feed.counts().dropped, 4u) << "and the three QSOs the mapping refuses";
    EXPECT_EQ(log.files.qso.record_count(), 0u);
    // A refused QSO must not leave texts behind either, or the companion file would hold an entry
    // without a record.
    EXPECT_EQ(log.files.companion.entry_count(), 0u);
}

TEST(WsjtxFeed, DatagramsOverLoopbackAreTakenAFewAtATime) {
    platform::UdpListener port;
    std::string error;
    // Port 0 lets the system choose a free port, so the test cannot collide with a running
    // program; port() then gives the number to send to.
    ASSERT_TRUE(port.open("127.0.0.1:0", error)) << error;
    ASSERT_GT(port.port(), 0);
    const std::vector<std::uint8_t> d = qso_logged(Qso5{});
    for (int i = 0; i < 100; ++i) ASSERT_EQ(platform::send_datagram("127.0.0.1", port.port(), d), 0);
    Feed feed;
    // All 100 datagrams are waiting in the socket by now, so the limit alone ends the first poll:
    // 64, then the remaining 36, then 0.
    EXPECT_EQ(feed.receive(port, 64), 64) << "one poll takes no more than its limit";
    EXPECT_EQ(feed.receive(port, 64), 36);
    EXPECT_EQ(feed.receive(port, 64), 0) << "and never waits";
    EXPECT_EQ(feed.queued(), 100u);

    struct Address {
        const char* text;
        bool ok;
        const char* host;
    };
    // A port alone means loopback only; listening more widely takes an explicit address. The
    // brackets of an IPv6 address keep its colons apart from the one before the port and are not
    // part of the host. 70000 is above the highest port, 65535.
    for (const Address& a : {Address{"2237", true, "127.0.0.1"},
                             {"127.0.0.1:2237", true, "127.0.0.1"},
                             {"224.0.0.1:2237", true, "224.0.0.1"},
                             {"[::1]:2237", true, "::1"},
                             {"host:", false, ""},
                             {"2237x", false, ""},
                             {"70000", false, ""},
                             {"", false, ""}}) {
        std::string host, p;
        EXPECT_EQ(platform::parse_listen_address(a.text, host, p), a.ok) << a.text;
        // The host is compared only for accepted addresses, as a refused one promises nothing
        // about it.
        if (a.ok) {
            EXPECT_EQ(host, a.host) << a.text;
        }
    }
    EXPECT_TRUE(platform::is_multicast_address("239.255.0.1"));
    EXPECT_TRUE(platform::is_multicast_address("ff02::1"));
    EXPECT_FALSE(platform::is_multicast_address("127.0.0.1"));
}
