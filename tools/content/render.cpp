// The animations' software renderer: meshes, z-buffered triangles with
// interpolated normals, Phong lighting, and the two ditherers.
#include "render.hpp"

#include <algorithm>

#include "assets/blocks.hpp"

namespace content {

Mat3 operator*(const Mat3& a, const Mat3& b) {
    Mat3 m;
    for (int i = 0; i < 3; ++i) {
        const Vec3 row = a.r[static_cast<std::size_t>(i)];
        m.r[static_cast<std::size_t>(i)] = {row.x * b.r[0].x + row.y * b.r[1].x + row.z * b.r[2].x,
                                            row.x * b.r[0].y + row.y * b.r[1].y + row.z * b.r[2].y,
                                            row.x * b.r[0].z + row.y * b.r[1].z + row.z * b.r[2].z};
    }
    return m;
}

Mat3 rotate_x(double a) {
    const double c = std::cos(a), s = std::sin(a);
    Mat3 m;
    m.r = {Vec3{1, 0, 0}, Vec3{0, c, -s}, Vec3{0, s, c}};
    return m;
}

Mat3 rotate_y(double a) {
    const double c = std::cos(a), s = std::sin(a);
    Mat3 m;
    m.r = {Vec3{c, 0, s}, Vec3{0, 1, 0}, Vec3{-s, 0, c}};
    return m;
}

Mat3 rotate_z(double a) {
    const double c = std::cos(a), s = std::sin(a);
    Mat3 m;
    m.r = {Vec3{c, -s, 0}, Vec3{s, c, 0}, Vec3{0, 0, 1}};
    return m;
}

Mesh make_surface(int nu, int nv, const std::function<Vec3(double, double)>& surface) {
    Mesh mesh;
    const auto at = [&](int i, int j) { return static_cast<std::size_t>(j * (nu + 1) + i); };
    for (int j = 0; j <= nv; ++j) {
        for (int i = 0; i <= nu; ++i) {
            mesh.points.push_back(surface(static_cast<double>(i) / nu, static_cast<double>(j) / nv));
        }
    }
    // Normals from a small step in u and v on the surface itself, so seams and
    // poles get the same normal from both sides.
    constexpr double h = 1e-4;
    for (int j = 0; j <= nv; ++j) {
        for (int i = 0; i <= nu; ++i) {
            const double u = static_cast<double>(i) / nu, v = static_cast<double>(j) / nv;
            const double v0 = std::clamp(v, h, 1.0 - h);
            const Vec3 du = surface(u + h, v0) - surface(u - h, v0);
            const Vec3 dv = surface(u, v0 + h) - surface(u, v0 - h);
            mesh.normals.push_back(normalise(cross(du, dv)));
        }
    }
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            const int a = static_cast<int>(at(i, j)), b = static_cast<int>(at(i + 1, j));
            const int c = static_cast<int>(at(i + 1, j + 1)), d = static_cast<int>(at(i, j + 1));
            mesh.triangles.push_back({a, b, c});
            mesh.triangles.push_back({a, c, d});
        }
    }
    return mesh;
}

void append_mesh(Mesh& into, const Mesh& m, const Mat3& turn, Vec3 offset) {
    const int base = static_cast<int>(into.points.size());
    for (std::size_t i = 0; i < m.points.size(); ++i) {
        into.points.push_back(turn * m.points[i] + offset);
        into.normals.push_back(turn * m.normals[i]);
    }
    for (const auto& t : m.triangles) {
        into.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
    }
}

void draw_mesh(Canvas& canvas, const Mesh& mesh, const Mat3& turn, Vec3 offset, const Material& material,
               Vec3 light, double focal) {
    struct Projected {
        double sx, sy, z;
        Vec3 p, n;
    };
    std::vector<Projected> v(mesh.points.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Vec3 p = turn * mesh.points[i] + offset;
        const double z = std::max(p.z, 0.01);
        v[i] = {Canvas::width / 2.0 + focal * p.x / z, Canvas::height / 2.0 - focal * p.y / z, z, p,
                turn * mesh.normals[i]};
    }
    const Vec3 l = normalise(light);
    for (const auto& t : mesh.triangles) {
        const Projected& a = v[static_cast<std::size_t>(t[0])];
        const Projected& b = v[static_cast<std::size_t>(t[1])];
        const Projected& c = v[static_cast<std::size_t>(t[2])];
        const double area = (b.sx - a.sx) * (c.sy - a.sy) - (b.sy - a.sy) * (c.sx - a.sx);
        if (std::abs(area) < 1e-9) continue;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.sx, b.sx, c.sx}))));
        const int x1 = std::min(Canvas::width - 1, static_cast<int>(std::ceil(std::max({a.sx, b.sx, c.sx}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.sy, b.sy, c.sy}))));
        const int y1 = std::min(Canvas::height - 1, static_cast<int>(std::ceil(std::max({a.sy, b.sy, c.sy}))));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double wa = ((b.sx - px) * (c.sy - py) - (b.sy - py) * (c.sx - px)) / area;
                const double wb = ((c.sx - px) * (a.sy - py) - (c.sy - py) * (a.sx - px)) / area;
                const double wc = 1.0 - wa - wb;
                if (wa < 0 || wb < 0 || wc < 0) continue;
                const double z = wa * a.z + wb * b.z + wc * c.z;
                const std::size_t at = static_cast<std::size_t>(y * Canvas::width + x);
                if (z >= canvas.depth[at]) continue;
                canvas.depth[at] = z;
                const Vec3 p = a.p * wa + b.p * wb + c.p * wc;
                Vec3 n = normalise(a.n * wa + b.n * wb + c.n * wc);
                const Vec3 view = normalise(p * -1.0);
                if (dot(n, view) < 0) n = n * -1.0;
                const double diffuse = std::max(0.0, dot(n, l));
                const Vec3 reflected = n * (2.0 * dot(n, l)) - l;
                const double highlight = diffuse > 0 ? std::pow(std::max(0.0, dot(reflected, view)), material.shininess) : 0.0;
                const double edge = 1.0 - std::abs(dot(n, view));
                double value = material.ambient + material.diffuse * diffuse + material.specular * highlight +
                               material.rim * edge * edge;
                if (!mesh.paint.empty()) value *= mesh.paint[static_cast<std::size_t>(&t - mesh.triangles.data())];
                canvas.grey[at] = std::clamp(value, 0.0, 1.0);
            }
        }
    }
}

