// molvaren-tool preview: PNG sheets of a data directory for a person to
// review: every frame of each animation on a contact sheet, the disc texture,
// the strip picture, the title picture, and the module as the show's own
// player renders it, drawn as a spectrogram over a waveform.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "assets/blocks.hpp"
#include "audio/mixer.hpp"
#include "audio/output.hpp"
#include "audio/voices.hpp"
#include "cli.hpp"
#include "commands.hpp"
#include "content/content.hpp"
#include "player/player.hpp"
#include "scenes/animation.hpp"
#include "png_file.hpp"
#include "progress.hpp"
#include "show/timeline.hpp"
#include "song.hpp"

namespace tool {

namespace {

constexpr int sheet_columns = 10;
// contact_sheet reads two pixels each way for one here, so a frame is 320 × 192 pixels.
constexpr int thumb_width = 160;  // half size: each 2 × 2 block of the one-bit frame averaged
constexpr int thumb_height = 96;
constexpr int gap = 4;
// Must be a power of two, because fft halves its way through the array. At 44,100 Hz one bin is
// about 43 Hz wide and one window lasts about 23 ms.
constexpr int fft_size = 1024;
constexpr int plot_width = 1600;
constexpr int spectrum_rows = 256;
constexpr int wave_rows = 160;

// A grey picture stored row by row, the layout write_grey_png expects. `at` does no bounds check,
// so the drawing code has to keep x and y inside.
struct Picture {
    int width, height;
    std::vector<std::uint8_t> grey;
    Picture(int w, int h, std::uint8_t fill = 0) : width(w), height(h), grey(static_cast<std::size_t>(w * h), fill) {}
    std::uint8_t& at(int x, int y) { return grey[static_cast<std::size_t>(y * width + x)]; }
};

// write_grey_png prints the reason for a failure itself, so a caller only has to abandon the
// outputs.
bool write_png(const std::filesystem::path& path, const Picture& picture) {
    if (!write_grey_png("molvaren-tool preview", path, picture.width, picture.height, picture.grey)) {
        return false;
    }
    std::printf("wrote %s\n", path.c_str());  // in place once the whole preview is written
    return true;
}

// An `expected` of 0 accepts a file of whatever length, as the module needs. For the pictures the
// exact size matters, because contact_sheet and scaled index the bytes without checking.
bool read_file(const std::filesystem::path& path, std::size_t expected, content::Bytes& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "molvaren-tool preview: cannot read %s\n", path.c_str());
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (expected != 0 && bytes.size() != expected) {
        std::fprintf(stderr, "molvaren-tool preview: %s has %zu bytes where %zu are expected\n", path.c_str(),
                     bytes.size(), expected);
        return false;
    }
    return true;
}

// `frames` must hold `count` whole frames one after another, which run_preview ensures through the
// size it gives read_file.
Picture contact_sheet(const content::Bytes& frames, int count) {
    // Rounds up, so that 23 frames get 3 rows.
    const int rows = (count + sheet_columns - 1) / sheet_columns;
    // One gap comes first and one follows each thumbnail, so the width is 4 + 10 × 164 = 1644. The
    // fill of 96 stays visible in the gaps and in unused cells of the last row.
    Picture sheet(gap + sheet_columns * (thumb_width + gap), gap + rows * (thumb_height + gap), 96);
    for (int f = 0; f < count; ++f) {
        const std::uint8_t* frame = &frames[static_cast<std::size_t>(f) * assets::animation_frame_bytes];
        // Frame 12 lands in column 2 of row 1: x is 4 + 2 × 164 = 332, and y is 4 + 100 = 104.
        const int ox = gap + (f % sheet_columns) * (thumb_width + gap);
        const int oy = gap + (f / sheet_columns) * (thumb_height + gap);
        for (int y = 0; y < thumb_height; ++y) {
            for (int x = 0; x < thumb_width; ++x) {
                int lit = 0;
                // The low bit of k picks the column and the high bit the row, which visits the
                // four pixels of one 2 × 2 block.
                for (int k = 0; k < 4; ++k) {
                    const int px = 2 * x + k % 2, py = 2 * y + k / 2;
                    // A row takes 40 bytes, with the leftmost pixel in the lowest bit: pixel 13 is
                    // bit 5 of byte 1.
                    lit += (frame[py * 40 + px / 8] >> (px % 8)) & 1;
                }
                // Zero to four lit pixels give the levels 0, 63, 127, 191 and 255.
                sheet.at(ox + x, oy + y) = static_cast<std::uint8_t>(lit * 255 / 4);
            }
        }
    }
    return sheet;
}

// Repeats each source pixel as a square of `factor` by `factor`: with 2, columns 6 and 7 both show
// source column 3. `grey` must hold at least width × height bytes.
Picture scaled(const content::Bytes& grey, int width, int height, int factor) {
    Picture p(width * factor, height * factor);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            p.at(x, y) = grey[static_cast<std::size_t>((y / factor) * width + x / factor)];
        }
    }
    return p;
}

