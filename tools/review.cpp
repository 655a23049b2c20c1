// molvaren-tool review: what the audience sees and hears, from a capture made
// with --frames. For every part of the timeline it writes a sheet of presented
// frames at full window size (pixels doubled, each second row at half the
// palette index, the ramp in force at that update) and prints the figures of
// the presented pictures; for every section of the song it prints the
// loudness, the peak and the balance of low, middle and high frequencies.
#include <ebur128.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "audio/output.hpp"
#include "cli.hpp"
#include "commands.hpp"
#include "gfx/screen_buffer.hpp"
#include "output_files.hpp"
#include "png_file.hpp"
#include "show/present.hpp"
#include "show/timeline.hpp"
#include "wav.hpp"

namespace tool {

namespace {

constexpr char command_name[] = "molvaren-tool review";
namespace fs = std::filesystem;

// The song's sections: two patterns each, the last cut at the show's end.
constexpr int section_positions = 200;

constexpr int sheet_columns = 2;
constexpr int sheet_rows = 3;
constexpr int sheet_gap = 8;
constexpr int picture_width = show::window_width;        // 640
constexpr int picture_height = 2 * gfx::visible_rows;    // 384, without the bars
constexpr double low_edge_hz = 250.0;
constexpr double high_edge_hz = 4000.0;

// The fields of an updates.tsv line that are used here. `index` names the picture file,
// `frame_time` counts ticks, and `gain` and `offset` set the grey ramp.
struct Update {
    long index;
    int position, frame_time, gain, offset;
};

bool read_updates(const fs::path& path, std::vector<Update>& updates) {
    std::ifstream in(path);
    std::string line;
    // The first line is taken as a heading and dropped, so a file without even that counts as
    // unreadable.
    if (!in || !std::getline(in, line)) {
        std::fprintf(stderr, "%s: cannot read %s\n", command_name, path.c_str());
        return false;
    }
    // Starts at 1 for the heading, so a message gives the line number an editor shows.
    int number = 1;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream fields(line);
        Update u{};
        int anim_advance = 0;
        std::string shown;
        // `anim_advance` and `shown` are read only to step over their columns. An empty line fails
        // here too, while further columns are ignored.
        fields >> u.index >> u.position >> u.frame_time >> anim_advance >> shown >> u.gain >> u.offset;
        if (fields.fail()) {
            std::fprintf(stderr, "%s: %s:%d: not an update line\n", command_name, path.c_str(), number);
            return false;
        }
        updates.push_back(u);
    }
    return true;
}

// The 320 × 192 palette indices of one update's picture, from its PGM file.
bool read_frame(const fs::path& dir, long index, gfx::ScreenBuffer& screen) {
    char name[32];
    // Padded to five digits: update 42 is 00042.pgm.
    std::snprintf(name, sizeof name, "%05ld.pgm", index);
    std::ifstream in(dir / name, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, depth = 0;
    in >> magic >> width >> height >> depth;
    // Takes the single whitespace byte that ends a PGM header; without it the pixels would be read
    // one byte too early.
    in.get();
    // The size is compared before the read, so the pixel bytes enter the buffer only when the
    // header fits it. After a failure the contents of `screen` must not be used.
    if (!in || magic != "P5" || width != gfx::screen_width || height != gfx::visible_rows || depth != 255 ||
        !in.read(reinterpret_cast<char*>(screen.data()), gfx::visible_bytes)) {
        std::fprintf(stderr, "%s: %s is not a 320 x 192 picture as capture --frames writes it\n", command_name,
                     (dir / name).c_str());
        return false;
    }
    return true;
}

// The picture the window shows, without its bars: 640 × 384 grey levels.
std::vector<std::uint8_t> presented(const gfx::ScreenBuffer& screen, int gain, int offset) {
    // Holds the whole window with its bars, as present_frame draws it; the picture is cut out
    // below.
    std::vector<std::uint8_t> surface(static_cast<std::size_t>(show::window_width * show::window_height));
    show::present_frame(screen, surface.data(), show::window_width);
    show::GreyPalette palette{};
    show::fill_grey_ramp(palette, gain, offset);
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(picture_width * picture_height));
    // The picture is as wide as the window, so its rows lie one after another and a single offset
    // is enough to skip the upper bar.
    const std::size_t top = static_cast<std::size_t>(show::picture_top) * show::window_width;
    // The ramp is grey, so the red component alone gives the level.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = palette[surface[top + i]].r;
    return picture;
}

// Each picture adds its own average or share, so a part's figures come from dividing by
// `pictures`, or by `pairs` for `changed`.
struct PictureFigures {
    double level = 0, black = 0, white = 0;  // sums over pictures
    double changed = 0;                      // sum over consecutive pairs
    int pictures = 0, pairs = 0;
};

// `before` is null for the first picture of a part; otherwise it must have the size of `now`.
void add_picture(PictureFigures& f, const std::vector<std::uint8_t>& now, const std::vector<std::uint8_t>* before) {
    double sum = 0;
    std::size_t black = 0, white = 0, changed = 0;
    for (std::size_t i = 0; i < now.size(); ++i) {
        sum += now[i];
        black += now[i] == 0;
        white += now[i] == 255;
        // Counts a pixel that differs at all, however small the step.
        if (before != nullptr) changed += now[i] != (*before)[i];
    }
    const double n = static_cast<double>(now.size());
    f.level += sum / n;
    f.black += black / n;
    f.white += white / n;
    ++f.pictures;
    if (before != nullptr) {
        f.changed += changed / n;
        ++f.pairs;
    }
}

// One part's sheet: up to six of its updates, evenly spread, at full size.
bool write_sheet(const fs::path& out, const fs::path& frames, const show::ChainPart& part, int to,
                 const std::vector<const Update*>& chosen) {
    // 8 + 2 × 648 = 1304 wide and 8 + 3 × 392 = 1184 high: a gap first, then one after each
    // picture.
    const int width = sheet_gap + sheet_columns * (picture_width + sheet_gap);
    const int height = sheet_gap + sheet_rows * (picture_height + sheet_gap);
    // This grey shows in the gaps and in cells left empty by a part with fewer than six updates.
    std::vector<std::uint8_t> sheet(static_cast<std::size_t>(width * height), 64);
    gfx::ScreenBuffer screen{};
    std::printf("  sheet:");
    // `chosen` may hold six entries at most, as review_pictures sees to, because the copy below
    // does not check the sheet's edge.
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        if (!read_frame(frames, chosen[k]->index, screen)) return false;
        const std::vector<std::uint8_t> picture = presented(screen, chosen[k]->gain, chosen[k]->offset);
        // Picture 3 goes to column 1 of row 1, at x = 656 and y = 400.
        const int ox = sheet_gap + static_cast<int>(k % sheet_columns) * (picture_width + sheet_gap);
        const int oy = sheet_gap + static_cast<int>(k / sheet_columns) * (picture_height + sheet_gap);
        for (int y = 0; y < picture_height; ++y) {
            std::copy_n(&picture[static_cast<std::size_t>(y * picture_width)], picture_width,
                        &sheet[static_cast<std::size_t>((oy + y) * width + ox)]);
        }
        std::printf(" %d", chosen[k]->position);
    }
    char name[48];
    std::snprintf(name, sizeof name, "scene-%04d-%04d.png", part.begin, to);
    std::printf(" -> %s\n", name);
    return write_grey_png(command_name, out / name, width, height, sheet);
}

