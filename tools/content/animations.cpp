// The seven one-bit animations. Each is a lit 3D subject (or a 2D figure
// around one) in a motion that reads the same played forward and back, since
// the show plays every animation to and fro. Frame i of n uses the motion
// parameter s = i / (n - 1), 0 at the first frame and 1 at the last.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "assets/blocks.hpp"
#include "content.hpp"
#include "render.hpp"
#include "scenes/animation.hpp"

namespace content {

namespace {

constexpr double pi = std::numbers::pi;

const Vec3 key_light{-0.55, 0.65, -0.55};  // toward the light: upper left, in front

double gauss(double t) { return std::exp(-t * t); }
double smooth(double lo, double hi, double x) {
    const double t = std::clamp((x - lo) / (hi - lo), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

Vec3 sphere_direction(double u, double v) {
    const double theta = 2 * pi * u, phi = pi * (v - 0.5);
    return {std::cos(phi) * std::sin(theta), std::sin(phi), -std::cos(phi) * std::cos(theta)};
}

Mesh sphere_mesh(double radius, int nu, int nv) {
    return make_surface(nu, nv, [radius](double u, double v) { return sphere_direction(u, v) * radius; });
}

// A ring of light on the canvas (behind everything drawn later).
void draw_ring(Canvas& canvas, double cx, double cy, double radius, double thickness, double brightness) {
    for (int y = 0; y < Canvas::height; ++y) {
        for (int x = 0; x < Canvas::width; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius;
            const double v = brightness * gauss(d / thickness);
            double& g = canvas.grey[static_cast<std::size_t>(y * Canvas::width + x)];
            g = std::max(g, v);
        }
    }
}

// ---- 0: a burst of spheres from one bright core, with its shock ring.
// Restarted on the beat, so frame 0 is the moment of impact.
void frame_burst(double s, Canvas& c) {
    const double spread = 1.0 - std::pow(1.0 - s, 3.0);  // fast at first, easing out
    draw_ring(c, 160, 96, 18 + 190 * std::pow(s, 0.6), 5 + 10 * s, 0.85 * (1.0 - 0.7 * s));
    draw_ring(c, 160, 96, 8 + 110 * std::pow(s, 0.8), 3 + 6 * s, 0.5 * (1.0 - 0.6 * s));
    const Mat3 group = rotate_y(1.1 * pi * s) * rotate_x(0.5 * pi * s + 0.3);
    const double golden = (1 + std::sqrt(5.0)) / 2;
    const std::array<Vec3, 12> directions = {{{-1, golden, 0}, {1, golden, 0}, {-1, -golden, 0}, {1, -golden, 0},
                                              {0, -1, golden}, {0, 1, golden}, {0, -1, -golden}, {0, 1, -golden},
                                              {golden, 0, -1}, {golden, 0, 1}, {-golden, 0, -1}, {-golden, 0, 1}}};
    const Mesh ball = sphere_mesh(1.0, 24, 16);
    Mesh all;
    const double ball_radius = 0.42 - 0.12 * s;
    Mat3 scale;
    scale.r = {Vec3{ball_radius, 0, 0}, Vec3{0, ball_radius, 0}, Vec3{0, 0, ball_radius}};
    for (const Vec3& d : directions) {
        append_mesh(all, ball, scale, normalise(d) * (0.35 + 1.9 * spread));
    }
    const double core = 0.75 * (1.0 - spread) + 0.25;
    Mat3 core_scale;
    core_scale.r = {Vec3{core, 0, 0}, Vec3{0, core, 0}, Vec3{0, 0, core}};
    append_mesh(all, ball, core_scale, {0, 0, 0});
    draw_mesh(c, all, group, {0, 0, 5.2}, Material{}, key_light);
}

// ---- 1: a heavy rounded block tumbling and swinging across the frame.
void frame_block(double s, Canvas& c) {
    const Mesh block = make_surface(48, 32, [](double u, double v) {
        const Vec3 d = sphere_direction(u, v);
        const double n = 8.0;
        const double k = std::pow(std::pow(std::abs(d.x), n) + std::pow(std::abs(d.y), n) + std::pow(std::abs(d.z), n),
                                  -1.0 / n);
        return d * k;
    });
    const double swing = std::sin(2 * pi * s);
    const Mat3 turn = rotate_z(0.35 * swing) * rotate_x(1.3 * pi * s + 0.4) * rotate_y(0.9 * pi * s + 0.6);
    // A glow behind it lights the plain ramp's opening; it stays under the
    // contrast ramp's threshold, which then shows it black.
    for (int y = 0; y < Canvas::height; ++y) {
        for (int x = 0; x < Canvas::width; ++x) {
            const double r = std::hypot(x + 0.5 - 160, (y + 0.5 - 96) * 1.4);
            c.grey[static_cast<std::size_t>(y * Canvas::width + x)] = 0.42 * gauss(r / 115);
        }
    }
    Material m;
    m.ambient = 0.15;
    m.specular = 0.7;
    m.rim = 0.6;
    draw_mesh(c, block, turn, {0.85 * swing, 0.25 * std::cos(2 * pi * s) - 0.05, 4.6}, m, key_light);
}

// ---- 2: a column of black and white checks that wrings itself to and fro.
// The show reverses it every fourth row, so it mostly plays frames 0 to 12:
// one wringing, from a twist one way to the other, takes those twelve frames.
constexpr int column_sides = 4;       // a rounded square cross-section
constexpr int column_checks = 2;      // checks around each side
constexpr int column_bands = 9;       // checks along the axis
constexpr int wring_frames = 12;

void frame_column(int i, Canvas& c, std::uint8_t* frame) {
    const double twist = 1.1 * std::sin(pi * (i - wring_frames / 2.0) / wring_frames);  // radians, middle to tip
    const int nu = column_sides * column_checks * 8, nv = column_bands * 6;
    Mesh column = make_surface(nu, nv, [twist](double u, double v) {
        const double theta = 2 * pi * u;
        const double cs = std::cos(theta), sn = std::sin(theta);
        const double n = 6.0;
        const double k = std::pow(std::pow(std::abs(cs), n) + std::pow(std::abs(sn), n), -1.0 / n);
        const double h = 2 * v - 1;  // -1..1 along the axis
        const double r = 0.95 * (1.0 - 0.25 * h * h);
        const double a = twist * h;
        const double x = r * k * cs, z = r * k * sn;
        return Vec3{x * std::cos(a) - z * std::sin(a), 1.0 * h, x * std::sin(a) + z * std::cos(a)};
    });
    // Checks follow the mesh cells, so their borders are sharp.
    for (std::size_t t = 0; t < column.triangles.size(); ++t) {
        const int cell = static_cast<int>(t / 2);
        const int check_u = (cell % nu) * column_sides * column_checks / nu, check_v = (cell / nu) * column_bands / nv;
        column.paint.push_back((check_u + check_v) % 2 == 0 ? 1.0 : 0.1);
    }
    const Mat3 turn = rotate_x(-0.3) * rotate_y(pi / 2 * i / wring_frames);
    // Behind it, rays that turn the other way: bold white wedges on black.
    constexpr int rays = 12;
    for (int y = 0; y < Canvas::height; ++y) {
        for (int x = 0; x < Canvas::width; ++x) {
            const double a = std::atan2(y + 0.5 - 96, x + 0.5 - 160) + pi / 2 / rays * i / wring_frames;
            c.grey[static_cast<std::size_t>(y * Canvas::width + x)] = std::sin(rays * a) > 0.55 ? 1.0 : 0.0;
        }
    }
    Material m;
    m.ambient = 0.45;
    m.rim = 0.0;
    draw_mesh(c, column, turn, {0, 0.05, 4.6}, m, key_light);
    // A black gap between the rays and the barrel keeps its shape apart:
    // the covered area widened by `gap` pixels (a square, in two passes).
    constexpr int gap = 4;
    std::vector<std::uint8_t> near(c.depth.size()), wide(c.depth.size());
    const auto at = [](int x, int y) { return static_cast<std::size_t>(y * Canvas::width + x); };
    for (int y = 0; y < Canvas::height; ++y) {
        for (int x = 0; x < Canvas::width; ++x) {
            for (int d = -gap; d <= gap; ++d) {
                if (c.depth[at(std::clamp(x + d, 0, Canvas::width - 1), y)] < 1e29) near[at(x, y)] = 1;
            }
        }
    }
    for (int y = 0; y < Canvas::height; ++y) {
        for (int x = 0; x < Canvas::width; ++x) {
            for (int d = -gap; d <= gap; ++d) {
                if (near[at(x, std::clamp(y + d, 0, Canvas::height - 1))] != 0) wide[at(x, y)] = 1;
            }
        }
    }
    for (std::size_t k = 0; k < c.grey.size(); ++k) {
        if (wide[k] != 0 && c.depth[k] >= 1e29) c.grey[k] = 0.0;
    }
    threshold(c, frame, 0.3);
    draw_outline(c, frame, 0.5, 2);
}

// ---- 3: a ring (torus) rolling over in space.
void frame_torus(double s, Canvas& c) {
    const Mesh torus = make_surface(72, 36, [](double u, double v) {
        const double a = 2 * pi * u, b = 2 * pi * v;
        const double big = 1.15, small = 0.45;
        return Vec3{(big + small * std::cos(b)) * std::cos(a), small * std::sin(b), (big + small * std::cos(b)) * std::sin(a)};
    });
    const Mat3 turn = rotate_z(0.3 + 0.4 * s) * rotate_x(0.9 + 1.2 * pi * s) * rotate_y(0.8 * pi * s);
    Material m;
    m.specular = 0.8;
    m.shininess = 40;
    draw_mesh(c, torus, turn, {0, 0, 4.4}, m, key_light);
}

// A head as a displaced sphere: nose, eye sockets, brows, mouth, chin, ears,
// and optionally a long beard and a furrowed brow. `d` is a direction from
// the centre (front is -z, up is +y); the result is the surface point there.
Vec3 head_point(bool old_man, Vec3 d) {
    const double fx = d.x, fy = d.y, front = -d.z;
    const double ax = std::abs(fx);
    const double face = smooth(0.0, 0.5, front);
    double r = 1.0;
    r += 0.24 * gauss(fx / 0.09) * gauss((fy + 0.02) / 0.16) * face;               // nose
    r -= 0.08 * gauss((ax - 0.31) / 0.11) * gauss((fy - 0.16) / 0.08) * face;      // eye sockets
    r += 0.05 * gauss((ax - 0.31) / 0.055) * gauss((fy - 0.15) / 0.045) * face;    // eyes
    r += 0.07 * gauss((ax - 0.28) / 0.2) * gauss((fy - 0.29) / 0.05) * face;       // brows
    r -= 0.05 * gauss(fx / 0.2) * gauss((fy + 0.31) / 0.025) * face;               // mouth
    r += 0.04 * gauss(fx / 0.16) * gauss((fy + 0.36) / 0.035) * face;              // lower lip
    r += 0.08 * gauss(fx / 0.28) * gauss((fy + 0.58) / 0.12) * face;               // chin
    r += 0.05 * gauss((ax - 0.45) / 0.12) * gauss((fy + 0.1) / 0.12) * face;       // cheekbones
    r += 0.2 * gauss((ax - 0.98) / 0.06) * gauss((fy - 0.05) / 0.17) * gauss(d.z / 0.3);  // ears
    if (old_man) {
        const double beard = smooth(-0.12, -0.45, fy) * smooth(-0.45, 0.2, front);
        r += beard * 0.42 * smooth(-0.1, -0.95, fy);
        r += 0.06 * gauss(fx / 0.3) * gauss((fy + 0.24) / 0.04) * face;  // moustache
    }
    return Vec3{0.82 * d.x * r, 1.08 * d.y * r, 0.95 * d.z * r};
}

Mesh head_mesh(bool old_man) {
    return make_surface(96, 64, [old_man](double u, double v) { return head_point(old_man, sphere_direction(u, v)); });
}

// A point of the face by its place seen from the front: x to the head's
// left as we look at it, y up, both within the unit circle.
Vec3 face_point(bool old_man, double x, double y) {
    return head_point(old_man, Vec3{x, y, -std::sqrt(std::max(0.0, 1.0 - x * x - y * y))});
}

using Stroke = std::vector<Vec3>;

// An ellipse on the face, centre (x, y), half axes a and b.
Stroke face_ellipse(bool old_man, double x, double y, double a, double b) {
    Stroke s;
    for (int k = 0; k <= 24; ++k) {
        const double t = 2 * pi * k / 24;
        s.push_back(face_point(old_man, x + a * std::cos(t), y + b * std::sin(t)));
    }
    return s;
}

// A curve on the face through y = y0 + bend × x² from x0 to x1.
Stroke face_arc(bool old_man, double x0, double x1, double y0, double bend) {
    Stroke s;
    for (int k = 0; k <= 16; ++k) {
        const double x = x0 + (x1 - x0) * k / 16;
        s.push_back(face_point(old_man, x, y0 + bend * x * x));
    }
    return s;
}

// The face's lines: eyes with their pupils, brows, the ridge and wings of
// the nose, the mouth; for the old man the furrows of his brow, a moustache
// and the strands of his beard.
std::vector<Stroke> face_strokes(bool old_man) {
    std::vector<Stroke> strokes;
    for (double side : {-1.0, 1.0}) {
        // A white eye around a black pupil, filled by nested ellipses.
        for (double size = 0.45; size <= 1.0; size += 0.11) {
            strokes.push_back(face_ellipse(old_man, side * 0.31, 0.155, 0.11 * size, 0.05 * size));
        }
        strokes.push_back(face_arc(old_man, side * 0.16, side * 0.46, 0.3 - 0.9 * 0.31 * 0.31, 0.9));
        Stroke wing;
        for (int k = 0; k <= 8; ++k) {
            const double t = pi * k / 8;
            wing.push_back(face_point(old_man, side * (0.05 + 0.05 * std::sin(t)), -0.1 + 0.05 * std::cos(t)));
        }
        strokes.push_back(wing);
    }
    Stroke ridge;
    for (int k = 0; k <= 8; ++k) ridge.push_back(face_point(old_man, 0.03, 0.12 - 0.2 * k / 8));
    strokes.push_back(ridge);
    strokes.push_back(face_arc(old_man, -0.17, 0.17, -0.315, 0.8));
    if (!old_man) {
        strokes.push_back(face_arc(old_man, -0.1, 0.1, -0.4, 0.5));  // the lower lip
        for (double side : {-1.0, 1.0}) strokes.push_back(face_arc(old_man, side * 0.38, side * 0.55, -0.12, 1.2));
        return strokes;
    }
    for (int k = 0; k < 3; ++k) strokes.push_back(face_arc(old_man, -0.3, 0.3, 0.44 + 0.06 * k, -0.4));
    for (double side : {-1.0, 1.0}) {
        Stroke moustache;
        for (int k = 0; k <= 10; ++k) {
            const double x = side * 0.32 * k / 10;
            moustache.push_back(face_point(old_man, x, -0.22 - 0.6 * x * x));
        }
        strokes.push_back(moustache);
    }
    for (int k = -4; k <= 4; ++k) {  // beard strands from the cheeks and the chin downward
        Stroke strand;
        for (int j = 0; j <= 12; ++j) {
            const double t = j / 12.0;
            const double x = 0.11 * k * (1.0 - 0.35 * t) + 0.03 * std::sin(6 * t + k);
            strand.push_back(face_point(old_man, x, -0.36 - 0.55 * t));
        }
        strokes.push_back(strand);
    }
    return strokes;
}

// The heads are line drawings, light on black, for the zoom trail: the
// outline and the face's lines, no shading, which the trail would flood and
// whose dither would ripple as it streams outward.
void draw_head(const Mesh& head, bool old_man, const Mat3& turn, Vec3 offset, Canvas& c, std::uint8_t* frame) {
    draw_mesh(c, head, turn, offset, Material{}, key_light);
    draw_outline(c, frame, 0.15, 2);
    for (const Stroke& s : face_strokes(old_man)) draw_polyline(c, frame, s, turn, offset, 3);
}

// ---- 4: a bald head turning from one profile to the other.
// The heads ease in and out of their turns: the trail then piles up their
// lines where they pause, and the face reads there.
double ease(double s) { return 0.5 - 0.5 * std::cos(pi * s); }

void frame_head_turn(double s, Canvas& c, const Mesh& head, std::uint8_t* frame) {
    const double yaw = (ease(s) - 0.5) * 1.5;
    const Mat3 turn = rotate_y(yaw) * rotate_x(0.1 - 0.12 * std::sin(pi * s));
    draw_head(head, false, turn, {0, -0.2, 4.6}, c, frame);
}

// ---- 5: a glowing orb with turning rays of light around it.
void frame_orb(double s, Canvas& c) {
    const double turn = 2 * pi / 16 * 1.5 * s;
    const double reach = 0.85 + 0.15 * std::sin(pi * s);
    for (int y = 0; y < Canvas::height; ++y) {
        for (int x = 0; x < Canvas::width; ++x) {
            const double dx = x + 0.5 - 160, dy = y + 0.5 - 96;
            const double r = std::hypot(dx, dy);
            const double a = std::atan2(dy, dx) - turn;
            const double ray = std::pow(0.5 + 0.5 * std::cos(16 * a), 6.0);
            const double small_ray = std::pow(0.5 + 0.5 * std::cos(16 * a + pi), 12.0) * 0.6;
            const double fall = std::exp(-r / (150 * reach));
            const double glow = std::exp(-std::pow(std::max(0.0, r - 52) / 22, 2));
            c.grey[static_cast<std::size_t>(y * Canvas::width + x)] =
                std::clamp((ray + small_ray) * fall * smooth(40, 70, r) + 0.7 * glow * smooth(40, 56, r), 0.0, 1.0);
        }
    }
    Material m;
    m.ambient = 0.2;
    m.specular = 0.9;
    m.rim = 0.6;
    draw_mesh(c, sphere_mesh(1.0, 48, 32), rotate_y(s), {0, 0, 6.0}, m, {-0.3, 0.5, -0.8}, 300.0);
}

// ---- 6: an old bearded head nodding as it looks from one side to the other.
void frame_head_nod(double s, Canvas& c, const Mesh& head, std::uint8_t* frame) {
    const Mat3 turn = rotate_x(-0.35 + 0.6 * ease(s)) * rotate_y(0.5 - 1.0 * ease(s));
    draw_head(head, true, turn, {0, -0.1, 5.0}, c, frame);
}

}  // namespace

Bytes make_animation(int number) {
    const int frames = scenes::frame_count[static_cast<std::size_t>(number)];
    Bytes out(static_cast<std::size_t>(frames) * show::animation_frame_bytes, 0);
    const Mesh bald = number == 4 ? head_mesh(false) : Mesh{};
    const Mesh bearded = number == 6 ? head_mesh(true) : Mesh{};
    for (int i = 0; i < frames; ++i) {
        const double s = static_cast<double>(i) / (frames - 1);
        Canvas canvas;
        std::uint8_t* frame = &out[static_cast<std::size_t>(i) * show::animation_frame_bytes];
        switch (number) {
            case 0: frame_burst(s, canvas); dither_rows(canvas, frame); break;
            case 1: frame_block(s, canvas); dither_rows(canvas, frame); break;
            case 2: frame_column(i, canvas, frame); break;
            case 3: frame_torus(s, canvas); dither_rows(canvas, frame); break;
            case 4: frame_head_turn(s, canvas, bald, frame); break;
            case 5: frame_orb(s, canvas); dither_rows(canvas, frame); break;
            case 6: frame_head_nod(s, canvas, bearded, frame); break;
            default: break;
        }
    }
    return out;
}

}  // namespace content
