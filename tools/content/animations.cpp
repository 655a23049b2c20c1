// The seven one-bit animations. Each is a lit 3D subject (or a 2D figure
// around one) in a motion that reads the same played forward and back, since
// the show plays every animation to and fro. Frame i of n uses the motion
// parameter s = i / (n - 1), 0 at the first frame and 1 at the last.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "assets/blocks.hpp"
#include "content.hpp"
#include "render.hpp"
#include "scenes/animation.hpp"

namespace content {

namespace {

constexpr double pi = std::numbers::pi;

const Vec3 key_light{-0.55, 0.65, -0.55};  // toward the light: upper left, in front
const Vec3 head_light{-0.12, 0.5, -0.86};  // from above and in front: the face lit, shadows under its features
const Vec3 block_light{-0.75, 0.55, -0.35};  // from the upper left: the block's three faces in view lit full, half and little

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

// ---- 0: a burst of balls from one point, with its shock rings. Restarted
// on the beat, so frame 0 is the moment of impact: a white flash over the
// point the balls start from, gone within five frames, out of which they
// break. The show restarts it at every update of the beat's row and so
// holds frame 0 for about three updates; each restart is a new flash, not
// the balls springing back. They fly straight out, each at its own angle
// around the centre and its own depth, some toward the camera and some
// away, while the whole burst turns slowly about the line of sight: no two
// paths cross on the screen, so balls pass by each other, never through.
// They are drawn by depth: a nearer ball hides what lies behind it, inside a
// black outline that keeps it apart from the farther balls it overlaps, and
// the nearer a ball the brighter it is lit. They slow down and stay large
// and bright to the last frame the show plays (about 64, at the end of each
// pattern, then through an additive zoom trail, where they draw bright
// streaks).
constexpr int burst_balls = 10;
constexpr double burst_distance = 6.0;   // the burst's centre from the camera
constexpr double burst_ball_radius = 0.42;
constexpr double burst_reach = 2.35;     // how far the balls fly out, units
constexpr double burst_flat = 0.55;      // the burst squeezed upright, so it stays within the 192 rows
constexpr double burst_turn = 0.55;      // radians it turns about the line of sight over the frames
constexpr double burst_outline = 2.5;    // pixels of black round each ball, over what lies behind it
constexpr double burst_focal = 300.0;

struct Ball {
    Vec3 centre;
    double radius;
};

// The balls at s: each leaves the centre along its own direction, fast at
// first and easing out, with a slow drift to the end so no two frames are
// the same.
std::array<Ball, burst_balls> burst_balls_at(double s) {
    // Depth of each direction (toward the camera negative), alternating so
    // that neighbours around the ring lie at different depths.
    constexpr std::array<double, burst_balls> depth = {-0.62, 0.42, -0.3, 0.66, -0.5, 0.25, -0.66, 0.5, -0.2, 0.58};
    const double spread = 0.85 * (1.0 - std::pow(1.0 - s, 4.0)) + 0.15 * s;
    const double reach = 0.15 + burst_reach * spread;
    std::array<Ball, burst_balls> balls{};
    for (int k = 0; k < burst_balls; ++k) {
        const double angle = 2 * pi * k / burst_balls + 0.3 + burst_turn * spread;
        const double z = depth[static_cast<std::size_t>(k)];
        const double across = std::sqrt(1.0 - z * z);
        const Vec3 d{across * std::cos(angle), burst_flat * across * std::sin(angle), z};
        balls[static_cast<std::size_t>(k)] = {Vec3{0, 0, burst_distance} + d * reach, burst_ball_radius};
    }
    return balls;
}

void frame_burst(double s, Canvas& c) {
    draw_ring(c, 160, 96, 18 + 170 * std::pow(s, 0.6), 6 + 8 * s, 0.9 * (1.0 - 0.45 * s));
    draw_ring(c, 160, 96, 8 + 100 * std::pow(s, 0.8), 4 + 5 * s, 0.6 * (1.0 - 0.4 * s));
    const std::array<Ball, burst_balls> balls = burst_balls_at(s);
    const Vec3 light = normalise(key_light);
    for (int y = 0; y < Canvas::height; ++y) {
        for (int x = 0; x < Canvas::width; ++x) {
            const Vec3 ray = normalise({(x + 0.5 - 160) / burst_focal, (96 - y - 0.5) / burst_focal, 1.0});
            // The nearest ball the ray meets, and how far along the ray.
            double nearest = 1e30;
            const Ball* hit = nullptr;
            std::array<double, burst_balls> along{}, miss2{};  // per ball, for both passes
            for (std::size_t i = 0; i < balls.size(); ++i) {
                const Ball& ball = balls[i];
                along[i] = dot(ray, ball.centre);
                miss2[i] = dot(ball.centre, ball.centre) - along[i] * along[i];
                const double r2 = ball.radius * ball.radius;
                if (miss2[i] > r2) continue;
                const double t = along[i] - std::sqrt(r2 - miss2[i]);
                if (t < nearest) {
                    nearest = t;
                    hit = &ball;
                }
            }
            // Black where the ray passes just outside a ball that lies in
            // front of what it meets: the ball's outline.
            bool outline = false;
            for (std::size_t i = 0; i < balls.size(); ++i) {
                const Ball& ball = balls[i];
                if (&ball == hit) continue;
                const double miss = std::sqrt(std::max(0.0, miss2[i]));
                const double band = burst_outline * along[i] / burst_focal;
                if (miss >= ball.radius && miss < ball.radius + band && along[i] - ball.radius < nearest) outline = true;
            }
            const auto k = static_cast<std::size_t>(y * Canvas::width + x);
            if (outline) {
                c.grey[k] = 0.0;
                continue;
            }
            if (hit == nullptr) continue;
            const Vec3 p = ray * nearest;
            const Vec3 n = normalise(p - hit->centre);
            const double diffuse = std::max(0.0, dot(n, light));
            const Vec3 reflected = n * (2.0 * dot(n, light)) - light;
            const double highlight = diffuse > 0 ? std::pow(std::max(0.0, dot(reflected, ray * -1.0)), 20.0) : 0.0;
            // Nearer balls brighter: full at the nearest depth they reach,
            // two thirds at the farthest.
            const double near = std::clamp(1.0 - 0.12 * (hit->centre.z - burst_distance + 1.0), 0.66, 1.0);
            c.grey[k] = std::min(1.0, near * (0.2 + 0.8 * diffuse) + 0.6 * highlight);
        }
    }
    // The flash: a white disc with a glow round it, over everything, shrinking
    // and fading within the first five frames.
    const double flash = std::max(0.0, 1.0 - s / 0.06);
    if (flash > 0) {
        const double disc = 20 + 40 * flash;
        for (int y = 0; y < Canvas::height; ++y) {
            for (int x = 0; x < Canvas::width; ++x) {
                const double d = std::hypot(x + 0.5 - 160, y + 0.5 - 96);
                const double glow = d < disc ? 1.0 : gauss((d - disc) / (10 + 30 * flash));
                double& g = c.grey[static_cast<std::size_t>(y * Canvas::width + x)];
                g = std::max(g, std::min(1.0, 1.3 * flash) * glow);
            }
        }
    }
}

constexpr double lit_side_mark = 0.56;
constexpr double shaded_side_mark = 0.52;

// The tone of one of the block's triangles, seen turned by `turn`: the top
// solid white (1), a side face a mark saying which side it is, the side
// toward the light (left) lit_side_mark and the other shaded_side_mark; the
// marks are replaced by shade_sides with a density that falls down the face.
// A rounded edge takes the darker of the tones of its faces in view: a
// groove of another density would be smeared by the blur into a band as
// wide as the window.
double block_face_tone(const Mesh& block, const std::array<int, 3>& t, const Mat3& turn) {
    const Vec3 p = (block.points[static_cast<std::size_t>(t[0])] + block.points[static_cast<std::size_t>(t[1])] +
                    block.points[static_cast<std::size_t>(t[2])]) *
                   (1.0 / 3.0);
    const double largest = std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)});
    const auto face_tone = [&turn](Vec3 axis) {
        const Vec3 n = turn * normalise(axis);
        if (n.z > 0) return 1.0;  // a face turned away: its edge with a face in view is that face's outline
        if (n.y > 0.6) return 1.0;
        return n.x < 0 ? lit_side_mark : shaded_side_mark;
    };
    double tone = 1.0;
    if (std::abs(p.x) > 0.9 || std::abs(p.x) >= largest) tone = std::min(tone, face_tone({p.x, 0, 0}));
    if (std::abs(p.y) > 0.9 || std::abs(p.y) >= largest) tone = std::min(tone, face_tone({0, p.y, 0}));
    if (std::abs(p.z) > 0.9 || std::abs(p.z) >= largest) tone = std::min(tone, face_tone({0, 0, p.z}));
    return tone;
}

