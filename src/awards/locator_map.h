// A picture of the worked grid squares: the Maidenhead fields the log reaches (and at least
// Japan's fields PM, QM, QN, PN with their neighbours), each square coloured confirmed, worked
// or not worked, with its label, the coastlines over the colours, and a legend. Written as PDF
// or PNG through cairo.
#pragma once

#include <string>

#include "awards/grid_locator.h"
#include "print/paper.h"

namespace tarnik {

enum class MapFormat { Pdf, Png };

// The format a file name asks for: ".PNG" (any case) PNG, anything else PDF.
MapFormat map_format_of(const std::string& path);

// Where the squares lie on the picture (in points for PDF, pixels for PNG).
struct MapLayout {
    char first_lon_field = 'O', last_lon_field = 'R';  // field letters, west to east
    char first_lat_field = 'L', last_lat_field = 'O';  // south to north
    double cell = 24;                                  // side of one square
    double left = 40, top = 70;                        // the top-left corner of the grid
    double width = 0, height = 0;                      // the whole picture
    int columns() const { return (last_lon_field - first_lon_field + 1) * 10; }
    int rows() const { return (last_lat_field - first_lat_field + 1) * 10; }
    // The top-left corner of a square ("PM95"); false when it is outside the picture.
    bool square_origin(const std::string& square, double& x, double& y) const;
};
MapLayout locator_map_layout(const WorkedSquares& squares);

struct MapSummary {
    int confirmed = 0;
    int worked = 0;  // worked and not confirmed
};

// Writes the picture beside the file and renames it in when complete; false (and errno in
// error) when it cannot be written, the file that was there then left as it was. title is
// plain ASCII/UTF-8. On a cut sheet (paper other than continuous) the page has the sheet's
// size, landscape unless upright shows the map a good deal larger, the whole map scaled into
// the printable area: a PDF in points, a PNG in pixels at MAP_PNG_DPI. On continuous paper
// both keep the map's own size (points, or as many pixels).
bool write_locator_map(const WorkedSquares& squares, const std::string& path, MapFormat format,
                       const std::string& title, MapSummary* summary = nullptr, int* error = nullptr,
                       const Paper& paper = {});

// The dots an inch of a PNG on a cut sheet (A4 landscape: 1754 x 1240 pixels).
constexpr double MAP_PNG_DPI = 150;

// The page of the map on the paper: its size and the scale and offset of the map on it (points
// for a PDF, pixels for a PNG).
struct MapPage {
    double width = 0, height = 0;
    double scale = 1, x = 0, y = 0;
};
MapPage locator_map_page(const MapLayout& layout, MapFormat format, const Paper& paper);

// The colours of the three states (red, green, blue in 0-1), also for tests that read a PNG.
struct MapColour {
    double r, g, b;
};
extern const MapColour MAP_CONFIRMED, MAP_WORKED, MAP_NOT_WORKED, MAP_COAST;

}  // namespace tarnik
