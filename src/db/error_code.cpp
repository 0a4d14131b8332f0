/*
 * Turns an engine error code into its display text with one switch that returns string literals,
 * so the pointer stays valid for the whole run and the caller must not free it.
 */
#include "db/error_code.h"

namespace tarnik {

const char* error_message(ErrorCode code) {
    switch (code) {
        case err::NOT_A_TABLE: return "データファイルではありません";
        case err::NOT_AN_INDEX: return "インデックスファイルではない";
        case err::CANNOT_OPEN: return "ファイルがオープンできません";
        case err::NO_MEMORY: return "メモリーが確保できません";
        case err::NDX_READ: return "ＮＤＸの読み込みエラー";
        case err::NDX_WRITE: return "ＮＤＸの書き込みエラー";
        case err::NEEDS_REBUILD: return "インデックスの再構築が必要";
        case err::DB_READ: return "ＤＢファイル読み込みエラー";
        case err::DB_WRITE: return "ＤＢファイル書き込みエラー";
        case err::WORK_IO: return "作業ファイルのＩ／Ｏエラー";
        case err::WORK_CREATE: return "作業ファイルが作れません";
        case err::BAD_KEY_EXPR: return "キー表現式が不正";
        case err::STACK_OVERFLOW: return "スタックオーバーフロー";
        case err::EMS: return "ＥＭＳメモリが確保できません";
        case err::BAD_SORT: return "不正なソート、又は重複";
        // Code 41, and even 0 for success, ends here, so the result is never null.
        default: return "なんらかのエラー発生";
    }
}

}  // namespace tarnik