// Replaces the marks of the block's side faces with hairline densities that
// fall in eight even steps from the sides' top row to their bottom row, the
// same along each row so that the blur along the rows turns them into an
// even grey: the side toward the light from 0.70 to 0.50, the other from
// 0.64 to 0.44. The show blurs the block with a window w of 10 to 60
// pixels, where a lit pixel counts 255 / w (truncated), so a density d gives
// a level of 208 d to 255 d, depending on w; the contrast ramp then shows
// levels 121 to 135 as greys. A face of one density would jump in and out of
// that band as a whole when the window swings; the steps lie closer together
// than the band is wide, so every window finds the band on each face: white
// steps above, a grey step, black below, and as the window changes the grey
// step moves up or down the face. Within a step every row is the same, which
// keeps the grey step's edges level where a smooth fall would leave them
// ragged, a different row in each column. Under the plain ramp the faces
// read as lit from above, the light falling off downward.
// `owner` names the solid each pixel shows (0 for none): every solid takes
// the eight steps over its own sides' rows, so a small block far above or
// below the large one is shaded as fully as the large one.
void shade_sides(Canvas& c, const std::vector<std::uint8_t>& owner) {
    struct Side {
        double mark, top, bottom;
    };
    const std::array<Side, 2> sides = {{{lit_side_mark, 0.70, 0.50}, {shaded_side_mark, 0.64, 0.44}}};
    const auto side_at = [&c, &sides](std::size_t k) -> const Side* {
        if (c.depth[k] >= 1e29) return nullptr;
        for (const Side& side : sides) {
            if (std::abs(c.grey[k] - side.mark) < 1e-9) return &side;
        }
        return nullptr;
    };
    const std::uint8_t solids = owner.empty() ? 0 : *std::max_element(owner.begin(), owner.end());
    for (std::uint8_t solid = 1; solid <= solids; ++solid) {
        // The steps are counted over the rows of both sides together, so that
        // in every row the two sides take the same step and differ by 0.06:
        // enough for column_screen to start each side's hairlines afresh at
        // its edge, the same in every row of the step.
        int first = Canvas::height;
        int last = -1;
        for (int y = 0; y < Canvas::height; ++y) {
            for (int x = 0; x < Canvas::width; ++x) {
                const auto k = static_cast<std::size_t>(y * Canvas::width + x);
                if (owner[k] == solid && side_at(k) != nullptr) {
                    first = std::min(first, y);
                    last = std::max(last, y);
                }
            }
        }
        for (int y = first; y <= last; ++y) {
            const double down =
                last > first ? std::min(7.0, std::floor(8.0 * (y - first) / (last - first + 1))) / 7.0 : 0.0;
            for (int x = 0; x < Canvas::width; ++x) {
                const auto k = static_cast<std::size_t>(y * Canvas::width + x);
                if (owner[k] != solid) continue;
                if (const Side* side = side_at(k)) c.grey[k] = side->top + (side->bottom - side->top) * down;
            }
        }
    }
}

