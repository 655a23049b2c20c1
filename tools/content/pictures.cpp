// The still pictures: the gear-wheel disc texture, the strip of seven tiles
// and the title picture with its text set by FreeType.
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "assets/blocks.hpp"
#include "content.hpp"
#include "gfx/screen_buffer.hpp"

namespace content {

namespace {

constexpr double pi = std::numbers::pi;

double smooth(double lo, double hi, double x) {
    const double t = std::clamp((x - lo) / (hi - lo), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

std::uint8_t grey(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// A grey layer of doubles with box blurring, used for bevel shading.
struct Layer {
    int width, height;
    std::vector<double> v;
    Layer(int w, int h) : width(w), height(h), v(static_cast<std::size_t>(w * h), 0.0) {}
    double& at(int x, int y) { return v[static_cast<std::size_t>(y * width + x)]; }
    double get(int x, int y) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return v[static_cast<std::size_t>(y * width + x)];
    }
    void blur(int radius) {
        std::vector<double> out(v.size());
        for (int pass = 0; pass < 2; ++pass) {
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    double sum = 0;
                    for (int k = -radius; k <= radius; ++k) {
                        sum += pass == 0 ? get(x + k, y) : get(x, y + k);
                    }
                    out[static_cast<std::size_t>(y * width + x)] = sum / (2 * radius + 1);
                }
            }
            v = out;
        }
    }
};

// ---- The gear wheel -----------------------------------------------------

struct GearShape {
    int teeth = 18;
    double outer = 127.0;      // tooth tips
    double root = 110.0;       // foot of the teeth
    double rim_inner = 74.0;
    double hub_outer = 38.0;
    double hole = 13.0;
    int spokes = 6;
    double spoke_half_width = 12.0;
    double bolt_radius = 92.0;
    double bolt_hole = 5.5;
};

// 0 where there is no metal, otherwise a region number: 1 teeth, 2 rim,
// 3 spokes, 4 hub. (x, y) relative to the centre, in texels of a wheel of
// the shape's size.
int gear_region(const GearShape& g, double x, double y) {
    const double r = std::hypot(x, y);
    const double theta = std::atan2(y, x);
    if (r >= g.outer || r < g.hole) return 0;
    if (r >= g.root) {
        double phase = theta / (2 * pi) * g.teeth;
        phase -= std::floor(phase);
        const double half = 0.30 - 0.13 * (r - g.root) / (g.outer - g.root);  // tapering flanks
        return std::abs(phase - 0.5) < half ? 1 : 0;
    }
    if (r >= g.rim_inner) {
        for (int k = 0; k < g.spokes; ++k) {
            const double a = 2 * pi * (k + 0.5) / g.spokes;
            if (std::hypot(x - g.bolt_radius * std::cos(a), y - g.bolt_radius * std::sin(a)) < g.bolt_hole) return 0;
        }
        return 2;
    }
    if (r < g.hub_outer) return 4;
    for (int k = 0; k < g.spokes; ++k) {
        const double a = 2 * pi * k / g.spokes;
        const double along = x * std::cos(a) + y * std::sin(a);
        const double across = -x * std::sin(a) + y * std::cos(a);
        const double widen = 4.0 * smooth(g.rim_inner - 14, g.rim_inner, r) + 4.0 * smooth(g.hub_outer + 12, g.hub_outer, r);
        if (along > 0 && std::abs(across) < g.spoke_half_width + widen) return 3;
    }
    return 0;
}

// Renders a shaded gear of the given shape into `size` × `size` grey
// values centred at (centre, centre); 0 where there is no metal.
std::vector<double> render_gear(const GearShape& g, int size, double centre, double brightness) {
    Layer height(size, size);
    std::vector<int> region(static_cast<std::size_t>(size * size));
    const double texels = 256.0 / size;  // the shape is measured on a 256-texel wheel
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int reg = gear_region(g, (x + 0.5 - centre) * texels, (y + 0.5 - centre) * texels);
            region[static_cast<std::size_t>(y * size + x)] = reg;
            height.at(x, y) = reg == 0 ? 0.0 : (reg == 4 ? 1.3 : (reg == 3 ? 0.85 : 1.0));
        }
    }
    height.blur(2);
    std::vector<double> out(static_cast<std::size_t>(size * size), 0.0);
    const double lx = -0.55, ly = -0.6, lz = 0.58;  // light from the upper left
    constexpr std::array<double, 5> base = {0, 244, 228, 212, 250};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int reg = region[static_cast<std::size_t>(y * size + x)];
            if (reg == 0) continue;
            const double gx = (height.get(x + 1, y) - height.get(x - 1, y)) * 6.0;
            const double gy = (height.get(x, y + 1) - height.get(x, y - 1)) * 6.0;
            const double n = std::sqrt(gx * gx + gy * gy + 1.0);
            const double lambert = (-gx * lx - gy * ly + lz) / n;
            const double dx = x + 0.5 - centre, dy = y + 0.5 - centre;
            const double r = std::hypot(dx, dy) * texels, theta = std::atan2(dy, dx);
            const double brushed = 18 * std::cos(2 * theta - 0.8) + 6 * std::sin(r * 1.7);  // turned metal
            const double v = (base[static_cast<std::size_t>(reg)] + brushed) * (0.76 + 0.44 * lambert) * brightness;
            out[static_cast<std::size_t>(y * size + x)] = std::clamp(v, 1.0, 255.0);
        }
    }
    return out;
}

