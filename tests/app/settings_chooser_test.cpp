/*
 * Drives choose_definition_file without a terminal: a scripted screen feeds it keys from a queue
 * and records what it would have drawn. The tests put empty files into a temporary folder, run the
 * chooser on a pattern and check its return value, the name left in the caller's string and the
 * places shown. The arithmetic that puts places on the grid is tested separately.
 */
#include "app/settings_chooser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"

using namespace tarnik;

namespace {

void touch(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fclose(f);
}

// Records what the chooser shows and answers with scripted keys.
class ScriptedChooser final : public DefinitionChooserScreen {
public:
    explicit ScriptedChooser(std::deque<std::uint16_t> keys) : keys_(std::move(keys)) {}
    void draw_frame(std::string_view p) override { pattern = p; }
    void show_none_found() override { ++none_found; }
    void show_place(int j, std::string_view text, bool current) override {
        // Grows to the highest index shown; drawing a place again overwrites its text, so redraws
        // after a cursor move do not lengthen the list.
        if (static_cast<int>(places.size()) <= j) places.resize(static_cast<std::size_t>(j) + 1);
        places[static_cast<std::size_t>(j)] = text;
        if (current) visited.push_back(j);
    }
    std::uint16_t read_key() override {
        // Throwing ends the test when the chooser asks for more keys than expected; returning some
        // dummy key could leave it looping.
        if (keys_.empty()) throw std::runtime_error("key script exhausted");
        std::uint16_t k = keys_.front();
        keys_.pop_front();
        return k;
    }
    std::string pattern;
    int none_found = 0;
    std::vector<std::string> places;
    std::vector<int> visited;

private:
    std::deque<std::uint16_t> keys_;
};

constexpr std::uint16_t RIGHT = 0x04, UP = 0x05, BS = 0x08, RETURN = 0x0D, LEFT = 0x13, DOWN = 0x18, ESC = 0x1B,
                        SPACE = 0x20;

}  // namespace

// Five places to a row, 15 columns apart: place 34 has 34 % 5 = 4, so column 5 + 4 * 15 = 65, and
// 34 / 5 = 6, so row 17 + 6 = 23.
TEST(SettingsChooser, GridPlacesRunRowByRow) {
    EXPECT_EQ(chooser_place(0).column, 5);
    EXPECT_EQ(chooser_place(0).row, 17);
    EXPECT_EQ(chooser_place(4).column, 65);
    EXPECT_EQ(chooser_place(5).column, 5);
    EXPECT_EQ(chooser_place(5).row, 18);
    EXPECT_EQ(chooser_place(34).column, 65);
    EXPECT_EQ(chooser_place(34).row, 23);
}

TEST(SettingsChooser, KeysMoveWithWrapAndReturnChooses) {
    TempDir dir;
    for (const char* name : {"ABC.CFG", "DEF.CFG", "GHI.CFG"}) touch(dir.file(name));
    const std::string pattern = dir.path() + "/*.CFG";

    struct Case {
        std::deque<std::uint16_t> keys;
        std::string chosen;
    };
    // The cursor starts on ABC. LEFT then BS steps back twice, first wrapping to GHI and then
    // reaching DEF.
    const Case cases[] = {
        {{RETURN}, "ABC     "},
        {{RIGHT, RETURN}, "DEF     "},
        {{DOWN, SPACE, RETURN}, "GHI     "},
        {{DOWN, SPACE, RIGHT, RETURN}, "ABC     "},  // past the last: the first
        {{UP, RETURN}, "GHI     "},                  // before the first: the last
        {{LEFT, BS, RETURN}, "DEF     "},
        {{'x', 0x1C, RETURN}, "ABC     "},  // other keys change nothing
    };
    for (const Case& c : cases) {
        ScriptedChooser screen(c.keys);
        std::string name = "OLD     ";
        EXPECT_EQ(choose_definition_file(pattern, "CFG", name, screen), 0);
        EXPECT_EQ(name, c.chosen);
        EXPECT_EQ(screen.pattern, pattern);
        EXPECT_EQ(screen.places, (std::vector<std::string>{"ABC     .CFG", "DEF     .CFG", "GHI     .CFG"}));
    }
}

TEST(SettingsChooser, EscapeKeepsTheNameAndNoFileIsReported) {
    TempDir dir;
    touch(dir.file("ABC.CFG"));
    ScriptedChooser leave({RIGHT, ESC});
    std::string name = "TYPED   ";
    // Returns 0 just as a choice does, so only the unchanged name shows that the operator left.
    EXPECT_EQ(choose_definition_file(dir.path() + "/*.CFG", "CFG", name, leave), 0);
    EXPECT_EQ(name, "TYPED   ");
    EXPECT_EQ(leave.none_found, 0);

    // With an empty script the first read_key would throw, so this also proves that the chooser
    // returns without waiting for a key.
    ScriptedChooser none({});
    EXPECT_EQ(choose_definition_file(dir.path() + "/*.QSL", "QSL", name, none), 1);
    EXPECT_EQ(none.none_found, 1);
    EXPECT_EQ(name, "TYPED   ");
    EXPECT_TRUE(none.places.empty());
}