// Goes through the updates part by part: it measures all pictures of a part, prints one line of
// figures, then reads a few of them again for the sheet. A picture that cannot be read ends the
// whole review.
bool review_pictures(const fs::path& capture, const fs::path& out, const std::vector<Update>& updates) {
    std::printf("scene        %-44s  mean  black  white  change  updates\n", "");
    const fs::path frames = capture / "frames";
    const auto parts = show::chain_parts();
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const int from = parts[p].begin;
        // Inclusive, one before the next part begins; the last part ends one before the show's
        // end.
        const int to = (p + 1 < parts.size() ? parts[p + 1].begin : show::end_position) - 1;
        std::vector<const Update*> in_part;
        for (const Update& u : updates) {
            // The pointers stay valid because `updates` does not change while they are in use.
            if (u.position >= from && u.position <= to) in_part.push_back(&u);
        }
        // Skipping a part without updates also avoids dividing by zero pictures below.
        if (in_part.empty()) continue;
        PictureFigures f;
        std::vector<std::uint8_t> before;
        gfx::ScreenBuffer screen{};
        for (const Update* u : in_part) {
            if (!read_frame(frames, u->index, screen)) return false;
            std::vector<std::uint8_t> now = presented(screen, u->gain, u->offset);
            // `before` starts empty for each part, so the cut from one part to the next is not
            // counted as change.
            add_picture(f, now, before.empty() ? nullptr : &before);
            before = std::move(now);
        }
        std::printf("%4d-%4d    %-44s  %5.1f  %4.1f%%  %4.1f%%  %5.1f%%  %5zu\n", from, to, parts[p].chain,
                    f.level / f.pictures, 100 * f.black / f.pictures, 100 * f.white / f.pictures,
                    f.pairs > 0 ? 100 * f.changed / f.pairs : 0.0, in_part.size());
        std::vector<const Update*> chosen;
        const std::size_t slots = std::min<std::size_t>(sheet_columns * sheet_rows, in_part.size());
        for (std::size_t k = 0; k < slots; ++k) {
            // Spreads the choice from the first update to the last: 11 updates give 0, 2, 4, 6, 8
            // and 10. A single slot needs its own case, because the divisor would be 0.
            chosen.push_back(in_part[slots == 1 ? 0 : k * (in_part.size() - 1) / (slots - 1)]);
        }
        if (!write_sheet(out, frames, parts[p], to, chosen)) return false;
    }
    return true;
}

