// Grid locators of the log: the temporary locator index GLTEMP.NDX (key "GL"), the worked and
// confirmed squares (4 characters) and sub-squares (6 characters) per band and mode, and the
// locator of a position.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "awards/awards_files.h"
#include "db/band_marks.h"
#include "db/dbf_table.h"
#include "db/index_slots.h"
#include "db/ndx_file.h"

namespace tarnik {

constexpr const char* LOCATOR_INDEX_NAME = "GLTEMP.NDX";
constexpr const char* LOCATOR_KEY = "GL";

// ---- the locator index ------------------------------------------------------------------------

// Whether the open index holds every record of the table once under the record's GL as it is
// now (QSOs logged since the index was built make it disagree).
bool locator_index_agrees(IndexFile& x, DbfTable& qso);

// The locator index in the slot of the master "FLG+HED+ERIA" index for as long as it lives.
// open() closes that index and opens GLTEMP.NDX (building it when it does not open, is not a
// "GL" index or disagrees with the table); the master index is reopened from its file by
// close(), which throws FatalError when it cannot be, and by the destructor on every other way
// out (a fatal error's own recovery reopens every file in any case).
class LocatorIndex {
public:
    LocatorIndex(AwardsFiles& f, const AwardsSettings& s);
    ~LocatorIndex();
    LocatorIndex(const LocatorIndex&) = delete;
    LocatorIndex& operator=(const LocatorIndex&) = delete;

    enum class Open { Opened, Built, BuildFailed, OpenFailed };
    // shown_building: called before a build starts (the screen shows its wait message).
    Open open(const std::function<void()>& shown_building = {});
    // Builds the index again (option 5).
    Open rebuild(const std::function<void()>& shown_building = {});
    // Gives the slot back to the master index. Throws FatalError when it cannot be reopened.
    void close();

    IndexFile& index();
    const std::string& path() const { return path_; }

private:
    Open build(const std::function<void()>& shown_building);

    AwardsFiles& f_;
    const AwardsSettings& s_;
    std::string path_;
    bool borrowed_ = false;
};

// ---- counts -------------------------------------------------------------------------------------

struct LocatorFilter {
    BandIndex band = NO_BAND;  // NO_BAND: all bands, not tested at all
    std::string mode = "   ";  // blank: all modes
};

enum class LocatorWalk { Done, Stopped, OutOfStep };

struct LocatorCounts {
    std::uint32_t wkd = 0;
    std::uint32_t cfm = 0;
    LocatorWalk result = LocatorWalk::Done;
};

// Squares (k = 4) or sub-squares (k = 6) walked from the last index entry backwards. A key
// whose record cannot be read or carries another GL ends the walk with OutOfStep. progress is
// called whenever a figure changes, so the last call holds the final figures.
LocatorCounts count_locators(IndexFile& gl, DbfTable& qso, int k, const LocatorFilter& filter,
                             const std::function<bool()>& stop_requested = {},
                             const std::function<void(const LocatorCounts&)>& progress = {});

// Each worked square (4 characters, upper case) and whether it is confirmed, for the map.
enum class SquareState { Worked, Confirmed };
using WorkedSquares = std::map<std::string, SquareState>;
LocatorWalk collect_squares(IndexFile& gl, DbfTable& qso, const LocatorFilter& filter, WorkedSquares& out,
                            const std::function<bool()>& stop_requested = {});
// The figures of a set of squares as the count screen gives them: Wkd every worked square,
// confirmed ones included, Cfm the confirmed ones. The screen and the map both show these.
LocatorCounts square_counts(const WorkedSquares& squares);

// ---- position -----------------------------------------------------------------------------------

struct Position {
    unsigned lon_deg = 0, lon_min = 0, lon_sec = 0;  // east
    unsigned lat_deg = 0, lat_min = 0, lat_sec = 0;  // north
};
// A position outside 180° east, 90° north, or with minutes or seconds of 60 or more.
bool position_in_range(const Position& p);
// The six locator characters in ASCII ("PM95VQ"); nullopt for a position out of range.
std::optional<std::string> locator_of_position(const Position& p);
// The same as full-width Shift-JIS characters ("ＰＭ９５ＶＱ", 12 bytes).
std::string full_width_locator(const std::string& ascii);

}  // namespace tarnik