namespace {

// Sixteen thresholds in bit-reversed order: the first 2^k of them lie evenly
// spread, every 16 / 2^k pixels.
constexpr std::array<int, 16> row_thresholds = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
// Each row starts the sequence 3 pixels further on: at half density the rows
// interleave as a checkerboard, at lower densities as fine diagonal hatching.
constexpr int row_shift = 3;

void set_bit(std::uint8_t* frame, int x, int y) {
    if (x < 0 || y < 0 || x >= Canvas::width || y >= Canvas::height) return;
    frame[y * 40 + x / 8] = static_cast<std::uint8_t>(frame[y * 40 + x / 8] | (1u << (x % 8)));
}

double grey_at(const Canvas& canvas, int x, int y) {
    return canvas.grey[static_cast<std::size_t>(y * Canvas::width + x)];
}

}  // namespace

void dither_rows(const Canvas& canvas, std::uint8_t* frame, RowStart start) {
    std::uint32_t state = 7u;
    for (int y = 0; y < Canvas::height; ++y) {
        int offset = row_shift * y;
        if (start == RowStart::scattered) {
            state = state * 1664525u + 1013904223u;
            offset = static_cast<int>(state >> 28);
        }
        for (int x = 0; x < Canvas::width; ++x) {
            const int k = (x + offset) % 16;
            const double threshold_level = (row_thresholds[static_cast<std::size_t>(k)] + 0.5) / 16.0;
            if (grey_at(canvas, x, y) > threshold_level) set_bit(frame, x, y);
        }
    }
}

void dither_noise(const Canvas& canvas, std::uint8_t* frame, std::uint32_t seed) {
    std::uint32_t state = seed;
    for (int y = 0; y < Canvas::height; ++y) {
        for (int x = 0; x < Canvas::width; ++x) {
            state = state * 1664525u + 1013904223u;
            const double threshold_level = static_cast<double>(state >> 8) / 16777216.0;
            if (grey_at(canvas, x, y) > threshold_level) set_bit(frame, x, y);
        }
    }
}

void line_screen(const Canvas& canvas, std::uint8_t* frame, int period) {
    // The rows of a band by the order in which the line takes them: from the
    // middle out, one side and then the other.
    std::vector<int> rank(static_cast<std::size_t>(period));
    const int middle = period / 2;
    for (int k = 0; k < period; ++k) {
        const int step = (k + 1) / 2;
        const int row = k % 2 == 0 ? middle + step : middle - step;  // middle, middle - 1, middle + 1, ...
        rank[static_cast<std::size_t>((row + period) % period)] = k;
    }
    const double outer = period - 2.0;
    for (int y = 0; y < Canvas::height; ++y) {
        const int r = rank[static_cast<std::size_t>(y % period)];
        for (int x = 0; x < Canvas::width; ++x) {
            const double rows = std::clamp(grey_at(canvas, x, y), 0.0, 1.0) * period;  // lit rows the grey asks for
            bool lit;
            if (rows < 2.0) {
                // The two middle rows, in part: an even spread along the row.
                const double threshold_level = (row_thresholds[static_cast<std::size_t>(x % 16)] + 0.5) / 16.0;
                lit = r < 2 && rows / 2.0 > threshold_level;
            } else if (rows <= outer) {
                lit = r + 0.5 < rows;
            } else {
                const double threshold_level = (row_thresholds[static_cast<std::size_t>(x % 16)] + 0.5) / 16.0;
                lit = r < period - 2 || (rows - outer) / 2.0 > threshold_level;
            }
            if (lit) set_bit(frame, x, y);
        }
    }
}

void column_screen(const Canvas& canvas, std::uint8_t* frame) {
    for (int y = 0; y < Canvas::height; ++y) {
        double count = 0;  // the grey summed along the row up to x
        double before = 0;
        for (int x = 0; x < Canvas::width; ++x) {
            const double g = std::clamp(grey_at(canvas, x, y), 0.0, 1.0);
            // At a step of the grey (an edge between areas) the count starts
            // again from x * g, so that an area of one grey is lit at the
            // same places in every row, whatever lies to its left; along a
            // gradual change it runs on, which keeps the density exact.
            if (std::abs(g - before) > 0.02) count = x * g;
            before = g;
            if (std::floor(count + g) > std::floor(count)) set_bit(frame, x, y);
            count += g;
        }
    }
}

void threshold(const Canvas& canvas, std::uint8_t* frame, double level) {
    for (int y = 0; y < Canvas::height; ++y) {
        for (int x = 0; x < Canvas::width; ++x) {
            if (grey_at(canvas, x, y) > level) set_bit(frame, x, y);
        }
    }
}

}  // namespace content
