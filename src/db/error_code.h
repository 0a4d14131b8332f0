// Error codes of the engine. 0 is success; each code has one fixed message (shown by the
// fatal error reporter). Codes that the caller does not handle travel as a FatalError to the
// main loop, which reports them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tarnik {

using ErrorCode = std::uint16_t;

namespace err {
constexpr ErrorCode OK = 0;
constexpr ErrorCode NOT_A_TABLE = 2;       // "データファイルではありません"
constexpr ErrorCode NOT_AN_INDEX = 3;      // "インデックスファイルではない"
constexpr ErrorCode CANNOT_OPEN = 5;       // "ファイルがオープンできません"
constexpr ErrorCode NO_MEMORY = 6;         // "メモリーが確保できません"
constexpr ErrorCode NDX_READ = 7;          // "ＮＤＸの読み込みエラー"
constexpr ErrorCode NDX_WRITE = 8;         // "ＮＤＸの書き込みエラー"
constexpr ErrorCode NEEDS_REBUILD = 15;    // "インデックスの再構築が必要"
constexpr ErrorCode DB_READ = 21;          // "ＤＢファイル読み込みエラー"
constexpr ErrorCode DB_WRITE = 22;         // "ＤＢファイル書き込みエラー"
constexpr ErrorCode WORK_IO = 23;          // "作業ファイルのＩ／Ｏエラー"
constexpr ErrorCode WORK_CREATE = 25;      // "作業ファイルが作れません"
constexpr ErrorCode BAD_KEY_EXPR = 26;     // "キー表現式が不正"
constexpr ErrorCode STACK_OVERFLOW = 27;   // "スタックオーバーフロー"
constexpr ErrorCode EMS = 28;              // "ＥＭＳメモリが確保できません"
constexpr ErrorCode BAD_SORT = 29;         // "不正なソート、又は重複"
constexpr ErrorCode DEFINITION_FILE = 99;  // the definition-file reader
// Further codes of the engine are added below, each with a comment on its meaning.
constexpr ErrorCode TABLE_SIZE_MISMATCH = 40;  // table file holds more or fewer records than its header counts
constexpr ErrorCode NO_WORK_SPACE = 41;        // not enough free space for a work file
constexpr ErrorCode RECORD_PAST_END = 10;      // record number greater than the record count
constexpr ErrorCode RECORD_BELOW_1 = 11;       // record number below 1 (or a companion offset inside its header)
constexpr ErrorCode INDEX_END = 12;            // a step through an index reached its end first
constexpr ErrorCode INDEX_BEGINNING = 13;      // a step back through an index reached its beginning first
}  // namespace err

// The fixed message of a code, as Shift-JIS ("なんらかのエラー発生" for every code without its
// own).
const char* error_message(ErrorCode code);

// An error no caller handles: carried to the main loop, which shows the fatal error box.
class FatalError : public std::runtime_error {
public:
    FatalError(ErrorCode code, int sys_errno = 0, const std::string& where = {})
        : std::runtime_error(where.empty() ? "error " + std::to_string(code) : where),
          code_(code),
          sys_errno_(sys_errno) {}
    ErrorCode code() const { return code_; }
    int sys_errno() const { return sys_errno_; }

private:
    ErrorCode code_;
    int sys_errno_;
};

[[noreturn]] inline void raise_fatal(ErrorCode code, int sys_errno = 0, const std::string& where = {}) {
    throw FatalError(code, sys_errno, where);
}

}  // namespace tarnik
