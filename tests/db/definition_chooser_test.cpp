/*
 * Checks how definition files are found by pattern and tested for existence. Each test fills a
 * temporary folder with empty files, since just names and file types matter here. Found names come
 * back as stems padded with blanks to 8 characters, and the existence test accepts names with such
 * blanks around them.
 */
#include "db/definition_chooser.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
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

}  // namespace

TEST(DefinitionChooser, OffersUsableRegularFilesOfTheExtensionWhateverTheirCase) {
    TempDir dir;
    // Two names qualify. The others have a 9-character stem, a second dot, no extension or no
    // stem, and FOLDER.CFG is a directory.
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
    const std::vector<std::string> stems = find_definition_files(dir.path() + "/*.QSL");
    // F00 to F34 remain of the 40, so the cut comes after sorting by name.
    ASSERT_EQ(stems.size(), 35u);
    EXPECT_EQ(stems.front(), "F00     ");
    EXPECT_EQ(stems.back(), "F34     ");
}

TEST(DefinitionChooser, ExistenceTestTrimsTheNameInTheSettingsFolder) {
    TempDir dir;
    touch(dir.file("STD.QSL"));
    const std::string folder = definition_directory(dir.file("TARNIK.SET"));
    EXPECT_EQ(folder, dir.path() + "/");
    EXPECT_EQ(definition_directory("A:\\LOG\\TARNIK.SET"), "A:\\LOG\\");
    EXPECT_EQ(definition_directory("TARNIK.SET"), "");

    // 0 means the file exists and -1 that it does not; a blank name counts as missing.
    EXPECT_EQ(definition_file_exists(folder, ".QSL", " STD    "), 0);
    EXPECT_EQ(definition_file_exists(folder, ".QSL", "std"), 0);  // the file layer ignores case
    EXPECT_EQ(definition_file_exists(folder, ".CFG", "STD"), -1);
    EXPECT_EQ(definition_file_exists(folder, ".QSL", "        "), -1);
}
