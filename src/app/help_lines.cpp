// The built-in help text, the contents of TARNIK.HLP. Written here as UTF-8; the compiler
// stores the literals as Shift-JIS (every target is built with -fexec-charset=CP932), so the
// byte lengths checked below are those of the file. data/help/TARNIK.HLP is the same file for
// installing by hand; tests/app/viewer_help_test.cpp checks that the two agree.
//
// Each section starts at the record that is its topic (see help.h): the window shows 14 lines,
// so a topic should say what matters in its first lines.
#include <array>
#include <string_view>

#include "app/help.h"

namespace tarnik {

namespace {

using Line = std::string_view;

// Records 1 to 28. The section ends right before CALLSIGN at 29, so one more line here fails the
// check below until the later topics move up in help.h. Each entry is wrapped in Line so that
// std::array deduces string_view, which keeps the byte length, along with the count. Opened at
// this topic, the window is filled by the first 14 entries, and the function-key part starts at
// record 15, just below the bottom row.
constexpr std::array KEYS = {
    Line("【ヘルプ】 [↑][↓]で行を移動 [HELP]で先頭へ 他のキーで戻ります"),
    Line(""),
    Line("■ 入力欄の共通キー"),
    Line("  [RETURN]  入力を確定して次の項目へ      [↑] 前の項目へ"),
    Line("  [↓]       次の項目へ                  [TAB] 新しい入力を始める"),
    Line("  [←][→]   １文字移動（欄の端では前後の項目へ移ります）"),
    Line("  [CTRL]+A  欄の先頭へ      [CTRL]+F  欄の最後の文字へ"),
    Line("  [BS]      前の１文字を削除（欄の先頭では前の項目へ）"),
    Line("  [DEL]     カーソル位置の１文字を削除"),
    Line("  [INS]     挿入モードと上書きモードの切り替え（ｶｰｿﾙの形で表示）"),
    Line("  [ESC]     この欄で入力した内容を取り消します"),
    Line("  [SHIFT]+[ESC]  欄を空白にして入力を続けます"),
    Line("  [ROLL UP][ROLL DOWN]  入力ページ Ａ～Ｊ を切り替えます"),
    Line(""),
    Line("■ ファンクションキー（どの項目からでもその項目へ移ります）"),
    Line("  f･1 登録   f･2 CALL   f･3 TIME   f･4 HIS    f･5 FREQ"),
    Line("  f･6 CODE   f･7 G･L    f･8 NAME   f･9 QTH    f･10 RMKS"),
    Line("  [SHIFT]+f･1～f･10  文字の欄に登録文字列を挿入します"),
    Line("    （[SHIFT]を押している間、25行目に文字列の一覧が出ます）"),
    Line("    登録文字列は環境設定 [K] で変更できます"),
    Line(""),
    Line("■ 入力欄の形"),
    Line("  日付 YY-MM-DD  時刻 HH:MM と J(JST) / U(UTC)"),
    Line("  ﾘﾎﾟｰﾄ 数字２桁と 数字・空白・+・. のどれか１桁"),
    Line("  周波数 MHz 単位で数字と .    ﾚｺｰﾄﾞ番号 数字６桁"),
    Line("  NAME・QTH・REMARKS は全角文字も使えます（全角１文字で２桁）"),
    Line("  欄の最後の１桁に全角文字は入りません"),
    Line(""),
};

// Records 29 to 36. Eight lines leave six rows of the window free, and draw_page fills them with
// the whole IGN section, records 37 to 42.
constexpr std::array CALLSIGN = {
    Line("■ CALLSIGN  相手局のコールサイン（７桁）"),
    Line("  入力すると以前の交信が表示され、NAME・CODE・QTH が入ります"),
    Line("  [↓]   検索だけ行い、次の項目へ進みます"),
    Line("  [↑]   最後に登録したデータを修正します"),
    Line("  [SHIFT]+[↑][↓]  これまでに入力したコールサインを呼び出します"),
    Line("  [TAB]  入力をクリア    f･2  局メモを表示します"),
    Line("  [ESC]  データの入力を終わり、メニューへ戻ります"),
    Line("  サフィックスだけ入力すると後ろへ寄せ、前にプリフィックスを入れます"),
};

// The empty last entry keeps a blank row before DATE / TIME at record 43; help_lines pads it to 68
// blanks.
constexpr std::array IGN = {
    Line("■ IGN  移動運用のサフィックス（/ の後ろ、３桁）"),
    Line("  例  JA1ZZZ/3 なら 3 を入力します"),
    Line("  [↓]  ＤＸ局として扱います：プリフィックスをマスターで調べ、"),
    Line("        CODE と QTH を入れ、日付と時刻を UTC に直します"),
    Line("  マスターにないプリフィックスはメッセージが出ます"),
    Line(""),
};

constexpr std::array DATE_TIME = {
    Line("■ DATE / TIME  交信の日付（YY-MM-DD）と時刻（HH:MM）"),
    Line("  時刻の後ろの１文字は J なら JST、U なら UTC です"),
    Line("  TIME で [↓] 現在の時刻  [SHIFT]+[↓] もう一方の時間帯で入ります"),
    Line("  月 1～12・日 1～31・時 0～23・分 0～59 以外は入力し直しです"),
    Line("  [TAB]  確かめずに新しい入力を始めます"),
};

// Records 48 to 53. A full-width character takes two of the 68 bytes and a half-width one takes
// one, so a line written wholly in full-width characters holds at most 34.
constexpr std::array FREQ_MODE = {
    Line("■ FREQ / MODE  周波数（MHz）と電波型式"),
    Line("  [SHIFT]+f･2～f･10  24 行目のバンドメモリーを呼び出します"),
    Line("  周波数は 7・144 のようにバンドだけでも 7.025 のようにも書けます"),
    Line("  空白や 0 で始まる周波数はメインバンドに置き換わります"),
    Line("  モードは CW・SSB・FM など３桁。CW にすると RST が３桁になります"),
    Line("  メモリーとメインバンドは環境設定 [K] で変更できます"),
};

// Records 54 to 71, longer than the window: it opens on the first 14 lines, down to the one on
// unregistered codes, and the last four are reached with the arrow keys.
constexpr std::array CODE = {
    Line("■ CODE  JCC / JCG コード、区・町・村のコード、DXCC コード"),
    Line("  [↓]  マスターで調べ、QTH に地名を入れて次へ進みます"),
    Line("  f･6  コードを確かめ、24 行目に Wkd/Cfm を表示します"),
    Line("  [SHIFT]+[↓]  入力した先頭の文字で始まるコードを一覧します"),
    Line("  コード一覧ウィンドウ"),
    Line("    [INS] または [SHIFT]+f･6          市（JCC）"),
    Line("    [HOME] または [SHIFT]+f･7         郡（JCG）、DX 局は DXCC"),
    Line("    [SHIFT]+[INS] または [SHIFT]+f･8  区"),
    Line("    [ROLL UP] または [SHIFT]+f･9      町"),
    Line("    [ROLL DOWN] または [SHIFT]+f･10   村"),
    Line("  [SHIFT]を押している間 f･6～f･10 に 市・郡・区・町・村 が出ます"),
    Line("  ウィンドウで [ESC] を押すと CODE の入力に戻ります"),
    Line(""),
    Line("  登録されていないコードはメッセージが出て入力し直しです"),
    Line("  DX コード（5 以上で始まる）は４桁目が A になります"),
    Line("  24 行目の印  W 交信済  C ＱＳＬ確認済（バンドごと）"),
    Line("  マスターの修正は データの保守 [D] で行います"),
    Line(""),
};

constexpr std::array QTH = {
    Line("■ QTH  相手局の運用地（全角 14 文字まで）"),
    Line("  CODE を入力すると地名が入ります。書き足すこともできます"),
    Line("  [↓]          同じコードの以前の交信を一覧します"),
    Line("  [SHIFT]+[↓]  そのコードの区・町・村の交信も一覧します"),
    Line("  [SHIFT]+f･1～f･10  登録文字列を挿入します"),
    Line("  日本語入力は環境設定 [K] の FEP起動項目 で自動で入ります"),
    Line(""),
};

// The two empty entries are records 84 and 85. Without them the file would be the same, because
// help_lines fills up to record 85 with blanks before it adds REMARKS.
constexpr std::array QSL = {
    Line("■ QSL  ＱＳＬカードの送り方の印（英字１文字）"),
    Line("  初期値は環境設定 [K] の QSL初期値 です"),
    Line("  例  J  JARL ビューロー経由    D  直接送付"),
    Line("      N  ＱＳＬ不要              M  マネージャー経由"),
    Line("  ＱＳＬカード発行 [Q] と 未着未発行確認 [M] で使います"),
    Line(""),
    Line(""),
};

constexpr std::array REMARKS = {
    Line("■ REMARKS１ / REMARKS２  備考（全角 27 文字まで）"),
    Line("  リグ・アンテナ・コンテストナンバーなど自由に書けます"),
    Line("  環境設定 [K] で決まった文字を初めから入れておけます"),
    Line("  [SHIFT]+f･1～f･10  登録文字列を挿入します"),
    Line("  [SHIFT]+[ROLL UP]    欄の内容を覚えます"),
    Line("  [SHIFT]+[ROLL DOWN]  覚えた内容を呼び出します"),
    Line("    （CALLSIGN・FREQ・CODE・G･L・NAME・QTH でも使えます）"),
    Line("  複合文字列検索 [F] で備考の文字を探せます"),
    Line(""),
    Line(""),
};

// Records 96 to 108, the end of the file. The window has 14 rows for these 13 lines, so draw_page
// wraps: (96 - 1 + 13) % 108 + 1 = 1 puts the first KEYS line on the bottom row. No later topic
// limits this section, so it can grow without moving a number.
constexpr std::array SEND_RCV = {
    Line("■ SEND / RCV  ＱＳＬカードの発送と受け取りの印（１文字）"),
    Line("  SEND  カードを送ったら印を入れます"),
    Line("        ＱＳＬカード発行 [Q] で印刷すると印が入ります"),
    Line("  RCV   相手局のカードが届いたら印を入れます"),
    Line("        空白でなければ Wkd/Cfm [H] で確認済（Cfm）に数えます"),
    Line("  未着・未発行のものは QSL未着未発行確認 [M] で一覧できます"),
    Line(""),
    Line("■ 登録"),
    Line("  最後の項目で [RETURN]、または f･1 で確認になります"),
    Line("  確認で [RETURN] を押すと登録し、新しい入力を始めます"),
    Line("  [ESC] か [TAB] で登録せずに入力し直します"),
    Line(""),
    Line("  Kolvo TARNIK"),
};

// Every line must fit its record; a literal's size is its Shift-JIS byte count.
template <std::size_t N>
constexpr bool fits(const std::array<Line, N>& lines) {
    // A line of exactly 68 bytes passes, one of 69 does not. help_lines would cut the excess
    // silently, perhaps between the two bytes of a character, and screen_line would then show the
    // leftover lead byte as a blank.
    for (Line l : lines)
        if (l.size() > HELP_LINE_WIDTH) return false;
    return true;
}
// Checked at compile time, so an overlong line stops the build. A new section has to be added here
// by hand.
static_assert(fits(KEYS) && fits(CALLSIGN) && fits(IGN) && fits(DATE_TIME) && fits(FREQ_MODE) && fits(CODE) &&
                  fits(QTH) && fits(QSL) && fits(REMARKS) && fits(SEND_RCV),
              "a help line is wider than its record");

// Each section must end before the next one's topic.
static_assert(help_topic::KEYS + KEYS.size() <= help_topic::CALLSIGN);
// help_lines resizes its list to first_record - 1 before it adds a section, which would drop the
// tail of an earlier section that ran too far. Here 29 + 8 = 37 just passes; a ninth line would be
// lost from the file.
static_assert(help_topic::CALLSIGN + CALLSIGN.size() <= help_topic::IGN);
static_assert(help_topic::IGN + IGN.size() <= help_topic::DATE_TIME);
static_assert(help_topic::DATE_TIME + DATE_TIME.size() <= help_topic::FREQ_MODE);
static_assert(help_topic::FREQ_MODE + FREQ_MODE.size() <= help_topic::CODE);
static_assert(help_topic::CODE + CODE.size() <= help_topic::QTH);
static_assert(help_topic::QTH + QTH.size() <= help_topic::QSL);
static_assert(help_topic::QSL + QSL.size() <= help_topic::REMARKS);
// As the numbers stand, each of these sums equals the next topic, so there is no spare record
// between sections.
static_assert(help_topic::REMARKS + REMARKS.size() <= help_topic::SEND_RCV);

}  // namespace

const std::vector<HelpSection>& help_sections() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid, as do the pointers into the constexpr arrays. The entries must stay in rising record
    // order: a lower first_record after a higher one would make help_lines shrink its list and
    // lose lines.
    static const std::vector<HelpSection> sections = {
        {help_topic::KEYS, KEYS.data(), KEYS.size()},
        {help_topic::CALLSIGN, CALLSIGN.data(), CALLSIGN.size()},
        {help_topic::IGN, IGN.data(), IGN.size()},
        {help_topic::DATE_TIME, DATE_TIME.data(), DATE_TIME.size()},
        {help_topic::FREQ_MODE, FREQ_MODE.data(), FREQ_MODE.size()},
        {help_topic::CODE, CODE.data(), CODE.size()},
        {help_topic::QTH, QTH.data(), QTH.size()},
        {help_topic::QSL, QSL.data(), QSL.size()},
        {help_topic::REMARKS, REMARKS.data(), REMARKS.size()},
        {help_topic::SEND_RCV, SEND_RCV.data(), SEND_RCV.size()},
    };
    return sections;
}

}  // namespace tarnik
