// Realistic synthetic logs shared by tests and benchmarks: JA and foreign call signs (a pool of
// stations worked again and again), thirty years of dates, all fifteen bands, modes, reports,
// codes, grid locators, names, and QTH and remarks for some QSOs. The same seed always gives
// the same log.
#pragma once

#include "db/companion_file.h"
#include "db/error_code.h"
#include "db/qso_record.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnik::synthetic {

struct SyntheticQso {
    QsoRecord record;  // record.ofs is 0 until the entry is written
    CompanionEntry entry;
};

// n QSOs in the order they were logged (dates ascending).
std::vector<SyntheticQso> generate_qsos(std::size_t n, std::uint64_t seed);

// Writes "<folder>/<stem>.DBS" and "<folder>/<stem>.DBR" holding n QSOs of generate_qsos,
// their OFS pointing at their companion entries. Returns the first error of the table layer.
ErrorCode write_log(const std::string& folder, std::size_t n, std::uint64_t seed, const std::string& stem = "TARNIK");

// A master file "<folder>/<stem>.MST" of n codes (cities, counties, wards, towns, villages
// and DX entities, some of them hidden DX prefix entries), in code order.
ErrorCode write_master(const std::string& folder, std::size_t n, std::uint64_t seed,
                       const std::string& stem = "TARNIK");

}  // namespace tarnik::synthetic
