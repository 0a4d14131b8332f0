// A checker of ADIF values built from the ADIF 3.1.6 enumerations, independent of the export
// code: every record the tests export must pass it.
#pragma once

#include <string>
#include <vector>

#include "exchange/adif_record.h"

namespace adif_check {

// The faults of one record ("MODE JT65 SUBMODE PSK31: no such submode"); empty when clean.
std::vector<std::string> faults(const tarnik::adif::Record& r);

}  // namespace adif_check
