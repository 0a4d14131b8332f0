// The system's own TARNIK.DOC, TARNIK.TXT and TARNIK.YOU. Written here as UTF-8; the compiler
// stores the literals as Shift-JIS (every target is built with -fexec-charset=CP932), which is
// what the viewer reads. A page ends at a form feed; every line fits in 79 columns, so none
// wraps on the screen.
#include <string>
#include <string_view>
#include <vector>

#include "app/viewer.h"
#include "platform/file.h"

namespace tarnik {

namespace {

using Line = std::string_view;
// A page break is a list entry of its own, and document_image compares whole entries with it. A
// form feed written inside a longer line would be copied as ordinary text, and the line before it
// would keep its CR LF.
constexpr Line PAGE_BREAK = "\f";

// HELP on the main menu: what the system is and its keys.
const std::vector<Line>& doc_lines() {
    // The list is built on the first call and kept until the program ends. Its views point into
    // string literals, which live as long, so the reference returned stays valid. This is the one
    // list of the three with a PAGE_BREAK, at index 22, which splits it into pages of 22 and 17
    // lines.
    static const std::vector<Line> lines = {
        "  Kolvo TARNIK  ―  アマチュア無線局のための交信記録（ログ）システム",
        "",
        "  交信（QSO）をその場で記録し、コールサイン・JCC/JCGコード・レコード番号で",
        "  検索し、QSLカードの発行と受領を管理します。交信記録は TARNIK.DBS と",
        "  TARNIK.DBR に、JCC/JCGの一覧は TARNIK.MST に、環境設定は TARNIK.SET に",
        "  保存されます。",
        "",
        "  ■ メインメニュー",
        "    文字キー（A･C･F･J･N ...）で項目を選びます。[↑][↓][←][→]で移動し",
        "    [RETURN]で決定します。[f･10]または[ESC]で終了します。",
        "    [PageDown] TARNIK.TXT  はじめての交信",
        "    [PageUp]   TARNIK.YOU  ファイルの場所と変換",
        "    [End]      この文書       [F9] DOSコマンド（シェル）",
        "",
        "  ■ キーボード（PC-98のキーと端末のキー）",
        "    f･1～f･10  F1～F10（または Alt+1～Alt+0）",
        "    ROLL UP / ROLL DOWN  PageUp / PageDown",
        "    HELP  End        HOME/CLR  Home        INS  Insert     DEL  Delete",
        "    SHIFT+f･1～f･10  Shift+F1～F10（Ctrl+、Alt+ でも可）",
        "    SHIFT+ESC  Alt+Esc",
        "    詳しくは docs/KEYS.md をご覧ください。",
        "  [↓]次頁  [↑]前頁  他のキーでメニューへ戻ります",
        PAGE_BREAK,
        "  ■ 入力画面（メニューの A）",
        "    [RETURN] 確定して次の項目へ        [↑] 前の項目へ",
        "    [TAB]    新しい交信の入力を始める  [ESC] その欄の入力を取り消す",
        "    [f･1]    登録  [f･2] CALL  [f･3] TIME  [f･4] HIS  [f･5] FREQ",
        "    [f･6]    CODE  [f･7] G･L   [f･8] NAME  [f･9] QTH  [f･10] RMKS",
        "    [HELP]   その欄の説明（ヘルプ窓）を表示します",
        "    [ROLL UP][ROLL DOWN]  入力ページ Ａ～Ｊ（バンドごとの設定）を切り替えます",
        "",
        "  ■ レコードの閲覧",
        "    入力画面で過去の交信を呼び出し、[↑][↓]で移動します。",
        "    Alt+英字  QSLカード受領の印をその文字で付けます",
        "    [INS]     受領の印 \"*\" を付けます",
        "    （大文字の英字だけでは印は付きません。CapsLockの誤操作を防ぐためです）",
        "",
        "  ■ 困ったときは",
        "    エラーの枠が出たら、表示されたファイル名と番号を控えてください。",
        "    終了後の端末にも同じ内容が表示されます。",
    };
    return lines;
}

// Roll Down on the main menu: the first QSO.
const std::vector<Line>& txt_lines() {
    // There is no PAGE_BREAK here, so the whole text is a single page. An empty entry is a blank
    // line: document_image adds just its CR LF.
    static const std::vector<Line> lines = {
        "  はじめての交信を記録する",
        "",
        "  1. メインメニューで A（データの入力）を押します。",
        "  2. CALL の欄に相手のコールサインを入力し [RETURN]。",
        "     以前に交信した局なら、過去の交信が画面下の窓に表示されます。",
        "  3. 日付（YY-MM-DD）と時刻（HH:MM）は現在のJSTが入ります。",
        "     変えるときは数字を入力し [RETURN]。",
        "  4. 周波数（MHz）とモードを入力します。RSTはモードに合わせて",
        "     599 または 59 になります。",
        "  5. 相手のRST、JCC/JCGコード、名前、QTH、QSLの経路を入力します。",
        "     コードの欄で [HELP] を押すとコードの一覧が出ます。",
        "  6. [f･1] で確認になり、[RETURN] で登録して次の入力が始まります。",
        "",
        "  入力の途中でやめるときは [TAB] で新しい入力を始めます。",
        "  CALL の欄で [ESC] を押すと入力を終わり、メニューへ戻ります。",
        "",
        "  ■ 自局の設定",
        "    メニューの K（環境設定）で自局のコールサイン、プリンタ、",
        "    ファンクションキーの登録文字列などを設定します。",
        "",
        "  [↓]次頁  [↑]前頁  他のキーでメニューへ戻ります",
    };
    return lines;
}

// Roll Up on the main menu: conversions and where the files are.
const std::vector<Line>& you_lines() {
    // Escapes count as one character when a line is measured against the 79 columns: each doubled
    // backslash in the -d example is a single one in the document, and so is each escaped quote of
    // the K3 line.
    static const std::vector<Line> lines = {
        "  ファイルの場所と変換",
        "",
        "  ■ ファイルの場所（ホームフォルダ）",
        "    環境変数 TARNIK_HOME があればそのフォルダ、なければ",
        "    ~/.local/share/tarnik です（プログラムと同じフォルダに TARNIK.SET が",
        "    あればそのフォルダ）。",
        "    TARNIK.DBS  交信記録         TARNIK.DBR  QTHと備考",
        "    TARNIK.DX0～TARNIK.DX4  インデックス（なければ起動時に作ります）",
        "    TARNIK.MST  JCC/JCGマスター  TARNIK.SET  環境設定",
        "    TARNIK.DEF  使うログの定義   TARNIK.HLP  入力画面のヘルプ",
        "    別のログを使うときは  tarnik -dB:\\LOG\\MYLOG  のように指定します。",
        "    ドライブ名 B: は環境変数 TARNIK_DRIVE_B のフォルダになります。",
        "",
        "  ■ 変換（画面を開かずに実行して終了します）",
        "    tarnik -t  TARNIK.DBS LOG.TXT   交信記録を固定長テキストへ",
        "    tarnik -tk TARNIK.DBS LOG.K3    交信記録をK3形式（\"...\",\"...\"）へ",
        "    tarnik -s  LOG.TXT TARNIK.DBS   テキストを交信記録へ追加",
        "    tarnik -sK LOG.K3  TARNIK.DBS   K3形式を交信記録へ追加",
        "    tarnik -c  NEW.DBS              空の交信記録を作る",
        "    改行は CR LF、LF、CR のどれでも読めます。変換中は [ESC] で中止します。",
        "    詳しくは docs/CONVERSIONS.md をご覧ください。",
        "",
        "  [↓]次頁  [↑]前頁  他のキーでメニューへ戻ります",
    };
    return lines;
}

}  // namespace

// Joins the chosen list into the bytes of a DOS text file. Line ends are added here, so the
// entries must not carry their own.
std::string document_image(int document) {
    // Every value other than DOCUMENT_DOC and DOCUMENT_TXT selects the TARNIK.YOU text; an unknown
    // number is not reported. The reference binds to the static list, so nothing is copied.
    const std::vector<Line>& lines = document == DOCUMENT_DOC   ? doc_lines()
                                     : document == DOCUMENT_TXT ? txt_lines()
                                                                : you_lines();
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == PAGE_BREAK) {
            out += '\f';
            continue;
        }
        out += lines[i];
        // CR LF goes only between two text lines of the same page. In doc_lines entry 21 is
        // followed by the break at 22, so the bytes run from its text straight to the form feed
        // and then to entry 23. The size test comes first because the last entry has no successor
        // to look at.
        if (i + 1 < lines.size() && lines[i + 1] != PAGE_BREAK) out += "\r\n";
    }
    // The last line gets its CR LF here, followed by 0x1A, the DOS end-of-file mark.
    out += "\r\n\x1a";
    return out;
}

// Does not check whether the path already holds a file, so a caller that wants to keep an existing
// document must test for it first.
bool install_document(int document, const std::string& path) {
    const std::string image = document_image(document);
    // The writer returns 0 on success, which becomes true here.
    return platform::write_whole_file_atomic(path, image.data(), image.size()) == 0;
}

}  // namespace tarnik
