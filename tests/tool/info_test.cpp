// molvaren-tool info on real modules from public test suites: a song that
// reaches the show's end, one that comes back before it, one that stalls,
// and a refused file.
#include <gtest/gtest.h>

#include <string>

#include "run_tool.hpp"
#include "support/module_builder.hpp"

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
          "show      reaches the show's end, position 2548 (order 25, row 48), at "},
         ""},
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
          "the song stalls at position 2004 (order 20, row 4: F00 sets the speed to 0) at "},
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

}  // namespace
