// molvaren-tool scenes: the table of where the scenes fall, made from the
// show's score, and the copy of it in the README, which must be the same.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/run_tool.hpp"

namespace {

using namespace tool_test;

TEST(Scenes, TableFollowsTheScoreAndTheReadmeHoldsIt) {
    const fs::path dir = fresh_dir("scenes");
    const Outcome r = run(tool + " scenes", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // The scenes begin at these positions (the score's table: below 348,
    // 348-399, 400-599, ... 2400-2547) and the show ends at 2548.
    const std::vector<std::string> rows_begin = {"| 0:00 to 3:47 | 0 to 347 |",     "| 3:48 to 3:63 | 348 to 363 |",
                                                 "| 4:00 to 5:63 | 400 to 563 |",   "| 6:00 to 7:63 | 600 to 763 |",
                                                 "| 8:00 to 11:63 | 800 to 1163 |", "| 12:00 to 13:63 | 1200 to 1363 |",
                                                 "| 14:00 to 15:63 | 1400 to 1563 |", "| 16:00 to 19:63 | 1600 to 1963 |",
                                                 "| 20:00 to 23:63 | 2000 to 2363 |", "| 24:00 to 25:47 | 2400 to 2547 |",
                                                 "| 25:48 on | 2548 on | the show ends |"};
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "| Orders and rows | Positions | Scene |");
    std::getline(lines, line);
    for (const std::string& begin : rows_begin) {
        ASSERT_TRUE(std::getline(lines, line)) << "no line for " << begin;
        EXPECT_EQ(line.rfind(begin, 0), 0u) << line;
    }
    EXPECT_FALSE(std::getline(lines, line)) << line;

    const std::string readme = read_text(fs::path(MOLVAREN_SOURCE_DIR) / "README.md");
    const std::string start = "<!-- molvaren-tool scenes -->\n";
    const std::string end = "<!-- end of molvaren-tool scenes -->";
    const std::size_t from = readme.find(start);
    const std::size_t to = readme.find(end);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(readme.substr(from + start.size(), to - from - start.size()), r.out)
        << "README.md's table is not what molvaren-tool scenes prints: paste its output between the markers";
    fs::remove_all(dir);
}

}  // namespace
