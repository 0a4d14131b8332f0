// The coastlines of the world that G's map draws under its squares: polylines of points in
// hundredths of a degree (east longitude, north latitude, negative west and south), from
// Natural Earth's land at 1:50m (public domain) as the npm package world-atlas ships it; made
// by scripts/make_coastline.py.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnik {

// Line i runs over the points COASTLINE_STARTS[i] to COASTLINE_STARTS[i + 1] - 1; a point is
// two numbers, longitude then latitude.
extern const std::int16_t COASTLINE_POINTS[];
extern const std::uint32_t COASTLINE_STARTS[];
extern const std::size_t COASTLINE_COUNT;

}  // namespace tarnik