// Clears every lit pixel of `frame` whose pixels above and below are both
// dark: the one-row slivers that a line leaves where a face's edge cuts it
// across, which the presentation's half-level second rows would show as a
// comb.
void drop_single_rows(std::uint8_t* frame) {
    const auto lit = [](const std::vector<std::uint8_t>& copy, int x, int y) {
        return y >= 0 && y < Canvas::height && (copy[static_cast<std::size_t>(y * 40 + x / 8)] >> (x % 8) & 1) != 0;
    };
    const std::vector<std::uint8_t> copy(frame, frame + Canvas::height * 40);
    for (int y = 0; y < Canvas::height; ++y) {
        for (int x = 0; x < Canvas::width; ++x) {
            if (lit(copy, x, y) && !lit(copy, x, y - 1) && !lit(copy, x, y + 1)) {
                frame[y * 40 + x / 8] = static_cast<std::uint8_t>(frame[y * 40 + x / 8] & ~(1u << (x % 8)));
            }
        }
    }
}

// ---- 1: a cube with rounded edges, seen from above one corner so that
// three faces are always in view: the top lit full, the left side half and
// the right side little, from the light at the upper left. It turns by 28
// degrees about its upright axis, never face-on (where the top's edges would
// run along the rows and cut the engraved lines to single rows), rocks a little
// from side to side and stays in the middle of the frame. A small cube
// circles it once in each run through the frames, so that the picture
// changes over the 15 seconds it plays.
// Shown through a blur along the rows whose window swings between 10 and 60
// pixels, first under the plain ramp and then under the contrast ramp, which
// shows every blurred run more than about half lit as white: its faces are
// shaded in upright hairlines (column_screen), which the blur turns into the
// face's grey while keeping its upper and lower edges sharp; the side faces'
// densities fall down the face across the contrast ramp's greys
// (shade_sides). The big cube is wide enough (about 90 pixels) for a window
// of 60 to fit inside it, so that it keeps its white top and grey sides
// there under the contrast ramp too.
// The blur spreads every edge by up to 30 pixels to each side, so two
// solids side by side read as two only with more than 60 pixels of black
// between them, while solids in different rows never mix at all. So the
// small cube keeps far out at the sides, and passes in front of the big one
// below it, while the big one leaps over it, and behind it above it:
// wherever the two are closer than that along the rows, they share no row.
constexpr double block_tilt = 0.8;        // radians: how far both cubes lean their tops toward the camera
constexpr double block_size = 0.7;        // the big cube's half side, units
constexpr double block_distance = 6.4;    // from the camera
constexpr double block_floor_y = -0.075;  // its centre's height while it stands on the floor
constexpr double block_leap = 0.97;       // how much higher it leaps while the small cube passes under it
constexpr double moon_size = 0.25;        // the small cube's half side
constexpr double moon_reach = 2.73;       // to either side of the big cube at the orbit's sides
constexpr double moon_height = 0.457;     // the orbit's centre above the camera's axis
constexpr double moon_rise = 1.153;       // below that in front, above it behind
constexpr double moon_depth = 0.6;        // nearer the camera in front, farther behind
constexpr double moon_hurry = 0.12;       // how much faster it passes in front and behind than at the sides
constexpr double moon_squareness = 0.7;   // 1: an ellipse; below 1, squarer

