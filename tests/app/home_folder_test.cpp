/*
 * Checks how the home folder is picked from the environment and the program's own folder, and how
 * it is then made on disk. A FakeEnv turns a map of variables and a folder name into the
 * HomeEnvironment that choose_home_folder reads, so a test need not alter the process environment.
 * Choosing leaves the disk as it is; ensure_home_folder is the second step, creates the folder and
 * puts its failure text into the same result.
 */
#include "app/home_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sys/stat.h>

#include "support/temp_dir.h"

using namespace tarnik;

namespace {

struct FakeEnv {
    std::map<std::string, std::string> vars;
    std::string exe_dir;
    HomeEnvironment get() const {
        HomeEnvironment e;
        // The lambda holds a pointer to this FakeEnv and returns pointers into its map, so the
        // FakeEnv must outlive the HomeEnvironment. A missing name gives nullptr and an empty
        // value gives "", which keeps the two cases apart.
        e.getenv = [this](const char* name) -> const char* {
            auto it = vars.find(name);
            return it == vars.end() ? nullptr : it->second.c_str();
        };
        e.executable_dir = exe_dir;
        return e;
    }
};

bool is_dir(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void touch(const std::string& p) { std::ofstream(p) << ""; }

}  // namespace

TEST(HomeFolder, ChoiceOrder) {
    TempDir t;
    const std::string exe = t.file("bin");
    ::mkdir(exe.c_str(), 0755);
    FakeEnv env;
    env.exe_dir = exe;
    env.vars["HOME"] = t.file("user");
    env.vars["XDG_DATA_HOME"] = t.file("xdg");

    // The per-user data folder: XDG first, ~/.local/share when XDG is missing or relative.
    HomeFolderResult xdg = choose_home_folder(env.get());
    ASSERT_TRUE(xdg.ok);
    EXPECT_EQ(xdg.path, t.file("xdg") + "/tarnik");
    env.vars["XDG_DATA_HOME"] = "relative/xdg";
    EXPECT_EQ(choose_home_folder(env.get()).path, t.file("user") + "/.local/share/tarnik");
    env.vars.erase("XDG_DATA_HOME");
    EXPECT_EQ(choose_home_folder(env.get()).path, t.file("user") + "/.local/share/tarnik");

    // A portable install: the settings file beside the program (found whatever its case).
    touch(exe + "/tarnik.set");
    HomeFolderResult portable = choose_home_folder(env.get());
    EXPECT_EQ(portable.path, exe);
    EXPECT_FALSE(portable.create_when_missing);

    // TARNIK_HOME wins over everything; an empty one counts as unset.
    env.vars["TARNIK_HOME"] = "";
    EXPECT_EQ(choose_home_folder(env.get()).path, exe);
    env.vars["TARNIK_HOME"] = t.file("mine") + "/";
    // The trailing slash is dropped, so ".../mine/" comes back as ".../mine".
    EXPECT_EQ(choose_home_folder(env.get()).path, t.file("mine"));

    EXPECT_EQ(home_stem_path("/h/tarnik"), "/h/tarnik/TARNIK");
}

TEST(HomeFolder, ChosenFolderIsCreatedOnlyWhenAsked) {
    TempDir t;
    FakeEnv env;
    env.vars["HOME"] = t.file("user");
    HomeFolderResult home = choose_home_folder(env.get());
    ASSERT_TRUE(home.ok);
    EXPECT_FALSE(is_dir(home.path));
    ASSERT_TRUE(ensure_home_folder(home)) << home.error;
    EXPECT_TRUE(is_dir(home.path));
    struct stat st {};
    ::stat(home.path.c_str(), &st);
    // The mask removes the file type bits and leaves the permissions: access for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A file in the way is reported, not overwritten.
    touch(t.file("blocked"));
    // The parent of the wanted folder is a plain file, so "sub" cannot be created under it.
    env.vars["TARNIK_HOME"] = t.file("blocked") + "/sub";
    HomeFolderResult blocked = choose_home_folder(env.get());
    EXPECT_FALSE(ensure_home_folder(blocked));
    EXPECT_FALSE(blocked.error.empty());
}

TEST(HomeFolder, ARelativeHomeIsNeverTakenAsItStands) {
    FakeEnv env;
    env.vars["HOME"] = "not/absolute";
    HomeFolderResult r = choose_home_folder(env.get());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("TARNIK_HOME"), std::string::npos);
}
