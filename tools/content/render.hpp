#pragma once
// A small software renderer for the animations: parametric surfaces made
// into triangle meshes, drawn with a z-buffer and per-pixel Phong lighting
// into a grey picture, then dithered to one bit per pixel.
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "gfx/screen_buffer.hpp"

namespace content {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Vec3 normalise(Vec3 a) {
    const double l = std::sqrt(dot(a, a));
    return l > 0 ? a * (1.0 / l) : Vec3{0, 0, 1};
}

// Rotation as a 3 × 3 matrix, rows.
struct Mat3 {
    std::array<Vec3, 3> r{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
};
inline Vec3 operator*(const Mat3& m, Vec3 v) { return {dot(m.r[0], v), dot(m.r[1], v), dot(m.r[2], v)}; }
Mat3 operator*(const Mat3& a, const Mat3& b);
Mat3 rotate_x(double a);
Mat3 rotate_y(double a);
Mat3 rotate_z(double a);

struct Mesh {
    std::vector<Vec3> points;   // object space
    std::vector<Vec3> normals;  // per point
    std::vector<std::array<int, 3>> triangles;
    std::vector<double> paint;  // per triangle, multiplies its light; empty: 1 everywhere
};

// A grid of (nu + 1) × (nv + 1) points of surface(u, v), u and v in 0..1;
// normals from the grid's neighbours. `wrap_u`: u = 0 and u = 1 meet.
Mesh make_surface(int nu, int nv, const std::function<Vec3(double, double)>& surface);
// Adds `m` moved by `offset` (after turning by `turn`) to `into`.
void append_mesh(Mesh& into, const Mesh& m, const Mat3& turn, Vec3 offset);

struct Material {
    double ambient = 0.08;
    double diffuse = 0.9;
    double specular = 0.5;
    double shininess = 24.0;
    double rim = 0.35;  // light along the silhouette, so shapes read on black
};

// A grey picture of the show's 320 × 192 visible pixels, values 0..1, with
// its depth buffer.
struct Canvas {
    static constexpr int width = gfx::screen_width;
    static constexpr int height = gfx::visible_rows;
    std::vector<double> grey = std::vector<double>(width * height, 0.0);
    std::vector<double> depth = std::vector<double>(width * height, 1e30);
};

// Camera at the origin looking along +z, y up; `focal` pixels per unit at
// distance 1. Draws `mesh` turned by `turn` and moved by `offset`.
void draw_mesh(Canvas& canvas, const Mesh& mesh, const Mat3& turn, Vec3 offset, const Material& material,
               Vec3 light, double focal = 300.0);

// Drawing into an 8,000-byte frame (200 rows of 40 bytes; bit 0 is the
// leftmost pixel; rows 192..199 stay 0). Each adds white pixels to what the
// frame already holds.

// An ordered dither whose threshold pattern holds all sixteen levels in every
// 16 pixels of every row, so each row keeps the picture's own density: a blur
// along the rows gives back the grey, with no comb of full and empty rows.
// A window that is not a multiple of 16 pixels still counts one lit pixel
// more or less depending on where it starts. With `stepped` rows, each row
// starts the pattern 3 pixels further on, which lines those places up into a
// fine diagonal hatching; with `scattered` rows, each row starts at a random
// place, which leaves them as grain. Under the contrast ramp, where one pixel
// more can turn grey into white, grain reads better than white diagonals.
enum class RowStart { stepped, scattered };
void dither_rows(const Canvas& canvas, std::uint8_t* frame, RowStart start = RowStart::stepped);
// A dither against thresholds from a random sequence started at `seed`: no
// regular pattern, so copies of it laid over each other at slightly
// different sizes (an additive trail that enlarges as it goes) add up to the
// grey, without moire.
void dither_noise(const Canvas& canvas, std::uint8_t* frame, std::uint32_t seed);
// An engraving: horizontal lines, one to every `period` rows, whose
// thickness follows the grey, from two rows up to all but two (a line or a
// gap is never a single row, which the presentation's half-level second rows
// would turn into a comb); below two rows the two middle rows are lit in part,
// above all but two the two rows of the gap are. A blur along the rows leaves
// the lines as they are, and the contrast ramp shows them white on black: the
// shading survives both as the lines' thickness.
void line_screen(const Canvas& canvas, std::uint8_t* frame, int period = 8);
// Hairlines across the rows: each row is lit at the places where a running
// count of the grey along x passes a whole pixel, so a run of k pixels of
// grey g holds within one pixel of k * g lit ones, and an area of one grey is
// the same in every row (upright hairlines about two pixels apart near half
// grey). A blur along the rows gives the grey back smoothly at any window,
// and the area's upper and lower edges stay sharp.
void column_screen(const Canvas& canvas, std::uint8_t* frame);
// White where the grey is above `level`, black elsewhere: bold areas.
void threshold(const Canvas& canvas, std::uint8_t* frame, double level);

}  // namespace content