void frame_block(double s, Canvas& c) {
    const Mesh block = make_surface(128, 96, [](double u, double v) {
        const Vec3 d = sphere_direction(u, v);
        const double n = 14.0;
        const double k = std::pow(std::pow(std::abs(d.x), n) + std::pow(std::abs(d.y), n) + std::pow(std::abs(d.z), n),
                                  -1.0 / n);
        return d * k;
    });
    const double swing = std::sin(2 * pi * s);
    const Mat3 turn = rotate_x(-block_tilt) * rotate_z(0.12 * swing) * rotate_y(0.5 * s + 0.54);  // 31 to 59 degrees: never face-on
    // The small cube's way round: at the right at s = 0, in front at 0.25, at
    // the left at 0.5 and behind at 0.75, lingering at the sides and
    // hurrying past the front and the back. Its way is squarer than an
    // ellipse (`squared` lifts the cosine and the sine toward 1), so that it
    // is well down (or up) before it comes in from the side.
    const double orbit = 2 * pi * s - moon_hurry * pi * std::sin(4 * pi * s);
    const auto squared = [](double v) { return std::copysign(std::pow(std::abs(v), moon_squareness), v); };
    const Vec3 moon_at{moon_reach * squared(std::cos(orbit)), moon_height - moon_rise * squared(std::sin(orbit)),
                       block_distance - moon_depth * std::sin(orbit)};
    // The big cube leaps once in each run through the frames, up from the
    // floor as the small cube comes round to the front and down once it has
    // passed under it: motion up and down, which the blur along the rows
    // leaves sharp.
    const double from_front = std::abs(s - 0.25);
    const double hop = block_leap * (1.0 - smooth(0.1, 0.24, from_front));
    const double block_x = 0.08 * swing;
    const double shadow_x = 160 + 300 * block_x / block_distance;
    const double shadow_depth = 0.9 - 0.6 * hop;
    // The floor: a pool of light with the block's shadow in it, brightest
    // under the block and fading to black at the sides; the shadow smaller
    // and fainter while the block is in the air.
    for (int y = 0; y < Canvas::height; ++y) {
        for (int x = 0; x < Canvas::width; ++x) {
            const double pool = std::max(0.0, 0.95 * gauss(std::hypot((x + 0.5 - 160) / 90, (y + 0.5 - 180) / 22)) - 0.12);
            const double shadow =
                1.0 - shadow_depth * gauss(std::hypot((x + 0.5 - shadow_x) / (34 - 14 * hop), (y + 0.5 - 174) / 7));
            c.grey[static_cast<std::size_t>(y * Canvas::width + x)] = y > 150 ? pool * shadow : 0.0;
        }
    }
    // The block painted with the tones its faces take when turned by `facing`,
    // and scaled by `size`.
    const auto painted = [&block](const Mat3& facing, double size) {
        Mesh mesh = block;
        for (const auto& t : mesh.triangles) mesh.paint.push_back(block_face_tone(mesh, t, facing));
        for (Vec3& point : mesh.points) point = point * size;
        return mesh;
    };
    Material m;  // the paint is the light: one flat tone per face
    m.ambient = 1.0;
    m.diffuse = 0.0;
    m.specular = 0.0;
    m.rim = 0.0;
    draw_mesh(c, painted(turn, block_size), turn, {block_x, block_floor_y + hop, block_distance}, m, block_light);
    // The pixels each cube shows: the big one's, then those the small one
    // draws over the empty canvas.
    std::vector<std::uint8_t> owner(c.depth.size(), 0);
    for (std::size_t k = 0; k < owner.size(); ++k) owner[k] = c.depth[k] < 1e29 ? 1 : 0;
    const std::vector<double> before = c.depth;
    // The small cube turns the other way, from 72 to 20 degrees, and is
    // painted the same way.
    const Mat3 moon_turn = rotate_x(-block_tilt) * rotate_y(1.25 - 0.9 * s);
    draw_mesh(c, painted(moon_turn, moon_size), moon_turn, moon_at, m, block_light);
    for (std::size_t k = 0; k < owner.size(); ++k) {
        if (c.depth[k] != before[k]) owner[k] = 2;
    }
    shade_sides(c, owner);
}

