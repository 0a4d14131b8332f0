/*
 * Checks the chooser that lists definition files and lets the user pick one by key, using real
 * files in a temporary folder. ScriptedChooser stands in for screen and keyboard: the chooser
 * draws through it and takes keys from its queue, and the test then compares the recorded places
 * and the name. File search, folder and existence lookup and grid geometry are tested without a
 * screen.
 */
#include "db/definition_chooser.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "support/temp_dir.h"

using namespace tarnik;

namespace {

void touch(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A failed assertion here returns from touch() alone; the calling test goes on.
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
        // The list grows to fit j, so places may be drawn in any order, and a redraw overwrites
        // the old text.
        if (static_cast<int>(places.size()) <= j) places.resize(static_cast<std::size_t>(j) + 1);
        places[static_cast<std::size_t>(j)] = text;
        if (current) visited.push_back(j);
    }
    std::uint16_t read_key() override {
        // Calling front() on an empty deque is undefined, so a chooser that asks for more keys
        // than scripted ends the test with an exception.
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

TEST(DefinitionChooser, OffersUsableRegularFilesOfTheExtensionWhateverTheirCase) {
    TempDir dir;
    // Two of these are expected for *.CFG. Of the other .CFG names, TOOLONGNM has nine characters
    // before the dot, A.B has an inner dot and the last has no stem.
    for (const char* name : {"ABC.CFG", "lower.cfg", "STD.QSL", "TOOLONGNM.CFG", "A.B.CFG", "PLAIN", ".CFG"})
        touch(dir.file(name));
    ::mkdir(dir.file("FOLDER.CFG").c_str(), 0755);

    EXPECT_EQ(find_definition_files(dir.path() + "/*.CFG"), (std::vector<std::string>{"ABC     ", "lower   "}));
    EXPECT_EQ(find_definition_files(dir.path() + "/*.QSL"), (std::vector<std::string>{"STD     "}));
    EXPECT_TRUE(find_definition_files(dir.path() + "/missing/*.CFG").empty());
}

TEST(DefinitionChooser, OffersAtMostThirtyFiveFiles) {
    TempDir dir;
    for (int i = 0; i < 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%02d.QSL", i);
        touch(dir.file(name));
    }
    // The names sort as F00 to F39, so the cut to 35 drops F35 to F39.
    const std::vector<std::string> stems = find_definition_files(dir.path() + "/*.QSL");
    ASSERT_EQ(stems.size(), 35u);
    EXPECT_EQ(stems.front(), "F00     ");
    EXPECT_EQ(stems.back(), "F34     ");
}

TEST(DefinitionChooser, ExistenceTestTrimsTheNameInTheSettingsFolder) {
    TempDir dir;
    touch(dir.file("STD.QSL"));
    // The folder keeps its final separator, slash or backslash, so a file name can be appended
    // directly.
    const std::string folder = definition_directory(dir.file("TARNIK.SET"));
    EXPECT_EQ(folder, dir.path() + "/");
    EXPECT_EQ(definition_directory("A:\\LOG\\TARNIK.SET"), "A:\\LOG\\");
    EXPECT_EQ(definition_directory("TARNIK.SET"), "");

    EXPECT_EQ(definition_file_exists(folder, ".QSL", " STD    "), 0);
    EXPECT_EQ(definition_file_exists(folder, ".QSL", "std"), 0);  // the file layer ignores case
    EXPECT_EQ(definition_file_exists(folder, ".CFG", "STD"), -1);
    EXPECT_EQ(definition_file_exists(folder, ".QSL", "        "), -1);
}

TEST(DefinitionChooser, GridPlacesRunRowByRow) {
    // The values fit column 5 + 15 * (j % 5) and row 17 + j / 5: place 34 gives 5 + 60 = 65 and 17
    // + 6 = 23.
    EXPECT_EQ(chooser_place(0).column, 5);
    EXPECT_EQ(chooser_place(0).row, 17);
    EXPECT_EQ(chooser_place(4).column, 65);
    EXPECT_EQ(chooser_place(5).column, 5);
    EXPECT_EQ(chooser_place(5).row, 18);
    EXPECT_EQ(chooser_place(34).column, 65);
    EXPECT_EQ(chooser_place(34).row, 23);
}

TEST(DefinitionChooser, KeysMoveWithWrapAndReturnChooses) {
    TempDir dir;
    for (const char* name : {"ABC.CFG", "DEF.CFG", "GHI.CFG"}) touch(dir.file(name));
    const std::string pattern = dir.path() + "/*.CFG";

    struct Case {
        std::deque<std::uint16_t> keys;
        std::string chosen;
    };
    // The cursor starts on ABC although the name holds OLD. LEFT wraps from 0 to 2 and BS steps
    // back to 1, hence DEF.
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

TEST(DefinitionChooser, EscapeKeepsTheNameAndNoFileIsReported) {
    TempDir dir;
    touch(dir.file("ABC.CFG"));
    ScriptedChooser leave({RIGHT, ESC});
    std::string name = "TYPED   ";
    // Leaving with ESC returns 0 just as choosing does, so a caller sees the difference in the
    // name alone.
    EXPECT_EQ(choose_definition_file(dir.path() + "/*.CFG", "CFG", name, leave), 0);
    EXPECT_EQ(name, "TYPED   ");
    EXPECT_EQ(leave.none_found, 0);

    // With no keys scripted a read would throw, so this also proves that the chooser returns 1
    // without waiting for a key.
    ScriptedChooser none({});
    EXPECT_EQ(choose_definition_file(dir.path() + "/*.QSL", "QSL", name, none), 1);
    EXPECT_EQ(none.none_found, 1);
    EXPECT_EQ(name, "TYPED   ");
    EXPECT_TRUE(none.places.empty());
}