// Plays the module through the show's loader, player, mixer and fill routine
// for `ticks` ticks.
std::vector<std::int16_t> render_song(content::Bytes image, std::int64_t ticks) {
    image.push_back(0);  // the player may read one byte past a sample that loops to its end
    load_song(image.data(), 0);
    std::vector<std::int16_t> sound(static_cast<std::size_t>(ticks * audio::tick_samples));
    std::array<std::int16_t, audio::buffer_samples> buffer{};
    // fill_buffer makes whole buffers only, so the last one is cut to fit. For a single tick of
    // 882 samples, one buffer of 2,048 is made and its first 882 are kept.
    for (std::size_t done = 0; done < sound.size(); done += buffer.size()) {
        audio::fill_buffer(buffer);
        std::copy_n(buffer.begin(), std::min(buffer.size(), sound.size() - done), sound.begin() + static_cast<std::ptrdiff_t>(done));
    }
    return sound;
}

// An in-place forward transform without scaling. The size must be a power of two. It first
// reorders the input, then merges blocks of 2, 4, 8 and so on.
void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    // j follows i with its bits reversed, by adding one at the top bit and carrying downwards: for
    // 8 values, i = 1 gives j = 4 and i = 3 gives j = 6.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        // The test lets each pair swap once; a second swap would put it back.
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> w(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            // The rotation starts at 1 again in each block and is advanced by multiplying, which
            // spares a sine and cosine per step.
            std::complex<double> wk(1);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}

// A spectrogram (0..11 kHz, log magnitude, on a log frequency scale) above a
// waveform (min..max per column), with a tick at the start of every pattern.
Picture sound_picture(const std::vector<std::int16_t>& sound) {
    // The height is 256 + 160 + 3 × 4 = 428: a gap above the spectrum, one between the two plots
    // and one below the waveform.
    Picture p(plot_width, spectrum_rows + wave_rows + 3 * gap, 0);
    // May be below 1 for a short sound, when some columns cover no sample, and is 0 for an empty
    // one, which gives a black spectrum and a flat line.
    const double per_column = static_cast<double>(sound.size()) / plot_width;
    std::vector<std::complex<double>> bins(fft_size);
    for (int x = 0; x < plot_width; ++x) {
        const auto start = static_cast<std::size_t>(x * per_column);
        for (int k = 0; k < fft_size; ++k) {
            const std::size_t at = start + static_cast<std::size_t>(k);
            const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * k / fft_size);
            // Positions past the end count as silence, so the last columns still fill a whole
            // window. Each bin is written anew, because fft left the previous column's result
            // here.
            bins[static_cast<std::size_t>(k)] = at < sound.size() ? sound[at] / 32768.0 * window : 0.0;
        }
        fft(bins);
        for (int row = 0; row < spectrum_rows; ++row) {
            // Row 0 at the top is the highest frequency; 40 Hz .. 11 kHz.
            const double f = 40.0 * std::pow(11025.0 / 40.0, static_cast<double>(spectrum_rows - 1 - row) / (spectrum_rows - 1));
            // Truncated to a bin: 40 Hz falls in bin 0 and 11,025 Hz at about bin 256. Near the
            // bottom several rows share one bin.
            const auto bin = static_cast<std::size_t>(f * fft_size / audio::output_rate_default);
            // 0 dB is a full-scale sine (the Hann window halves its peak bin).
            const double db = 20 * std::log10(std::abs(bins[bin]) / (fft_size / 4.0) + 1e-9);
            // Maps -90 dB to black and 0 dB to white, so -45 dB gives 127. The 1e-9 above keeps
            // the logarithm finite for an empty bin.
            p.at(x, gap + row) = static_cast<std::uint8_t>(std::clamp((db + 90) * 255.0 / 90.0, 0.0, 255.0));
        }
        // Both start at 0, so the bar reaches the middle line even where all samples of a column
        // have the same sign.
        int lo = 0, hi = 0;
        double sum = 0;
        const auto end = std::min(sound.size(), static_cast<std::size_t>((x + 1) * per_column));
        for (std::size_t i = start; i < end; ++i) {
            lo = std::min<int>(lo, sound[i]);
            hi = std::max<int>(hi, sound[i]);
            sum += static_cast<double>(sound[i]) * sound[i];
        }
        // The 1.0 prevents a division by zero in a column without samples.
        const double rms = std::sqrt(sum / std::max<double>(1.0, static_cast<double>(end - start)));
        const int mid = 2 * gap + spectrum_rows + wave_rows / 2;
        // y grows downwards, so the highest sample gives the top of the bar. With the middle at
        // 344, the extremes reach rows 265 and 424, inside the picture.
        for (int y = mid - hi * (wave_rows / 2) / 32768; y <= mid - lo * (wave_rows / 2) / 32768; ++y) p.at(x, y) = 140;
        // Drawn after the grey bar, so the bright RMS core lies on top of it.
        for (int y = mid - static_cast<int>(rms * (wave_rows / 2) / 32768); y <= mid + static_cast<int>(rms * (wave_rows / 2) / 32768); ++y) {
            p.at(x, y) = 255;
        }
    }
    // 64 × 6 = 384 ticks, or 338,688 samples and 7.68 s. The spacing comes from constants and is
    // not read from the module.
    const double samples_per_pattern = 64.0 * 6 * audio::tick_samples;
    for (int pattern = 0; pattern * samples_per_pattern < static_cast<double>(sound.size()); ++pattern) {
        const int x = static_cast<int>(pattern * samples_per_pattern / per_column);
        // Marks go above the spectrum and into the gap below it, so they cover no data.
        for (int y = 0; y < gap; ++y) p.at(x, y) = 255;
        for (int y = spectrum_rows + gap; y < spectrum_rows + 2 * gap; ++y) p.at(x, y) = 255;
    }
    return p;
}

}  // namespace