// ---- 2: a large barrel of black and white checks, hopping and turning.
// The show reverses it every fourth row, on the beat, so it mostly plays
// frames 0 to 12 (from 600) and 12 to 24 (from 700, through the block warp):
// between two reversals it turns by one check, and it hops, landing on the
// frames the reversals turn it at. Lit in two tones: the white checks go
// black where the light leaves them, and a gloss shows on the black ones, so
// it reads as a solid; a black outline sets it off from a white halo. It
// fills most of the frame, and most of the part the block warp magnifies, so
// the warp cuts its checks, each wider than a tile, into blocks that slide as
// it turns.
constexpr int barrel_checks = 6;  // checks around the barrel
constexpr int barrel_bands = 3;   // checks along the axis
constexpr int beat_frames = 12;   // frames between two reversals
constexpr double barrel_turn_per_frame = 2 * pi / barrel_checks / beat_frames;  // one check per beat
constexpr double barrel_hop = 0.16;       // units, at the top of a hop
constexpr double barrel_tilt = 0.35;      // radians: the lid in view
constexpr double barrel_distance = 9.4;   // units from the camera, seen through a long lens
constexpr double barrel_focal = 560.0;    // pixels per unit at distance 1
const Vec3 barrel_light{-0.5, 0.5, -0.7};   // toward the light: upper left, mostly in front
const Vec3 barrel_gloss{-0.76, -0.5, -0.41};  // a light whose reflection lands on the barrel's left, halfway up

void frame_column(int i, Canvas& c, std::uint8_t* frame) {
    constexpr int nu = barrel_checks * 12, nv = barrel_bands * 12;
    constexpr double radius = 1.5, half_height = 1.0, bulge = 0.2;
    const auto side_radius = [](double h) { return radius * (1.0 - bulge * h * h); };
    Mesh barrel = make_surface(nu, nv, [&side_radius](double u, double v) {
        const double theta = 2 * pi * u;
        const double h = 2 * v - 1;  // -1..1 along the axis
        return Vec3{side_radius(h) * std::cos(theta), half_height * h, side_radius(h) * std::sin(theta)};
    });
    // The lid: white, inside a black hoop (its outer fifth) that keeps it
    // apart from the white checks below it.
    constexpr int lid_rings = 5;
    const Mesh lid = make_surface(nu, lid_rings, [&side_radius](double u, double v) {
        const double theta = 2 * pi * u;
        return Vec3{side_radius(1.0) * v * std::cos(theta), half_height, side_radius(1.0) * v * std::sin(theta)};
    });
    const std::size_t side_triangles = barrel.triangles.size();
    append_mesh(barrel, lid, Mat3{}, {});
    // Checks follow the mesh cells, so their borders are sharp.
    std::vector<bool> white_check;
    for (std::size_t t = 0; t < barrel.triangles.size(); ++t) {
        const bool side = t < side_triangles;
        const int cell = static_cast<int>((side ? t : t - side_triangles) / 2);
        white_check.push_back(side ? ((cell % nu) * barrel_checks / nu + (cell / nu) * barrel_bands / nv) % 2 == 0
                                   : cell / nu < lid_rings - 1);
    }
    const double hop = barrel_hop * std::abs(std::sin(pi * i / beat_frames));
    const Mat3 turn = rotate_x(-barrel_tilt) * rotate_y(barrel_turn_per_frame * i);
    const Vec3 offset{0, hop - 0.14, barrel_distance};
    // Behind it, a white halo and four broad white rays around it that turn
    // slowly the other way.
    constexpr int rays = 4;
    for (int y = 0; y < Canvas::height; ++y) {
        for (int x = 0; x < Canvas::width; ++x) {
            const double a = std::atan2(y + 0.5 - 96, x + 0.5 - 160) + 0.02 * i;
            const bool halo = std::hypot((x + 0.5 - 160) / 135, (y + 0.5 - 96) / 112) < 1;
            c.grey[static_cast<std::size_t>(y * Canvas::width + x)] = halo || std::sin(rays * a) > 0.3 ? 1.0 : 0.0;
        }
    }
    // The white checks in the key light, and the black ones in the gloss
    // alone, each drawn with the other kind painted out; a pixel is white
    // where either is bright.
    const Material matte{.ambient = 0.15, .diffuse = 0.85, .specular = 0.0, .rim = 0.0};
    const Material gloss{.ambient = 0.0, .diffuse = 0.0, .specular = 1.0, .shininess = 24, .rim = 0.0};
    Canvas shine;
    barrel.paint.clear();
    for (const bool white : white_check) barrel.paint.push_back(white ? 0.0 : 1.0);
    draw_mesh(shine, barrel, turn, offset, gloss, barrel_gloss, barrel_focal);
    barrel.paint.clear();
    for (const bool white : white_check) barrel.paint.push_back(white ? 1.0 : 0.0);
    draw_mesh(c, barrel, turn, offset, matte, barrel_light, barrel_focal);
    // Where the surface turns away from view, black: the checks there, seen
    // edge on, would be slivers; the black widens the outline over them.
    const Material grazing{.ambient = 0.0, .diffuse = 0.0, .specular = 0.0, .rim = 1.0};
    Canvas edge;
    barrel.paint.clear();
    draw_mesh(edge, barrel, turn, offset, grazing, barrel_light, barrel_focal);
    for (std::size_t k = 0; k < c.grey.size(); ++k) {
        c.grey[k] = edge.grey[k] > 0.6 ? 0.0 : std::max(c.grey[k], shine.grey[k]);
    }
    // A black outline between the halo and the barrel keeps its shape apart:
    // the covered area widened by `gap` pixels (a square, in two passes).
    constexpr int gap = 7;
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
    threshold(c, frame, 0.35);
}

