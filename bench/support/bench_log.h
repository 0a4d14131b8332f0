// A synthetic log written once per benchmark program into a fresh folder (removed at exit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnik::bench {

constexpr std::size_t BENCH_QSOS = 1000000;
constexpr std::uint64_t BENCH_SEED = 20240601;

// The folder holding TARNIK.DBS and TARNIK.DBR of BENCH_QSOS QSOs.
const std::string& bench_log_folder();

}  // namespace tarnik::bench
