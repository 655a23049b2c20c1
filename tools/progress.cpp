#include "progress.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace tool {

namespace {

constexpr int bar_width = 40;  // characters
constexpr char full_bar[] = "########################################";
static_assert(sizeof full_bar == bar_width + 1);

}  // namespace

bool progress_wanted() { return isatty(STDERR_FILENO) != 0; }

void show_progress(double fraction, const char* text) {
    const int filled = static_cast<int>(bar_width * std::clamp(fraction, 0.0, 1.0));
    std::fprintf(stderr, "\r[%.*s%*s] %s", filled, full_bar, bar_width - filled, "", text);
}

void end_progress() { std::fputc('\n', stderr); }

}  // namespace tool