// ---- Strip tiles --------------------------------------------------------

constexpr int tile_width = 64;
constexpr int tile_height = 47;

// Signed distance (negative inside) from (x, y) to the polygon with corners
// `points` in order, by the nearest edge; inside by the crossing rule.
double polygon_distance(std::initializer_list<std::array<double, 2>> points, double x, double y) {
    const std::array<double, 2>* p = points.begin();
    double nearest = 1e9;
    bool inside = false;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const double ax = p[j][0], ay = p[j][1], bx = p[i][0], by = p[i][1];
        const double ex = bx - ax, ey = by - ay;
        const double t = std::clamp(((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(x - ax - t * ex, y - ay - t * ey));
        if ((ay > y) != (by > y) && x < ax + (y - ay) * ex / ey) inside = !inside;
    }
    return inside ? -nearest : nearest;
}

// Signed distance to an ellipse of half axes a and b about (cx, cy), turned
// by `turn` radians: the distance in the ellipse's own units, scaled by the
// smaller half axis (close enough near the outline, which is what counts).
double ellipse_distance(double x, double y, double cx, double cy, double a, double b, double turn) {
    const double dx = x - cx, dy = y - cy;
    const double u = dx * std::cos(turn) + dy * std::sin(turn), v = -dx * std::sin(turn) + dy * std::cos(turn);
    return (std::hypot(u / a, v / b) - 1.0) * std::min(a, b);
}

// Signed distance (negative inside) of tile emblem `t` at (x, y), relative to
// the tile's centre, in pixels, y growing downward. Pictograms that read at
// a glance: two beamed notes, a heart, a star, a lightning bolt, a skull, an
// eye and a loudspeaker sounding. Bold shapes, their strokes 6 pixels wide or
// more and their holes as wide, which stay shapes when the plasma's last bars
// blur them along the rows. `solid`: the shape with its holes filled.
double emblem_distance(int t, double x, double y, bool solid) {
    const double r = std::hypot(x, y), a = std::atan2(y, x);
    switch (t) {
        case 0: {  // two notes joined by a beam
            const double heads = std::min(ellipse_distance(x, y, -13.5, 11.5, 8.5, 6.0, -0.35),
                                          ellipse_distance(x, y, 13.5, 8.5, 8.5, 6.0, -0.35));
            const double stems = std::min(polygon_distance({{-11, -12}, {-5, -13}, {-5, 11}, {-11, 11}}, x, y),
                                          polygon_distance({{16, -16}, {22, -17}, {22, 8}, {16, 8}}, x, y));
            const double beam = polygon_distance({{-11, -19}, {22, -23}, {22, -14}, {-11, -10}}, x, y);
            return std::min({heads, stems, beam});
        }
        case 1: {  // a heart
            const double lobes = std::min(std::hypot(x + 9.5, y + 7) - 11.5, std::hypot(x - 9.5, y + 7) - 11.5);
            const double point = polygon_distance({{-20.5, -4}, {20.5, -4}, {0, 19}}, x, y);
            return std::min(lobes, point);
        }
        case 2: {  // a five-pointed star, one point up
            const double sector = 2 * pi / 5;
            const double phi = std::abs(std::fmod(a + pi / 2 + 10 * pi + sector / 2, sector) - sector / 2);
            const double outer = 22, inner = 12;
            const double tx = outer, ty = 0;
            const double ix = inner * std::cos(pi / 5), iy = inner * std::sin(pi / 5);
            const double ex = ix - tx, ey = iy - ty, len = std::hypot(ex, ey);
            const double px = r * std::cos(phi), py = r * std::sin(phi);
            return -(ex * (py - ty) - ey * (px - tx)) / len;
        }
        case 3:  // a lightning bolt
            return polygon_distance({{3, -21}, {15, -21}, {5, -5}, {14, -5}, {-8, 21}, {-3, 2}, {-12, 2}}, x, y);
        case 4: {  // a skull: the cranium and the jaw, eye sockets and a nose
            const double head = std::min(std::hypot(x, y + 4) - 17,
                                         polygon_distance({{-10, 4}, {10, 4}, {10, 18}, {-10, 18}}, x, y));
            if (solid) return head;
            const double eyes = std::min(std::hypot(x + 7, y + 3) - 5.5, std::hypot(x - 7, y + 3) - 5.5);
            const double nose = polygon_distance({{0, 3.5}, {3.5, 10}, {-3.5, 10}}, x, y);
            const double teeth = std::max(std::abs(y - 15) - 3.5, std::abs(std::abs(x) - 3.5) - 1.0);
            return std::max({head, -eyes, -nose, -teeth});
        }
        case 5: {  // an eye: a pointed oval, a dark iris round a white pupil
            const double oval = std::max(std::hypot(x, y - 24) - 36, std::hypot(x, y + 24) - 36);
            if (solid) return oval;
            const double iris = std::abs(r - 9) - 3.5;
            return std::max(oval, -iris);
        }
        default: {  // a loudspeaker with two waves of sound
            const double box = polygon_distance({{-24, -6}, {-15, -6}, {-4, -16}, {-4, 16}, {-15, 6}, {-24, 6}}, x, y);
            const double rw = std::hypot(x + 4, y), aw = std::atan2(y, x + 4);
            const double cone = std::abs(aw) - 0.8;  // the waves' spread, radians
            const double waves = std::min(std::abs(rw - 11) - 2.5, std::abs(rw - 20) - 2.5);
            return std::min(box, std::max(waves, cone * rw));
        }
    }
}

// The strip is shown only under the contrast ramp, which shows indices 121
// to 135 as the greys 16 to 240 and everything from 136 on as white, first
// as it is and at the end through a blur of 15 pixels along the rows. That
// blur adds up index / 15 over its window: 8 for indices 120 to 134, 9 for
// 135 to 149. So the plates are a mixture of index 125 (grey 80) and 135
// (grey 240), spread evenly along each row: seen as they are, a ribbed grey
// plate whose brightness is the share of 135; blurred, the same share gives
// 120 + the number of 135s in the window, the ramp's whole band of greys.
// The share stays between a fifth and two fifths, so the plate is a dark
// grey both ways and the white emblem stands out from it, blurred too.
// The emblem is white (index 150), inside a near-black outline (index 121).
// 150 is as white as 255 under the ramp, but the blur adds only 10 of it per
// pixel against the plate's 8 or 9, so a window turns white only when the
// emblem covers about half of it: the emblems keep their own width blurred,
// where 255 (17 a pixel) whitened every window that held two emblem pixels
// and swelled each emblem into a lump 14 pixels wider.
constexpr int plate_dark = 125;
constexpr int plate_light = 135;
constexpr int outline_index = 121;
constexpr int emblem_index = 150;

void draw_tile(Bytes& strip, int t) {
    for (int y = 0; y < tile_height; ++y) {
        double carry = 0.5 * ((y * 7) % 11) / 11.0;  // rows start the spreading at different places
        for (int x = 0; x < tile_width; ++x) {
            // The plate's light: lit from the upper left, a bevel along its
            // edges, a darker well behind the emblem.
            const int edge = std::min({x, y, tile_width - 1 - x, tile_height - 1 - y});
            double light = 0.40 - 0.2 * y / tile_height;
            if (edge <= 3) light = (x <= 3 || y <= 3) && x < tile_width - 4 && y < tile_height - 4 ? 0.95 : 0.08;
            const double cx = x + 0.5 - tile_width / 2.0, cy = y + 0.5 - tile_height / 2.0;
            if (edge > 3) light -= 0.12 * std::exp(-(cx * cx + cy * cy) / 500.0);
            carry += std::clamp(light, 0.0, 1.0);
            int index = plate_dark;
            if (carry >= 1.0) {
                carry -= 1.0;
                index = plate_light;
            }
            if (edge == 0) index = outline_index;
            // A near-black outline round the emblem, and the same black in
            // its holes (the skull's sockets, the eye's iris).
            if (emblem_distance(t, cx, cy, true) < 2.0) index = outline_index;
            if (emblem_distance(t, cx, cy, false) < 0.0) index = emblem_index;
            strip[static_cast<std::size_t>(y * 448 + t * tile_width + x)] = static_cast<std::uint8_t>(index);
        }
    }
}

// ---- Title text ---------------------------------------------------------

struct FontRenderer {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FontRenderer() = default;
    FontRenderer(const FontRenderer&) = delete;
    FontRenderer& operator=(const FontRenderer&) = delete;
    ~FontRenderer() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

// Draws `text` at `pixels` size, centred on column `cx`, baseline `baseline`,
// as coverage 0..1 into `layer` (320 × 192).
bool set_text(FontRenderer& font, Layer& layer, const std::string& text, int pixels, double cx, int baseline,
              std::string& error) {
    if (FT_Set_Pixel_Sizes(font.face, 0, static_cast<FT_UInt>(pixels)) != 0) {
        error = "cannot set the font size";
        return false;
    }
    long width = 0;
    FT_UInt previous = 0;
    for (char ch : text) {
        const FT_UInt glyph = FT_Get_Char_Index(font.face, static_cast<unsigned char>(ch));
        if (previous != 0) {
            FT_Vector k;
            FT_Get_Kerning(font.face, previous, glyph, FT_KERNING_DEFAULT, &k);
            width += k.x;
        }
        if (FT_Load_Glyph(font.face, glyph, FT_LOAD_DEFAULT) != 0) {
            error = std::string("cannot load the glyph for '") + ch + "'";
            return false;
        }
        width += font.face->glyph->advance.x;
        previous = glyph;
    }
    long pen = static_cast<long>(std::lround(cx * 64)) - width / 2;
    previous = 0;
    for (char ch : text) {
        const FT_UInt glyph = FT_Get_Char_Index(font.face, static_cast<unsigned char>(ch));
        if (previous != 0) {
            FT_Vector k;
            FT_Get_Kerning(font.face, previous, glyph, FT_KERNING_DEFAULT, &k);
            pen += k.x;
        }
        if (FT_Load_Glyph(font.face, glyph, FT_LOAD_RENDER) != 0) {
            error = std::string("cannot render the glyph for '") + ch + "'";
            return false;
        }
        const FT_GlyphSlot slot = font.face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int left = static_cast<int>(pen >> 6) + slot->bitmap_left;
        const int top = baseline - slot->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            for (unsigned col = 0; col < bitmap.width; ++col) {
                const int x = left + static_cast<int>(col), y = top + static_cast<int>(row);
                if (x < 0 || y < 0 || x >= layer.width || y >= layer.height) continue;
                const double c = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col] / 255.0;
                layer.at(x, y) = std::max(layer.at(x, y), c);
            }
        }
        pen += slot->advance.x;
        previous = glyph;
    }
    return true;
}

