// molvaren-tool scenes: where the show's scenes fall in a song, from the
// show's own score, as a Markdown table: which order entries and rows of the
// song each scene plays over.
#include <cstdio>
#include <string>

#include "commands.hpp"
#include "show/timeline.hpp"

namespace tool {

namespace {

// "3:47": order 3, row 47.
std::string order_row(std::int32_t position) {
    return std::to_string(position / 100) + ":" + (position % 100 < 10 ? "0" : "") + std::to_string(position % 100);
}

}  // namespace

int run_scenes(const ScenesOptions&) {
    std::printf("| Orders and rows | Positions | Scene |\n|---|---|---|\n");
    for (const show::ScenePart& part : show::score_parts()) {
        // A pattern has rows 0 to 63: the last row of a part that ends on an
        // order entry's first row is row 63 of the entry before.
        const std::int32_t last = part.end % 100 == 0 ? part.end - 100 + 63 : part.end - 1;
        std::printf("| %s to %s | %d to %d | %s |\n", order_row(part.begin).c_str(), order_row(last).c_str(),
                    part.begin, last, part.scene);
    }
    std::printf("| %s on | %d on | the show ends |\n", order_row(show::end_position).c_str(), show::end_position);
    return 0;
}

}  // namespace tool