// Runs in two phases. Until begin_outputs a failure just returns 1; after it, each failure goes
// through abandon_outputs, and only keep_outputs at the very end completes the set.
int run_preview(const PreviewOptions& options) {
    const std::filesystem::path dir(options.data_dir), out(options.out_dir);

    // Everything is read and checked before anything is written.
    std::array<content::Bytes, assets::animation_count> animations;
    for (std::size_t number = 0; number < animations.size(); ++number) {
        if (!read_file(dir / assets::animation_files[number],
                       static_cast<std::size_t>(scenes::frame_count[number]) * assets::animation_frame_bytes,
                       animations[number])) {
            return 1;
        }
    }
    content::Bytes disc, strip, title, module;
    if (!read_file(dir / assets::disc_texture_file, assets::disc_texture_bytes, disc) ||
        !read_file(dir / assets::strip_picture_file, assets::strip_picture_bytes, strip) ||
        !read_file(dir / assets::final_picture_file, assets::final_picture_bytes, title) ||
        !read_file(dir / assets::module_file, 0, module)) {
        return 1;
    }
    std::string reason;
    // The module has no fixed size to compare with, so this check stands in for one before the
    // player gets the data.
    if (!player::check_module(module, reason)) {
        std::fprintf(stderr, "molvaren-tool preview: %s: %s\n", (dir / assets::module_file).c_str(), reason.c_str());
        return 1;
    }

    begin_outputs("molvaren-tool preview");
    if (!make_output_folder(options.out_dir)) {
        return abandon_outputs();
    }
    for (std::size_t number = 0; number < animations.size(); ++number) {
        const std::string stem = std::filesystem::path(assets::animation_files[number]).stem().string();
        if (!write_png(out / ("animation" + std::to_string(number) + "_" + stem + ".png"),
                       contact_sheet(animations[number], scenes::frame_count[number]))) {
            return abandon_outputs();
        }
    }
    if (!write_png(out / "ratas.png", scaled(disc, 256, 256, 1)) ||
        !write_png(out / "kooste.png", scaled(strip, 448, 47, 2)) ||
        !write_png(out / "molvaren.png", scaled(title, 320, 192, 2))) {
        return abandon_outputs();
    }

    // The music up to the show's end, or, when the song never gets there, up
    // to the song's own end.
    content::Bytes checked = module;
    // walk_song gets the same extra byte that render_song adds to its own copy; `module` stays as
    // read.
    checked.push_back(0);
    const SongWatch song = walk_song(checked, 0, 0, true);
    // A negative tick means that the walk did not meet the show's end.
    const bool reaches_end = song.show_end_tick >= 0;
    const std::vector<std::int16_t> sound = render_song(module, reaches_end ? song.show_end_tick : song.end_tick);
    double sum = 0;
    std::size_t full = 0;
    for (std::int16_t s : sound) {
        sum += static_cast<double>(s) * s;
        full += (s == 32767 || s == -32768) ? 1 : 0;
    }
    const double rms = std::sqrt(sum / static_cast<double>(std::max<std::size_t>(1, sound.size())));
    const std::string length = clock_text(static_cast<double>(sound.size()) / audio::output_rate_default, 2);
    if (reaches_end) {
        std::printf("music: %s to position %d,", length.c_str(), show::end_position);
    } else {
        std::printf("music: %s, the whole song: it %s and never reaches position %d (it gets as far as %d),",
                    length.c_str(), ending_text(song).c_str(), show::end_position, song.furthest_position);
        // Only a warning: the picture of the music is still made and the command can still
        // succeed.
        std::fprintf(stderr, "molvaren-tool preview: warning: the song never reaches position %d, where the show ends "
                             "(molvaren-tool info tells more)\n",
                     show::end_position);
    }
    // An empty sound also has an RMS of 0 and ends here, so the branch below takes no logarithm of
    // zero and divides by no zero length.
    if (rms == 0) {
        std::printf(" silent\n");
    } else {
        std::printf(" loudness %.1f dBFS (RMS), %.3f %% of samples at full scale\n", 20 * std::log10(rms / 32768.0),
                    100.0 * static_cast<double>(full) / static_cast<double>(sound.size()));
    }
    // keep_outputs runs only if the last picture was written.
    if (!write_png(out / "music.png", sound_picture(sound)) || !keep_outputs()) {
        return abandon_outputs();
    }
    return 0;
}

}  // namespace tool
