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

// Creates (or opens) the object for the segment and sizes it to the form; nothing when no
// segment was given. False when the object cannot be made (the link is then off).
bool entry_link_open(std::optional<std::uint16_t> segment);
// Copies the form into the object (nothing when the link is off).
void entry_link_publish(const EntryForm& form);
// Unmaps the object and removes its name.
void entry_link_close();
bool entry_link_active();

}  // namespace tarnik
