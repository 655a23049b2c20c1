/*
 * Draws a progress line on standard error that overwrites itself, and words lengths of time. The
 * Progress made by start_progress holds the terminal test and the starting time; the caller passes
 * it to each redraw and to the end, which do nothing without a terminal. clock_text depends on
 * none of this.
 */
#include "progress.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tool {

namespace {

constexpr int bar_width = 30;  // characters
constexpr char full_bar[] = "##############################";
// One more for the terminating zero. The bar is printed as a prefix of this string, so the two
// lengths must agree.
static_assert(sizeof full_bar == bar_width + 1);
constexpr double least_fraction_for_estimate = 0.01;  // below this the rate is too uncertain

}  // namespace

Progress start_progress() { return {isatty(STDERR_FILENO) != 0, std::chrono::steady_clock::now()}; }

void show_progress(const Progress& progress, double fraction, const char* text) {
    if (!progress.shown) {
        return;
    }
    // Keeps the filled part within 0..30, so the padding width below cannot turn negative.
    fraction = std::clamp(fraction, 0.0, 1.0);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.start).count();
    std::string times = clock_text(elapsed, 0) + " elapsed";
    if (fraction >= least_fraction_for_estimate && fraction < 1.0) {
        // Assumes a steady rate: 30 s for a quarter of the work leaves 90 s.
        times += ", about " + clock_text(elapsed * (1.0 - fraction) / fraction, 0) + " left";
    }
    // Truncated, so 0.99 fills 29 places and only 1.0 fills all 30.
    const int filled = static_cast<int>(bar_width * fraction);
    // Cleared to the end of the line: the estimate can get shorter.
    std::fprintf(stderr, "\r[%.*s%*s] %s  %s\033[K", filled, full_bar, bar_width - filled, "", text, times.c_str());
}

void end_progress(const Progress& progress) {
    if (progress.shown) {
        std::fputc('\n', stderr);
    }
}

std::string clock_text(double seconds, int decimals) {
    decimals = std::clamp(decimals, 0, 2);
    const double scale = decimals == 0 ? 1.0 : decimals == 1 ? 10.0 : 100.0;
    // Rounded once, to the places shown, so that 59.996 s reads 1:00.00.
    const auto units = static_cast<long long>(std::llround(std::max(0.0, seconds) * scale));
    const auto unit = static_cast<long long>(scale);
    // 172.48 s with two places is 17,248 units: 172 whole seconds and 48 hundredths.
    const long long whole = units / unit;
    const long long part = units % unit;
    char text[48];
    int at = 0;
    if (whole >= 3600) {
        at = std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    } else {
        at = std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    if (decimals == 1) {
        std::snprintf(text + at, sizeof text - static_cast<std::size_t>(at), ".%01lld", part);
    } else if (decimals == 2) {
        std::snprintf(text + at, sizeof text - static_cast<std::size_t>(at), ".%02lld", part);
    }
    return text;
}

}  // namespace tool