// ---- 3: a ring (torus) rocking and tumbling, always tilted at least a
// third of the way toward the viewer so that it never shows as a thin
// strip, and small enough that its whole outline stays within the 192
// visible rows. Shown only under the contrast ramp through a blur of 10,
// where a lit pixel counts 25: a run of ten pixels with six or more lit is
// white, with exactly five a grey (level 125, inside the ramp's greys 121 to
// 135), with four or fewer black. So it is cut in three tones, like a
// stencil: the lit side white, the rest of the ring every other pixel lit
// (five in every ten, whatever the run's start), and nothing black but the
// hole and the background, so that its whole outline shows.
constexpr double torus_lit = 0.5;  // above this light, white

void frame_torus(double s, Canvas& c) {
    const Mesh torus = make_surface(72, 36, [](double u, double v) {
        const double a = 2 * pi * u, b = 2 * pi * v;
        const double big = 1.1, small = 0.5;
        return Vec3{(big + small * std::cos(b)) * std::cos(a), small * std::sin(b), (big + small * std::cos(b)) * std::sin(a)};
    });
    const double tilt = 0.75 + 0.4 * std::sin(pi * s);  // radians from edge-on: 43 to 66 degrees
    const Mat3 turn = rotate_z(0.5 * std::sin(2 * pi * s) - 0.25) * rotate_y(0.5 * std::cos(pi * s)) * rotate_x(-tilt);
    // Lit from the upper left and in front, with a gloss, so that the white
    // part is a broad crescent that slides round the ring as it tumbles.
    Material m;
    m.ambient = 0.0;
    m.diffuse = 1.0;
    m.specular = 0.5;
    m.shininess = 30;
    m.rim = 0.0;
    draw_mesh(c, torus, turn, {0.25 * std::sin(2 * pi * s), 0, 6.0}, m, key_light);
    for (std::size_t k = 0; k < c.grey.size(); ++k) {
        if (c.depth[k] < 1e29) c.grey[k] = c.grey[k] > torus_lit ? 1.0 : 0.5;
    }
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

// Inside an ellipse of half axes a and b about (x, y)? (Face coordinates.)
bool within(double fx, double fy, double x, double y, double a, double b) {
    const double u = (fx - x) / a, v = (fy - y) / b;
    return u * u + v * v < 1.0;
}

// How much light the skin at direction `d` gives back: black pupils, nostrils
// and mouth, dark sockets and brows, light whites of the eyes; for the old
// man the strands of his beard and moustache. Bold features, several pixels
// wide on the screen, so the face reads through the trail and the warp.
double face_paint(bool old_man, Vec3 d) {
    const double fx = d.x, fy = d.y;
    if (d.z > -0.25) return 1.0;  // the back and the sides of the head
    const double ax = std::abs(fx);
    if (within(ax, fy, 0.29, 0.14, 0.045, 0.045)) return 1.5;  // a glint in each eye
    if (within(ax, fy, 0.3, 0.17, 0.23, 0.21)) return 0.0;     // sockets and brows
    if (within(ax, fy, 0.07, -0.12, 0.05, 0.035)) return 0.0;  // nostrils
    if (old_man) {
        if (within(ax, fy, 0.14, -0.245, 0.17, 0.05)) return 1.4;  // moustache
        if (within(fx, fy, 0.0, -0.34, 0.14, 0.04)) return 0.0;    // mouth
        if (fy < -0.3) {  // beard: broad light strands with dark gaps between
            return std::sin(28 * fx + 5 * fy) > -0.2 ? 1.4 : 0.0;
        }
        return 1.0;
    }
    if (within(fx, fy, 0.0, -0.34, 0.28, 0.09)) return 0.0;  // mouth
    return 1.0;
}

Mesh head_mesh(bool old_man) {
    constexpr int nu = 200, nv = 140;
    Mesh mesh = make_surface(nu, nv, [old_man](double u, double v) { return head_point(old_man, sphere_direction(u, v)); });
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const int cell = static_cast<int>(t / 2);
        const double u = (cell % nu + 0.5) / nu, v = (cell / nu + 0.5) / nv;
        mesh.paint.push_back(face_paint(old_man, sphere_direction(u, v)));
    }
    return mesh;
}

