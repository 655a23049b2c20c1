// molvaren-tool info on real modules from public test suites: a song that
// reaches the show's end, one that comes back before it, one that stalls,
// and a refused file.
#include <gtest/gtest.h>

#include <string>

#include "support/module_builder.hpp"
#include "support/run_tool.hpp"

namespace {

using namespace tool_test;

struct InfoCase {
    const char* module;
    int status;
    std::vector<std::string> lines;  // each found whole in standard output
    const char* warning;              // found in standard error; "" for none
};

TEST(Info, TellsTheSongsLengthAndWhetherItEndsTheShow) {
    if (!fs::is_directory(corpus)) {
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    const fs::path dir = fresh_dir("info");
    const InfoCase cases[] = {
        // 29 order entries; another player (openmpt123 --info) gives 02:19.199
        // for the whole song, which comes back to its first entry.
        {"edge/flt4_zob-the-zob.mod",
         0,
         {"title     \"zob-the-zob\"", "format    \"FLT4\", 4 channels",
          "length    2:19.20 (6,960 ticks): the song comes back to order 0, row 0, at 2:19.20",
          "show      reaches the show's end, position 2548 (order 25, row 48), at ",
          "differs   nothing: the show's player plays this song as a tracker does, but for its nearest-sample mono "
          "mix"},
         ""},
        // Tempos from F2D to F7D; openmpt123 --info gives 01:25.470 for the
        // song, which at the show's fixed tick lasts 1:22.56.
        {"fx/ode2ptk.mod",
         0,
         {"length    1:22.56 (4,128 ticks): the song comes back to order 0, row 0, at 1:22.56",
          "differs   tempo: F6D first at order 3, row 2, channel 1 (9 cells played), tempos 45, 61, 77, 93, 109, 125: "
          "the player keeps its 20 ms tick (tempo 125) whatever the tempo; at the tempos it sets the song would last "
          "1:25.47\n"},
         "the song never reaches position 2548"},
        // One pattern at speed 6: 64 rows x 6 ticks x 20 ms = 7.68 s, then the
        // only entry again; the show would wait for position 2548 for ever.
        {"fx/PTInstrSwap.mod",
         0,
         {"format    \"M.K.\", 4 channels", "orders    1 entry (after the last the player goes on at entry 0), 1 pattern",
          "length    0:07.68 (384 ticks): the song comes back to order 0, row 0, at 0:07.68",
          "show      never reaches the show's end, position 2548 (order 25, row 48): played on as the show plays it "
          "for 30:00, the song gets no further than position 63"},
         "molvaren-tool info: warning: the song never reaches position 2548 (order 25, row 48), where the show "
         "ends"},
        // F00 at position 2004 (the corpus's notes).
        {"edge/mk_sad-song.mod",
         0,
         {"samples   14 of 31 hold sound", "   3  \"s.l.l of kefrens\"        22,514 bytes",
          "the song stalls at position 2004 (order 20, row 4: F00 sets the speed to 0) at ",
          // What the corpus's notes list, as the song plays it: F00, E0x,
          // EFx, 8xx and Cxx above 64.
          "\n          F00: F00 first at order 20, row 4, channel 3: the player holds that row for good",
          "\n          E0x (filter): E0E first at order 20, row 2, channel 1: ignored",
          "\n          EFx (invert loop): EFD first at order 20, row 3, channel 3: ignored",
          "\n          8xx, E8x (panning): 850 first at order 0, row 3, channel 2 (244 cells played): no effect",
          "\n          Cxx above C40 (volume 64): C90 first at order 11, row 32, channel 2 (3 cells played)"},
         "the song stalls at position 2004 (order 20, row 4)"},
        // A 1,084-byte header whose order list asks for 92 patterns.
        {"edge/6chn_header_only_no_null_terminator.mod",
         1,
         {},
         "6chn_header_only_no_null_terminator.mod is not a playable module: 1084 bytes where 1592390 are needed"},
    };
    for (const InfoCase& c : cases) {
        const Outcome r = run(tool + " info " + quoted(corpus / c.module), dir);
        EXPECT_EQ(r.status, c.status) << c.module << "\n" << r.err;
        for (const std::string& line : c.lines) {
            EXPECT_NE(r.out.find(line), std::string::npos) << c.module << ": no \"" << line << "\" in\n" << r.out;
        }
        if (*c.warning == '\0') {
            EXPECT_EQ(r.err, "") << c.module;
        } else {
            EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.module << ":\n" << r.err;
            EXPECT_EQ(r.err.rfind("molvaren-tool info: ", 0), 0u) << c.module << ":\n" << r.err;
        }
    }

    // Several at once: each is reported, and one refused makes the status 1.
    const Outcome both = run(tool + " info " + quoted(corpus / "fx/PTInstrSwap.mod") + " " +
                                 quoted(corpus / "edge/6chn_header_only_no_null_terminator.mod"),
                             dir);
    EXPECT_EQ(both.status, 1);
    EXPECT_NE(both.out.find("PTInstrSwap.mod"), std::string::npos) << both.out;
    fs::remove_all(dir);
}

// The song the show is made for: order entries 0 to 25, 64 rows each at the
// default speed 6, nothing that jumps. Worked by hand: the song is 26 x 64
// rows x 6 ticks = 9,984 ticks of 20 ms, 199.68 s; order 25, row 48 begins
// after 25 x 64 + 48 = 1,648 rows, at tick 9,888, 197.76 s.
TEST(Info, TimesASongThatEndsTheShow) {
    const fs::path dir = fresh_dir("info_song");
    std::vector<std::uint8_t> image = test::ModuleBuilder().set_song_length(26).build();
    image.pop_back();  // the builder's extra byte is not part of a file
    write_bytes(dir / "song.mod", image);
    const Outcome r = run(tool + " info song.mod", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("orders    26 entries (after the last the player goes on at entry 0), 1 pattern\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("samples   0 of 31 hold sound\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("length    3:19.68 (9,984 ticks): the song comes back to order 0, row 0, at 3:19.68\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("show      reaches the show's end, position 2548 (order 25, row 48), at 3:17.76\n"),
              std::string::npos)
        << r.out;
    fs::remove_all(dir);
}

// The song-end rule on rows played, worked by hand: speed 6, so a row lasts
// 6 ticks of 20 ms, 0.12 s.
TEST(Info, ASongEndsAtTheFirstRowItPlaysAgain) {
    struct RuleCase {
        const char* name;
        test::ModuleBuilder module;
        const char* length;  // the whole "length" line
    };
    const auto one_entry = [] { return test::ModuleBuilder().set_orders({0}); };
    const auto two_entries = [] { return test::ModuleBuilder().set_orders({0, 1}); };
    RuleCase cases[] = {
        // Rows 0, 1, then B00 with D63: order 0 row 63, not yet played; then
        // the wrap to row 0. 3 rows.
        {"jump and break on one row", one_entry().set_cell(0, 1, 0, 0, 0, 0xB, 0x00).set_cell(0, 1, 1, 0, 0, 0xD, 0x63),
         "length    0:00.36 (18 ticks): the song comes back to order 0, row 0, at 0:00.36"},
        // Rows 0-3 three times (E60, E62), then 4-63: 72 rows.
        {"pattern loop", one_entry().set_cell(0, 0, 0, 0, 0, 0xE, 0x60).set_cell(0, 3, 0, 0, 0, 0xE, 0x62),
         "length    0:08.64 (432 ticks): the song comes back to order 0, row 0, at 0:08.64"},
        // A loop whose body leaves its pattern and comes back: order 0 rows
        // 0-3 (E60 on row 0, D00 on row 3), order 1 row 0 (B00 with D04),
        // order 0 rows 4-5 (E61); the loop's repeat plays the same 7 rows
        // again, then rows 6-34 (B00 on 34): 43 rows, then order 0 row 0.
        {"pattern loop through another entry",
         two_entries()
             .set_cell(0, 0, 0, 0, 0, 0xE, 0x60)
             .set_cell(0, 3, 1, 0, 0, 0xD, 0x00)
             .set_cell(1, 0, 0, 0, 0, 0xB, 0x00)
             .set_cell(1, 0, 1, 0, 0, 0xD, 0x04)
             .set_cell(0, 5, 0, 0, 0, 0xE, 0x61)
             .set_cell(0, 34, 0, 0, 0, 0xB, 0x00),
         "length    0:05.16 (258 ticks): the song comes back to order 0, row 0, at 0:05.16"},
        // Order 0 rows 0-5 (B01 on row 5), order 1 rows 0-3 (B00 with D10 on
        // row 3), order 0 rows 10-63, which it had not played: 64 rows, then
        // order 1 row 0 again.
        {"back into an entry, on rows not played",
         two_entries().set_cell(0, 5, 0, 0, 0, 0xB, 0x01).set_cell(1, 3, 0, 0, 0, 0xB, 0x00).set_cell(1, 3, 1, 0, 0, 0xD,
                                                                                                          0x10),
         "length    0:07.68 (384 ticks): the song comes back to order 1, row 0, at 0:07.68"},
        // The same, but the break goes to row 2, which order 0 has played:
        // 6 + 4 rows.
        {"back onto a row played",
         two_entries().set_cell(0, 5, 0, 0, 0, 0xB, 0x01).set_cell(1, 3, 0, 0, 0, 0xB, 0x00).set_cell(1, 3, 1, 0, 0, 0xD,
                                                                                                          0x02),
         "length    0:01.20 (60 ticks): the song comes back to order 0, row 2, at 0:01.20"},
        // EE1 holds row 0 for a second row's time: 65 rows' time, no row played twice.
        {"pattern delay", one_entry().set_cell(0, 0, 0, 0, 0, 0xE, 0xE1),
         "length    0:07.80 (390 ticks): the song comes back to order 0, row 0, at 0:07.80"},
        // The same pattern in two entries: both are played, 128 rows.
        {"one pattern, two entries", test::ModuleBuilder().set_orders({0, 0}),
         "length    0:15.36 (768 ticks): the song comes back to order 0, row 0, at 0:15.36"},
    };
    const fs::path dir = fresh_dir("info_rule");
    for (RuleCase& c : cases) {
        std::vector<std::uint8_t> image = c.module.build();
        image.pop_back();
        write_bytes(dir / "song.mod", image);
        const Outcome r = run(tool + " info song.mod", dir);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
        EXPECT_NE(r.out.find(std::string(c.length) + "\n"), std::string::npos) << c.name << ":\n" << r.out;
    }
    fs::remove_all(dir);
}

// What the player does otherwise, worked from a module built here: a tempo
// of 250 on row 2 halves the ticks from there (10 ms each), so 2 rows at
// 0.12 s and 72 rows' time at 0.06 s give 4.56 s; a volume above 64, a pattern
// delay on a row that breaks, and a sample whose loop reaches past its end.
TEST(Info, ListsWhatThePlayerDoesOtherwiseAndWhere) {
    const fs::path dir = fresh_dir("info_differs");
    test::ModuleBuilder builder;
    builder.set_orders({0, 1});
    builder.set_sample(2, {.length = 100, .loop_start = 60, .loop_length = 80});
    builder.set_cell(0, 2, 3, 0, 0, 0xF, 0xFA).set_cell(0, 5, 1, 0, 0, 0xC, 0x50);
    builder.set_cell(1, 7, 0, 0, 0, 0xE, 0xE2).set_cell(1, 7, 2, 0, 0, 0xD, 0x00);
    std::vector<std::uint8_t> image = builder.build();
    image.pop_back();
    write_bytes(dir / "song.mod", image);
    const Outcome r = run(tool + " info song.mod", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    // Order 1 breaks on row 7, held 3 rows' time: 64 + 10 rows.
    EXPECT_NE(r.out.find("length    0:08.88 (444 ticks): the song comes back to order 0, row 0, at 0:08.88\n"),
              std::string::npos)
        << r.out;
    const char* lines[] = {
        "differs   tempo: FFA first at order 0, row 2, channel 4, tempos 250: the player keeps its 20 ms tick (tempo "
        "125) whatever the tempo; at the tempos it sets the song would last 0:04.56\n",
        "          Cxx above C40 (volume 64): C50 first at order 0, row 5, channel 2: the player plays the volume as it "
        "is",
        "          EEx with Bxx or Dxx on one row: first at order 1, row 7: the player plays the row it goes to",
        "          sample 2: its loop 60-140 reaches past its end at byte 100: the player cuts the loop there\n",
    };
    for (const char* line : lines) {
        EXPECT_NE(r.out.find(line), std::string::npos) << "no \"" << line << "\" in\n" << r.out;
    }
    fs::remove_all(dir);
}

}  // namespace