Layer dilate(const Layer& in, int radius) {
    Layer out(in.width, in.height);
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            double m = 0;
            for (int dy = -radius; dy <= radius; ++dy) {
                for (int dx = -radius; dx <= radius; ++dx) {
                    if (dx * dx + dy * dy <= radius * radius + 1) m = std::max(m, in.get(x + dx, y + dy));
                }
            }
            out.at(x, y) = m;
        }
    }
    return out;
}

}  // namespace

Bytes make_disc_texture() {
    const std::vector<double> gear = render_gear(GearShape{}, 256, 128.0, 1.0);
    Bytes out(assets::disc_texture_bytes);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = gear[i] == 0.0 ? 0 : std::max<std::uint8_t>(1, grey(gear[i]));
    }
    return out;
}

Bytes make_strip_picture() {
    Bytes strip(assets::strip_picture_bytes, 0);
    for (int t = 0; t < 7; ++t) draw_tile(strip, t);
    return strip;
}

Bytes make_final_picture(const std::string& font_path, std::string& error) {
    constexpr int w = gfx::screen_width, h = gfx::visible_rows;
    constexpr int horizon = 128;
    FontRenderer font;
    if (FT_Init_FreeType(&font.library) != 0) {
        error = "cannot start FreeType";
        return {};
    }
    if (FT_New_Face(font.library, font_path.c_str(), 0, &font.face) != 0) {
        error = "cannot read the font " + font_path + " (Debian package fonts-dejavu-core)";
        return {};
    }
    Layer title(w, h), byline(w, h);
    if (!set_text(font, title, "MOLVAREN", 50, 160, 86, error) ||
        !set_text(font, byline, "by Zon & Quendrell", 15, 160, 114, error)) {
        error = font_path + ": " + error;
        return {};
    }
    Layer picture(w, h);
    // Sky: a dark gradient with faint rays from behind the title and a few
    // stars; hills and a ringed planet, so that a still held for 13 seconds
    // has more than its title to look at.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = x - 160.0, dy = y - 72.0;
            const double a = std::atan2(dy, dx);
            const double rays = std::pow(0.5 + 0.5 * std::cos(24 * a), 4.0) * std::exp(-std::hypot(dx, dy) / 120.0);
            double v = 24 + 70.0 * y / horizon + 70 * rays;
            if (y >= horizon) {
                // Floor: a grid in perspective, fading into the distance.
                const double depth = 40.0 / (y - horizon + 4);
                const double gx = (x - 160.0) * depth / 8.0;
                const double line_x = std::abs(gx - std::round(gx));
                const double line_z = std::abs(depth * 3 - std::round(depth * 3));
                const double lines = std::max(smooth(0.08, 0.0, line_x / std::max(depth, 0.3)), smooth(0.12, 0.0, line_z));
                v = 30 + 160 * lines * (1.0 - smooth(0, 12, depth)) + 60 * std::exp(-(y - horizon) / 6.0);
            }
            picture.at(x, y) = v;
        }
    }
    // Hills along the horizon, black with a lit crest, the title's rays
    // rising behind them.
    for (int x = 0; x < w; ++x) {
        const double hill = 9 + 6 * std::sin(x * 0.029 + 0.4) + 4 * std::sin(x * 0.071 + 1.3) + 2 * std::sin(x * 0.17);
        const int crest = horizon - static_cast<int>(std::lround(hill));
        for (int y = crest; y < horizon; ++y) {
            picture.at(x, y) = y - crest < 1 ? 120.0 : 14.0 + 2.0 * (y - crest);
        }
    }
    // A ringed planet high on the left, lit from the rays' side; the ring
    // passes in front of it below and behind it above.
    {
        constexpr double pcx = 52, pcy = 30, pr = 17;
        const auto ring_at = [&](int x, int y) {
            const double u = (x - pcx) * 0.94 + (y - pcy) * 0.34, v = -(x - pcx) * 0.34 + (y - pcy) * 0.94;
            const double e = std::hypot(u / 34.0, v / 8.0);
            return e > 0.8 && e < 1.0 ? (v > 0 ? 2 : 1) : 0;  // 2: the near half
        };
        for (int y = 0; y < horizon; ++y) {
            for (int x = 0; x < 110; ++x) {
                const double dx = (x - pcx) / pr, dy = (y - pcy) / pr;
                const double d2 = dx * dx + dy * dy;
                const int ring = ring_at(x, y);
                if (d2 < 1.0 && ring != 2) {
                    const double nz = std::sqrt(1.0 - d2);
                    const double lit = std::max(0.0, 0.62 * dx - 0.35 * dy + 0.7 * nz);
                    const double bands = 0.85 + 0.15 * std::cos(dy * 9.0);
                    picture.at(x, y) = 20 + 190 * lit * bands;
                } else if (ring != 0) {
                    picture.at(x, y) = ring == 2 ? 170.0 : 95.0;
                }
            }
        }
    }
    std::uint32_t seed = 12345u;
    for (int k = 0; k < 70; ++k) {
        seed = seed * 1664525u + 1013904223u;
        const int x = static_cast<int>(seed >> 8) % w;
        seed = seed * 1664525u + 1013904223u;
        const int y = static_cast<int>(seed >> 8) % (horizon - 8);
        seed = seed * 1664525u + 1013904223u;
        picture.at(x, y) = std::max(picture.at(x, y), 150.0 + static_cast<double>(seed >> 25));
    }
    // Two gear wheels in the corners, dimmed so the text stays in front.
    struct Placed {
        double cx, cy, scale, turn, brightness;
    };
    const Placed gears[] = {{18, 176, 0.62, 0.1, 0.75}, {304, 14, 0.45, 0.3, 0.7}, {268, 178, 0.3, 0.2, 0.65}};
    for (const Placed& p : gears) {
        const int size = static_cast<int>(256 * p.scale) + 2;
        const std::vector<double> g = render_gear(GearShape{}, size, size / 2.0, p.brightness);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const double v = g[static_cast<std::size_t>(y * size + x)];
                const int px = static_cast<int>(p.cx) - size / 2 + x, py = static_cast<int>(p.cy) - size / 2 + y;
                if (v > 0 && px >= 0 && py >= 0 && px < w && py < h) picture.at(px, py) = v;
            }
        }
    }
    // The title: a drop shadow, a dark outline, and a fill that runs from
    // white at the top to a cooler grey at the foot of the letters.
    const Layer outline = dilate(title, 2);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double v = picture.at(x, y);
            const double shadow = outline.get(x - 4, y - 4);
            v *= 1 - 0.8 * shadow;
            v = v * (1 - outline.get(x, y)) + 8 * outline.get(x, y);
            // Chrome: bright sky at the top of the letters darkening to a
            // sharp horizon at their middle, bright ground below it.
            const double fill = y < 69 ? 255 - 120 * smooth(50, 69, y) : 100 + 140 * smooth(69, 86, y);
            v = v * (1 - title.at(x, y)) + fill * title.at(x, y);
            const double rule = (y == 96 && std::abs(x - 160) < 110) ? 1.0 - std::abs(x - 160) / 110.0 : 0.0;
            if (rule > 0) v = std::max(v, 60 + 150 * rule);
            v = v * (1 - byline.at(x, y)) + 225 * byline.at(x, y);
            picture.at(x, y) = v;
        }
    }
    Bytes out(static_cast<std::size_t>(w * h));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = grey(picture.v[i]);
    return out;
}

}  // namespace content
