// Option -i: the EntryForm published to a cooperating program. The DOS system stored the far
// address of its form in a segment the other program had allocated; here the segment number
// names a POSIX shared-memory object ("/tarnik-form-B000" for -iB000) that holds the 220 bytes
// of the form and is kept current while the operator types.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "entry/entry_form.h"

namespace tarnik {

// The object's name for a segment number: "/tarnik-form-" and four upper-case hex digits.
std::string entry_link_name(std::uint16_t segment);

enum class EntryLinkOpen {
    Off,      // no segment given
    Open,     // the form is published
    NotOurs,  // the name exists and belongs to another user or others may read it: untouched
    InUse,    // another run publishes under the same digits
    Failed,   // the object cannot be made
};

// Creates the object for the segment exclusively (mode 0600) and sizes it to the form. The
// run holds a lock on it, so that an object under the name that is this user's own, private
// and not locked is known to be left over from a run that ended, and is taken over. The link
// is off unless the result is Open.
EntryLinkOpen entry_link_open(std::optional<std::uint16_t> segment);
// What the operator is told when the link stays off for a reason (Shift-JIS, empty otherwise).
std::string entry_link_refusal(EntryLinkOpen result, std::uint16_t segment);
// Copies the form into the object (nothing when the link is off).
void entry_link_publish(const EntryForm& form);
// Unmaps the object and removes its name.
void entry_link_close();
bool entry_link_active();

}  // namespace tarnik