// Where the finale's zoom trail enlarges from (screen pixels). Each update
// it keeps nine tenths of the last picture, enlarged by about 5 % about this
// point, and adds a fifth of the new frame: whatever lies nearer this point
// is carried outward over what lies beyond it, so a head off to one side
// leaves a bright fan on one side and a hard black edge on the other.
constexpr double trail_centre_x = 160, trail_centre_y = 120;
constexpr double head_focal = 300.0;  // pixels per unit at distance 1, as draw_mesh's default

// The offset that puts the head's centre at screen pixel (x, y) at `distance`.
Vec3 head_at(double x, double y, double distance) {
    return {(x - 160) * distance / head_focal, (96 - y) * distance / head_focal, distance};
}

// The skin's light in five tones, as the fraction of its pixels lit: the
// trail sums a still density d to a level of about 510 d, so only the skin
// facing the light is solid (and settles at full white), the lit skin two
// fifths (near white), the half-lit skin a fifth (near half grey), the skin
// turning away a few pixels (a dark grey that still shows the outline). The
// earlier stencil of white and a quarter, seen nearer, burnt out: its white
// filled most of the face and the trail's glow filled the rest. The random
// thresholds are the same in every frame: without a pattern the dither
// gives no moire where the trail enlarges it over itself, and fixed, it does
// not flicker as grain.
double skin_density(double light) {
    if (light > 0.74) return 1.0;
    if (light > 0.55) return 0.4;
    if (light > 0.3) return 0.2;
    if (light > 0.12) return 0.07;
    return 0.0;
}

void draw_head(const Mesh& head, const Mat3& turn, Vec3 offset, Canvas& c, std::uint8_t* frame, std::uint32_t seed) {
    Material m;
    m.ambient = 0.1;
    m.diffuse = 0.9;
    m.specular = 0.2;
    m.shininess = 16;
    m.rim = 0.0;
    draw_mesh(c, head, turn, offset, m, head_light, head_focal);
    for (double& v : c.grey) v = skin_density(v);
    dither_noise(c, frame, seed);
}

// ---- 4: a bald head turning from one side to the other, large and with its
// nose near the trail's centre, so the trail's enlarged copies of the last
// pictures spread out around it evenly, and the block warp, which magnifies
// the middle of the picture twice in tiles of 40 pixels, shows its eye
// sockets and mouth as large dark shapes. The heads ease in and out of
// their turns and turn only so far that both eyes stay in view.
double ease(double s) { return 0.5 - 0.5 * std::cos(pi * s); }

void frame_head_turn(double s, Canvas& c, const Mesh& head, std::uint8_t* frame) {
    const double look = ease(s) - 0.5;  // -0.5..0.5
    const Mat3 turn = rotate_z(-0.25 * look) * rotate_y(1.1 * look) * rotate_x(0.1 - 0.2 * std::sin(pi * s));
    draw_head(head, turn, head_at(trail_centre_x + 12 * look, trail_centre_y - 8 - 4 * std::sin(pi * s), 3.9), c, frame, 4000u);
}

