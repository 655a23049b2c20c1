// make-glyphs: renders the letters M O L V A R E N with FreeType into the
// glyph strip's 32 x 24 cells and writes the C++ source that holds the strip.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "commands.hpp"
#include "output_files.hpp"
#include "scenes/glyph_strip.hpp"

namespace tool {

namespace {

constexpr char command_name[] = "molvaren-tool make-glyphs";
constexpr std::string_view letters = "MOLVAREN";
static_assert(letters.size() == scenes::glyph_count);
constexpr int cap_rows = 22;    // the tallest letter, leaving a row free above and below
constexpr int max_columns = 30; // the widest letter, leaving a column free on each side

using Cell = std::array<std::uint8_t, scenes::glyph_width * scenes::glyph_height>;

struct Rendered {
    int width = 0, rows = 0, left = 0, top = 0;
    std::vector<std::uint8_t> pixels;  // width x rows coverage, 0-255
};

struct Font {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Font() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

bool render(const Font& font, char letter, Rendered& out) {
    if (FT_Load_Char(font.face, static_cast<FT_ULong>(letter), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
        return false;
    }
    const FT_Bitmap& bitmap = font.face->glyph->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        return false;
    }
    out.width = static_cast<int>(bitmap.width);
    out.rows = static_cast<int>(bitmap.rows);
    out.left = font.face->glyph->bitmap_left;
    out.top = font.face->glyph->bitmap_top;
    out.pixels.assign(static_cast<std::size_t>(out.width * out.rows), 0);
    for (int y = 0; y < out.rows; ++y) {
        for (int x = 0; x < out.width; ++x) {
            out.pixels[static_cast<std::size_t>(y * out.width + x)] = bitmap.buffer[y * bitmap.pitch + x];
        }
    }
    return true;
}

// Centres each letter in its cell; all letters share one baseline, chosen so
// that the capital height sits in the middle of the 24 rows.
bool render_cells(const Font& font, int pixel_size, std::array<Cell, scenes::glyph_count>& cells, bool& fits) {
    if (FT_Set_Pixel_Sizes(font.face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
        return false;
    }
    std::array<Rendered, scenes::glyph_count> rendered;
    int cap = 0;
    int widest = 0;
    for (std::size_t g = 0; g < letters.size(); ++g) {
        if (!render(font, letters[g], rendered[g])) {
            return false;
        }
        cap = std::max({cap, rendered[g].top, rendered[g].rows});
        widest = std::max(widest, rendered[g].width);
    }
    fits = cap <= cap_rows && widest <= max_columns;
    const int baseline = (scenes::glyph_height + cap) / 2;
    for (std::size_t g = 0; g < letters.size(); ++g) {
        const Rendered& r = rendered[g];
        Cell& cell = cells[g];
        cell.fill(0);
        const int x0 = (scenes::glyph_width - r.width) / 2;
        const int y0 = baseline - r.top;
        for (int y = 0; y < r.rows; ++y) {
            for (int x = 0; x < r.width; ++x) {
                const int cx = x0 + x;
                const int cy = y0 + y;
                if (cx >= 0 && cx < scenes::glyph_width && cy >= 0 && cy < scenes::glyph_height) {
                    cell[static_cast<std::size_t>(cy * scenes::glyph_width + cx)] =
                        r.pixels[static_cast<std::size_t>(y * r.width + x)];
                }
            }
        }
    }
    return true;
}

std::string source_text(const std::array<Cell, scenes::glyph_count>& cells, const std::string& font_name,
                        int pixel_size) {
    std::string text;
    char line[32];
    text += "// Written by `molvaren-tool make-glyphs` from " + font_name + " at " + std::to_string(pixel_size) +
            " pixels; do not edit,\n// run the tool again. The letters M O L V A R E N, one grey value per pixel,"
            " each\n// glyph's 24 rows of 32 values in turn, widened to the strip's layout.\n";
    text += "#include \"scenes/glyph_strip.hpp\"\n\nnamespace scenes {\n\nnamespace {\n\n";
    text += "constexpr GlyphGrey glyph_grey = {\n";
    for (std::size_t g = 0; g < cells.size(); ++g) {
        text += "    // ";
        text += letters[g];
        text += "\n";
        for (int y = 0; y < scenes::glyph_height; ++y) {
            text += "   ";
            for (int x = 0; x < scenes::glyph_width; ++x) {
                std::snprintf(line, sizeof line, " %3d,", cells[g][static_cast<std::size_t>(y * scenes::glyph_width + x)]);
                text += line;
            }
            text += "\n";
        }
    }
    text += "};\n\n}  // namespace\n\nconstinit const GlyphStrip glyph_strip = widen_glyphs(glyph_grey);\n\n}  // namespace scenes\n";
    return text;
}

}  // namespace

int run_make_glyphs(const MakeGlyphsOptions& options) {
    const std::string& font_path = options.font;
    const std::string& out_path = options.out;
    Font font;
    if (FT_Init_FreeType(&font.library) != 0) {
        std::fprintf(stderr, "%s: FreeType cannot start\n", command_name);
        return 1;
    }
    if (FT_New_Face(font.library, font_path.c_str(), 0, &font.face) != 0) {
        std::fprintf(stderr, "%s: %s: cannot be read as a font (install fonts-dejavu-core or pass --font)\n",
                     command_name, font_path.c_str());
        return 1;
    }

    // The largest size at which every letter fits its cell.
    std::array<Cell, scenes::glyph_count> cells{};
    int chosen = 0;
    for (int size = 40; size >= 8 && chosen == 0; --size) {
        bool fits = false;
        if (!render_cells(font, size, cells, fits)) {
            std::fprintf(stderr, "%s: %s: cannot render the letters %s at %d pixels\n", command_name,
                         font_path.c_str(), std::string(letters).c_str(), size);
            return 1;
        }
        if (fits) {
            chosen = size;
        }
    }
    if (chosen == 0) {
        std::fprintf(stderr, "%s: %s: the letters do not fit 32 x 24 pixels at any size\n", command_name,
                     font_path.c_str());
        return 1;
    }

    const std::string font_name = font_path.substr(font_path.find_last_of('/') + 1);
    const std::string text = source_text(cells, font_name, chosen);
    begin_outputs(command_name);
    if (!write_whole_output(out_path, text.data(), text.size()) || !keep_outputs()) {
        return abandon_outputs();
    }
    std::printf("%s: glyph strip from %s at %d pixels\n", out_path.c_str(), font_name.c_str(), chosen);
    return 0;
}

}  // namespace tool
