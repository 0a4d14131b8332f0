// A map of Japan's 47 prefectures coloured not worked, worked or confirmed for the band and
// mode of menu G, with the counts: the picture an operator chasing the all-prefectures award
// looks at. A prefecture is the first two digits of a JCC, JCG, ward, town or village code.
// Written as PDF or PNG beside the map of grid squares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "awards/grid_locator.h"
#include "awards/locator_map.h"
#include "db/dbf_table.h"
#include "print/paper.h"

namespace tarnik {

constexpr int PREFECTURE_COUNT = 47;

// The outline of one prefecture: rings PREFECTURE_RING_STARTS[first_ring] on, each running over
// the points PREFECTURE_RING_STARTS[k] to PREFECTURE_RING_STARTS[k + 1] - 1 of
// PREFECTURE_POINTS (x then y, tenths of the drawing's unit, y downwards).
struct PrefectureShape {
    int number;           // 1-47, as the codes number them
    const char8_t* name;  // in kanji, without 都府県
    std::uint32_t first_ring;
    std::uint32_t ring_count;
};
extern const PrefectureShape PREFECTURE_SHAPES[PREFECTURE_COUNT];
extern const std::uint32_t PREFECTURE_RING_STARTS[];
extern const std::int16_t PREFECTURE_POINTS[];

// The prefectures the log reaches (1-47) and whether a card came in from each.
using WorkedPrefectures = std::map<int, SquareState>;

// The prefecture of an award code (1-47), or 0 for a DX code or none.
int prefecture_of_code(const char code[6]);

// The prefectures of the QSOs that the filter counts (routes "N" and "P" left out, as the grid
// squares). False when a record cannot be read.
bool collect_prefectures(DbfTable& qso, const LocatorFilter& filter, WorkedPrefectures& out);

// The prefecture map's file beside the grid map's: "PREFMAP" and the same extension in the
// same folder.
std::string prefecture_map_path(const std::string& grid_map_path);

// Writes the map, through a new file beside the target that replaces it when complete. 0 or
// errno. title is UTF-8; summary gets the counts (worked not confirmed, and confirmed).
// On a cut sheet (paper other than continuous) the page has the paper's size, the map scaled to
// fit it: a PDF in points, a PNG in pixels at MAP_PNG_DPI.
int write_prefecture_map(const WorkedPrefectures& prefectures, const std::string& path, MapFormat format,
                         const std::string& title, MapSummary* summary = nullptr, const Paper& paper = {});

}  // namespace tarnik