// ---- 5: a glowing banded orb with three moons circling it, and rays of
// light around it that turn and reach out and back. The show advances it
// only on some rows, so every frame moves by a lot: the rays turn by a sixth
// of their spacing, the moons by nine degrees of their orbit.
void frame_orb(double s, Canvas& c) {
    const double turn = 2 * pi / 16 * 6 * s;
    const double reach = 0.8 + 0.3 * std::sin(4 * pi * s);
    for (int y = 0; y < Canvas::height; ++y) {
        for (int x = 0; x < Canvas::width; ++x) {
            const double dx = x + 0.5 - 160, dy = y + 0.5 - 96;
            const double r = std::hypot(dx, dy);
            const double a = std::atan2(dy, dx);
            const double ray = std::pow(0.5 + 0.5 * std::cos(16 * (a - turn)), 6.0);
            const double small_ray = std::pow(0.5 + 0.5 * std::cos(10 * (a + 0.6 * turn)), 12.0) * 0.6;
            const double fall = std::exp(-r / (150 * reach));
            const double glow = std::exp(-std::pow(std::max(0.0, r - 52) / (16 + 10 * reach), 2));
            c.grey[static_cast<std::size_t>(y * Canvas::width + x)] =
                std::clamp((ray + small_ray) * fall * smooth(40, 70, r) + 0.7 * glow * smooth(40, 56, r), 0.0, 1.0);
        }
    }
    Material m;
    m.ambient = 0.2;
    m.specular = 0.9;
    m.rim = 0.6;
    constexpr int nu = 48, nv = 32, bands = 6;
    Mesh orb = sphere_mesh(1.0, nu, nv);
    for (std::size_t t = 0; t < orb.triangles.size(); ++t) {  // bands running around it, slanted
        const int cell = static_cast<int>(t / 2);
        const int band = (cell / nu * bands / nv + cell % nu * 2 / nu) % 2;
        orb.paint.push_back(band == 0 ? 1.0 : 0.3);
    }
    draw_mesh(c, orb, rotate_z(0.12) * rotate_y(2 * pi * s), {0, 0, 6.0}, m, {-0.3, 0.5, -0.8}, 300.0);
    const Mesh moon = sphere_mesh(0.22, 16, 12);
    for (int k = 0; k < 3; ++k) {
        const double orbit = 2 * pi * (s + k / 3.0);
        const Vec3 at = {1.75 * std::cos(orbit), 0.45 * std::sin(orbit) * 0.5 - 0.15 * std::cos(orbit), 1.2 * std::sin(orbit)};
        draw_mesh(c, moon, Mat3{}, Vec3{0, 0, 6.0} + at, m, {-0.3, 0.5, -0.8}, 300.0);
    }
}

// ---- 6: an old bearded head nodding as it looks from one side to the
// other, leaning into the look, its face near the trail's centre like the
// bald head's and its beard's strands running down and out from it, the way
// the trail carries them.
void frame_head_nod(double s, Canvas& c, const Mesh& head, std::uint8_t* frame) {
    const double look = ease(s) - 0.5;
    const Mat3 turn = rotate_z(0.2 * look) * rotate_x(-0.05 + 0.45 * std::sin(pi * s) - 0.2) * rotate_y(-1.0 * look);
    draw_head(head, turn, head_at(trail_centre_x - 12 * look, trail_centre_y - 20 + 4 * std::sin(pi * s), 4.3), c, frame, 6000u);
}

}  // namespace

Bytes make_animation(int number) {
    const int frames = scenes::frame_count[static_cast<std::size_t>(number)];
    Bytes out(static_cast<std::size_t>(frames) * assets::animation_frame_bytes, 0);
    const Mesh bald = number == 4 ? head_mesh(false) : Mesh{};
    const Mesh bearded = number == 6 ? head_mesh(true) : Mesh{};
    for (int i = 0; i < frames; ++i) {
        const double s = static_cast<double>(i) / (frames - 1);
        Canvas canvas;
        std::uint8_t* frame = &out[static_cast<std::size_t>(i) * assets::animation_frame_bytes];
        switch (number) {
            case 0: frame_burst(s, canvas); dither_rows(canvas, frame); break;
            case 1: frame_block(s, canvas); column_screen(canvas, frame); drop_single_rows(frame); break;
            case 2: frame_column(i, canvas, frame); break;
            case 3: frame_torus(s, canvas); column_screen(canvas, frame); drop_single_rows(frame); break;
            case 4: frame_head_turn(s, canvas, bald, frame); break;
            case 5: frame_orb(s, canvas); dither_rows(canvas, frame); break;
            case 6: frame_head_nod(s, canvas, bearded, frame); break;
            default: break;
        }
    }
    return out;
}

}  // namespace content