// --- sound -----------------------------------------------------------------

bool read_sound(const fs::path& path, std::vector<std::int16_t>& sound) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The minimum keeps the unsigned subtraction from wrapping around when the file is shorter
    // than a header.
    const std::size_t data_bytes = bytes.size() - std::min(bytes.size(), wav_header_bytes);
    const auto expected = wav_header(static_cast<std::uint32_t>(data_bytes / 2));
    // Builds the header that this many samples would have and compares it byte for byte, so
    // another format is refused. The length test stands first because the comparison reads that
    // many bytes of the file.
    if (bytes.size() < wav_header_bytes || !std::equal(expected.begin(), expected.end(), bytes.begin())) {
        std::fprintf(stderr, "%s: %s is not a 44,100 Hz 16-bit mono WAV as capture writes it\n", command_name,
                     path.c_str());
        return false;
    }
    sound.resize((bytes.size() - wav_header_bytes) / 2);
    for (std::size_t k = 0; k < sound.size(); ++k) {
        const std::size_t at = wav_header_bytes + 2 * k;
        // The low byte comes first: 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives -1.
        sound[k] = static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8);
    }
    return true;
}

// A second-order Butterworth section (direct form I); two in a row make the
// fourth-order Linkwitz-Riley split whose low and high halves add up flat.
struct Biquad {
    // Already divided by a0, so `run` needs no division. The fields below hold the last two inputs
    // and outputs; each signal and each stage needs a Biquad of its own.
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double run(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older value moves first; in the other order both would hold the newest input.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Designs a low-pass, or with `high` a high-pass, at `hz`, which must lie below half the sample
// rate. The low-pass passes a constant level unchanged; the high-pass removes it.
Biquad butterworth(double hz, bool high) {
    const double w = 2 * std::numbers::pi * hz / audio::output_rate_default;
    // The division by the square root of 2 sets a Q of 0.707, which makes the section a
    // Butterworth one.
    const double alpha = std::sin(w) / std::sqrt(2.0), c = std::cos(w), a0 = 1 + alpha;
    const double b1 = high ? -(1 + c) : 1 - c;
    return {(high ? (1 + c) : (1 - c)) / 2 / a0, b1 / a0, (high ? (1 + c) : (1 - c)) / 2 / a0, -2 * c / a0,
            (1 - alpha) / a0};
}

// Sums of squared samples, not averages, so they make sense only as shares of `all`.
struct Bands {
    double low = 0, high = 0, all = 0;  // energies
};

// Measures the samples from `from` up to but not including `to`. The filters start at rest on each
// call, so a section does not hear the one before it. The middle band is not filtered; the caller
// takes it as what low and high leave over.
Bands band_energies(const std::vector<std::int16_t>& sound, std::size_t from, std::size_t to) {
    std::array<Biquad, 2> low = {butterworth(low_edge_hz, false), butterworth(low_edge_hz, false)};
    std::array<Biquad, 2> high = {butterworth(high_edge_hz, true), butterworth(high_edge_hz, true)};
    Bands b;
    for (std::size_t i = from; i < to; ++i) {
        const double x = sound[i] / 32768.0;
        const double l = low[1].run(low[0].run(x)), h = high[1].run(high[0].run(x));
        b.low += l * l;
        b.high += h * h;
        b.all += x * x;
    }
    return b;
}

using Meter = std::unique_ptr<ebur128_state, void (*)(ebur128_state*)>;

Meter make_meter() {
    return Meter(ebur128_init(1, audio::output_rate_default, EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_LRA |
                                                                    EBUR128_MODE_SAMPLE_PEAK),
                 [](ebur128_state* st) { ebur128_destroy(&st); });
}

// The floor of 1e-9 turns silence into -180 dB instead of minus infinity.
double db(double ratio) { return 20 * std::log10(std::max(ratio, 1e-9)); }

// The first sample of the update that first sees `position`: the show's clock
// starts at the song's first tick, and frame time t begins at sample t × 882.
std::size_t sample_at(const std::vector<Update>& updates, int position, std::size_t end) {
    for (const Update& u : updates) {
        // Tests for at least `position`, because an update may come after the song has moved past
        // it. A frame time of 100 gives sample 88,200, and a position that is not reached gives
        // `end`.
        if (u.position >= position) {
            return std::min(end, static_cast<std::size_t>(u.frame_time) * audio::tick_samples);
        }
    }
    return end;
}

// Measures the capture twice: section by section, each with a fresh meter, then as a whole with
// one meter that also finds the loudest moment. It prints its figures and writes no file.
bool review_sound(const fs::path& capture, const std::vector<Update>& updates) {
    std::vector<std::int16_t> sound;
    if (!read_sound(capture / "audio.wav", sound)) return false;
    // Sound after the show's end is left out of all figures below.
    const std::size_t end = sample_at(updates, show::end_position, sound.size());
    std::printf("\nsection      loudness  peak      at full scale  low <250 Hz  mid  high >4 kHz\n");
    for (int from = 0; from < show::end_position; from += section_positions) {
        const int to = std::min(from + section_positions, show::end_position);
        const std::size_t a = sample_at(updates, from, end), b = sample_at(updates, to, end);
        // A section that the capture does not reach has no samples and gets no line.
        if (b <= a) continue;
        Meter meter = make_meter();
        ebur128_add_frames_short(meter.get(), sound.data() + a, b - a);
        double loudness = 0, peak = 0;
        ebur128_loudness_global(meter.get(), &loudness);
        ebur128_sample_peak(meter.get(), 0, &peak);
        const long full =
            std::count_if(sound.data() + a, sound.data() + b, [](std::int16_t s) { return s == 32767 || s == -32768; });
        const Bands bands = band_energies(sound, a, b);
        // The middle is the remainder, held at 0 or above: with 40 low and 10 high out of 100 it
        // is 50 %.
        std::printf("%4d-%4d    %5.1f LUFS  %5.1f dBFS  %6ld       %5.1f %%   %5.1f %%  %5.2f %%\n", from, to - 1,
                    loudness, db(peak), full, 100 * bands.low / bands.all,
                    100 * std::max(0.0, bands.all - bands.low - bands.high) / bands.all, 100 * bands.high / bands.all);
    }
    // The whole song, and its loudest three seconds.
    Meter meter = make_meter();
    constexpr std::size_t step = audio::output_rate_default / 10;  // 100 ms
    double loudest = -1e9;
    std::size_t loudest_at = 0;
    // Fed in steps of 4,410 samples so that the short-term loudness can be read after each; the
    // same meter gives the figures for the whole song afterwards.
    for (std::size_t at = 0; at < end; at += step) {
        ebur128_add_frames_short(meter.get(), sound.data() + at, std::min(step, end - at));
        double shortterm = 0;
        // Waits until three seconds were added before this step, so that each value compared
        // covers a full window.
        if (at >= 3 * audio::output_rate_default &&
            ebur128_loudness_shortterm(meter.get(), &shortterm) == EBUR128_SUCCESS && shortterm > loudest) {
            loudest = shortterm;
            // The end of the window, not its start, which is why the printed line says "ending
            // at".
            loudest_at = at + std::min(step, end - at);
        }
    }
    double loudness = 0, range = 0, peak = 0;
    ebur128_loudness_global(meter.get(), &loudness);
    ebur128_loudness_range(meter.get(), &range);
    ebur128_sample_peak(meter.get(), 0, &peak);
    int loudest_position = 0;
    // Keeps the last update that begins at or before that sample; its position is the one heard
    // there.
    for (const Update& u : updates) {
        if (static_cast<std::size_t>(u.frame_time) * audio::tick_samples <= loudest_at) {
            loudest_position = u.position;
        }
    }
    std::printf("whole song   %5.1f LUFS, loudness range %.1f LU, peak %.1f dBFS; loudest 3 s %.1f LUFS, ending at "
                "position %d\n",
                loudness, range, db(peak), loudest, loudest_position);
    return true;
}

}  // namespace

// Checks the update list and the folder of pictures first, then makes the sheets and prints the
// figures for the sound.
int run_review(const ReviewOptions& options) {
    const std::string& capture_dir = options.capture_dir;
    const std::string& out_dir = options.out_dir;
    const fs::path capture(capture_dir), out(out_dir);
    std::vector<Update> updates;
    if (!read_updates(capture / "updates.tsv", updates)) return 1;
    if (updates.empty()) {
        std::fprintf(stderr, "%s: %s has no updates\n", command_name, (capture / "updates.tsv").c_str());
        return 1;
    }
    if (!fs::is_directory(capture / "frames")) {
        std::fprintf(stderr, "%s: %s has no frames/ (capture with --frames)\n", command_name, capture_dir.c_str());
        return 1;
    }
    // The capture is checked before anything is written.
    begin_outputs(command_name);
    // The chain stops at the first failure. The sound is read after the sheets are made, so an
    // unreadable WAV abandons them as well, and keep_outputs is reached only when all else has
    // succeeded.
    if (!make_output_folder(out_dir) || !review_pictures(capture, out, updates) || !review_sound(capture, updates) ||
        !keep_outputs()) {
        return abandon_outputs();
    }
    return 0;
}

}  // namespace tool
