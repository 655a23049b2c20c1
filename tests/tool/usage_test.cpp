// The conventions of the command line, checked on the built programs: every
// usage error of every subcommand exits 2 with "molvaren-tool SUBCOMMAND: "
// and a readable message and makes no file; --help and --version print and
// exit 0, for the tool, each subcommand and the show.
#include <gtest/gtest.h>

#include <string>

#include "support/module_builder.hpp"
#include "support/run_tool.hpp"

namespace {

using namespace tool_test;

// A song of one order entry, 64 rows.
void write_silent_song(const fs::path& path) {
    std::vector<std::uint8_t> image = test::ModuleBuilder().build();
    image.pop_back();  // the builder's extra byte is not part of a file
    write_bytes(path, image);
}

TEST(Usage, MistakesExitTwoWithTheCommandAndAReadableMessage) {
    const fs::path dir = fresh_dir("usage");
    write_silent_song(dir / "song.mod");
    struct Case {
        const char* args;
        const char* message;  // the whole first line of standard error
    } cases[] = {
        {"nonsense", "molvaren-tool: unknown command 'nonsense'"},
        {"info", "molvaren-tool info: MODULE is required"},
        {"info song.mod --bogus", "molvaren-tool info: unknown option --bogus"},
        {"play", "molvaren-tool play: MODULE is required"},
        {"play song.mod --seconds abc", "molvaren-tool play: --seconds: \"abc\" is not a number"},
        {"play song.mod --seconds 2 --loop 1", "molvaren-tool play: --seconds cannot be used with --loop"},
        {"play song.mod --start 1", "molvaren-tool play: --start 1: the song has 1 order entry (0)"},
        {"render-audio song.mod", "molvaren-tool render-audio: OUT is required"},
        {"render-audio song.mod out.wav extra", "molvaren-tool render-audio: unexpected argument: extra"},
        {"render-audio --bogus", "molvaren-tool render-audio: unknown option --bogus"},
        {"render-audio song.mod out.wav --seconds", "molvaren-tool render-audio: --seconds needs a value"},
        {"render-audio song.mod out.wav --seconds 0", "molvaren-tool render-audio: --seconds: 0 is not above 0"},
        // 48,696 s are 2,147,493,600 samples: more than a WAV file's 32-bit sizes hold.
        {"render-audio song.mod out.wav --seconds 48696",
         "molvaren-tool render-audio: --seconds 48696 is too long: a WAV file holds at most 2147483629 samples, "
         "13:31:35 of this sound"},
        {"render-audio song.mod out.wav --gain 31", "molvaren-tool render-audio: --gain: 31 is above 30"},
        {"render-audio song.mod out.wav --loop 101", "molvaren-tool render-audio: --loop: 101 is not in 0 to 100"},
        {"render-audio song.mod out.wav --start x", "molvaren-tool render-audio: --start: \"x\" is not a whole number"},
        {"capture", "molvaren-tool capture: DATA_DIR is required"},
        {"capture data out --scale 2", "molvaren-tool capture: --scale requires --video"},
        {"capture data out --video v.mp4 --scale 5", "molvaren-tool capture: --scale: 5 is not in 1 to 4"},
        {"make-data", "molvaren-tool make-data: DIR is required"},
        {"preview data", "molvaren-tool preview: OUT is required"},
        {"review capture", "molvaren-tool review: OUT is required"},
        {"glyphs", "molvaren-tool glyphs: OUT is required"},
        {"glyphs a.png b.png", "molvaren-tool glyphs: unexpected argument: b.png"},
        {"make-glyphs --font", "molvaren-tool make-glyphs: --font needs a value"},
        {"icon data", "molvaren-tool icon: OUT is required"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(tool + " " + c.args, dir);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.message) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
    }
    // Nothing was made: the directory holds the song alone.
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename(), "song.mod") << "a usage error left " << entry.path();
    }
    fs::remove_all(dir);
}

TEST(Usage, HelpAndVersionPrintAndExitZero) {
    const fs::path dir = fresh_dir("help");
    const char* subcommands[] = {"info", "play", "render-audio", "capture", "make-data", "preview",
                                 "review", "glyphs", "make-glyphs", "icon"};
    for (const char* name : subcommands) {
        const Outcome help = run(tool + " " + name + " --help", dir);
        EXPECT_EQ(help.status, 0) << name << "\n" << help.err;
        EXPECT_NE(help.out.find(std::string("molvaren-tool ") + name), std::string::npos) << name << "\n" << help.out;
        const Outcome version = run(tool + " " + name + " --version", dir);
        EXPECT_EQ(version.status, 0) << name;
        EXPECT_EQ(version.out.rfind("molvaren-tool ", 0), 0u) << name << "\n" << version.out;
    }
    // Neither the help of a command that writes a file, nor anything else, made one.
    EXPECT_TRUE(fs::is_empty(dir));

    const Outcome top = run(tool + " --help", dir);
    EXPECT_EQ(top.status, 0);
    for (const char* name : subcommands) {
        EXPECT_NE(top.out.find(std::string("  ") + name + " "), std::string::npos) << name;
    }
    const Outcome bare = run(tool, dir);
    EXPECT_EQ(bare.status, 2);
    EXPECT_NE(bare.err.find("usage: molvaren-tool COMMAND"), std::string::npos) << bare.err;
    const Outcome version = run(tool + " --version", dir);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("molvaren-tool ", 0), 0u) << version.out;
    fs::remove_all(dir);
}

// The show takes no options: --help and --version answer without looking for
// data, a display or a sound device; other arguments are ignored, so without
// data it fails as it always does.
TEST(Usage, TheShowAnswersHelpAndVersionAndIgnoresTheRest) {
    const fs::path dir = fresh_dir("show");
    const Outcome help = run(show + " --help", dir);
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_NE(help.out.find("data/"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Escape"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find(tool), std::string::npos) << "where the tool is:\n" << help.out;
    EXPECT_EQ(help.err, "");
    const Outcome version = run(show + " --version", dir);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("molvaren ", 0), 0u) << version.out;

    const Outcome other = run(show + " --fullscreen", dir);
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(other.out, "Problem loading datas\n");
    fs::remove_all(dir);
}

}  // namespace
