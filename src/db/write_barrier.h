// What a table or a companion file asks before any write that is not a journaled registration
// (db/registration_journal.h): registrations that the journal holds and the files have not
// yet been synced for are made durable first, so that no other write, replacement or close of
// the log's files can overtake them.
#pragma once

#include "db/error_code.h"

namespace tarnik {

class WriteBarrier {
public:
    // err::OK when the write may go ahead; else the code of the failed sync, and the write is
    // not made.
    virtual ErrorCode before_write() = 0;
    // The file was closed (after before_write): the barrier lets go of it.
    virtual void closed() = 0;

protected:
    ~WriteBarrier() = default;
};

}  // namespace tarnik
