// The window's screen-space cut of a world quad to the view: what is drawn stays within the view and its
// margin, and maps the same texture coordinates as the uncut quad would.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/gui/EditorWindow.h"

namespace {

using Engine::ScreenVertex;

constexpr float kW = 1280, kH = 800, kM = Engine::kViewClipMargin;

// An axis-aligned screen rectangle x0..x1 by y0..y1 with u running 0..1 along x and v along y.
void Rect(float x0, float y0, float x1, float y1, ScreenVertex (&q)[4]) {
    q[0] = {x0, y1, 0, 1};
    q[1] = {x1, y1, 1, 1};
    q[2] = {x1, y0, 1, 0};
    q[3] = {x0, y0, 0, 0};
}

double Area(const std::vector<ScreenVertex>& v, const std::vector<int>& idx) {
    double a = 0;
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        const ScreenVertex &p = v[static_cast<std::size_t>(idx[i])],
                           &q = v[static_cast<std::size_t>(idx[i + 1])],
                           &r = v[static_cast<std::size_t>(idx[i + 2])];
        a += std::abs((double(q.x) - p.x) * (double(r.y) - p.y) - (double(q.y) - p.y) * (double(r.x) - p.x)) /
             2;
    }
    return a;
}

TEST(ViewClip, WhatIsDrawnStaysInTheViewAndKeepsItsTextureCoordinates) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float x0, y0, x1, y1;
        double area;  // on screen after the cut
    } cases[] = {
        {"inside", 100, 100, 300, 200, 200.0 * 100},
        {"a whole-map picture seen close", -4e5f, -3e5f, 5e5f, 6e5f, (kW + 2 * kM) * (kH + 2 * kM)},
        {"across the left edge", -1e6f, 100, 100, 200, (100 + kM) * 100.0},
        {"left of the view", -1e6f, 0, -100, kH, 0},
        {"below the view", 0, kH + 100, kW, 1e7f, 0},
        {"not finite", -inf, 0, 100, 100, 0},
        {"not a number", nan, 0, 100, 100, 0},
    };
    for (const Case& c : cases) {
        ScreenVertex q[4];
        Rect(c.x0, c.y0, c.x1, c.y1, q);
        std::vector<ScreenVertex> v;
        std::vector<int> idx;
        Engine::ClipQuadToView(q, kW, kH, 0, 0, v, idx);
        EXPECT_EQ(idx.size() % 3, 0u) << c.what;
        EXPECT_NEAR(Area(v, idx), c.area, c.area * 1e-4 + 1e-3) << c.what;
        for (int i : idx) {
            ASSERT_GE(i, 0) << c.what;
            ASSERT_LT(static_cast<std::size_t>(i), v.size()) << c.what;
        }
        for (const ScreenVertex& p : v) {
            EXPECT_GE(p.x, -kM - 0.01f) << c.what;
            EXPECT_LE(p.x, kW + kM + 0.01f) << c.what;
            EXPECT_GE(p.y, -kM - 0.01f) << c.what;
            EXPECT_LE(p.y, kH + kM + 0.01f) << c.what;
            // The texture coordinate is the uncut rectangle's at that point.
            double u = (double(p.x) - c.x0) / (double(c.x1) - c.x0),
                   w = (double(p.y) - c.y0) / (double(c.y1) - c.y0);
            EXPECT_NEAR(p.u, u, 1e-3) << c.what;
            EXPECT_NEAR(p.v, w, 1e-3) << c.what;
        }
    }
}

// A whole-map picture seen close (a rotated parallelogram reaching hundreds of thousands of pixels out):
// drawn as the whole texels that cover the view, every corner on a texel edge (read back as whole texels
// by the renderer) where the uncut picture has that texel, and near the view.
TEST(ViewClip, AFarPictureShrinksToTheTexelsThatCoverTheView) {
    const int tex = 1008;
    struct Case {
        const char* what;
        float scale;  // pixels a texel
    } cases[] = {{"normal zoom", 200}, {"close", 900}, {"overview", 0.5f}};
    for (const Case& c : cases) {
        // Texel (i, j) at centre + i * e1 + j * e3, centred on the view's middle, turned 26 degrees.
        const double e1x = c.scale * 0.9, e1y = c.scale * 0.45, e3x = -c.scale * 0.9, e3y = c.scale * 0.45;
        const double ox = 640 - (e1x + e3x) * tex / 2, oy = 400 - (e1y + e3y) * tex / 2;
        auto at = [&](double u, double v) {
            return ScreenVertex{float(ox + e1x * u * tex + e3x * v * tex),
                                float(oy + e1y * u * tex + e3y * v * tex), float(u), float(v)};
        };
        ScreenVertex q[4] = {at(0, 1), at(1, 1), at(1, 0), at(0, 0)};
        std::vector<ScreenVertex> v;
        std::vector<int> idx;
        Engine::ClipQuadToView(q, kW, kH, tex, tex, v, idx);
        ASSERT_EQ(idx.size(), 6u) << c.what;
        for (const ScreenVertex& p : v) {
            EXPECT_LE(std::abs(p.x), Engine::kViewSafeReach) << c.what;
            EXPECT_LE(std::abs(p.y), Engine::kViewSafeReach) << c.what;
            // The corner lies where the picture has the texel it names.
            int i = int(p.u * tex), j = int(p.v * tex);
            ScreenVertex want = at(double(i) / tex, double(j) / tex);
            EXPECT_NEAR(p.x, want.x, 0.01 * c.scale + 0.05) << c.what;
            EXPECT_NEAR(p.y, want.y, 0.01 * c.scale + 0.05) << c.what;
        }
        // The part covers the whole view, or is the whole picture when that is smaller.
        const double picture = std::abs(e1x * e3y - e3x * e1y) * tex * tex;
        EXPECT_GE(Area(v, idx), std::min(double(kW) * kH, picture * 0.999)) << c.what;
    }
}

// A mesh triangle comes as a quad whose last two corners are one point: cut far out, it covers the view
// once (the empty second triangle adds nothing).
TEST(ViewClip, ATriangleAsADegenerateQuadDrawsOnce) {
    ScreenVertex q[4] = {{-1e5f, -1e5f, 0, 0}, {3e5f, -1e5f, 1, 0}, {-1e5f, 3e5f, 0, 1}, {-1e5f, 3e5f, 0, 1}};
    std::vector<ScreenVertex> v;
    std::vector<int> idx;
    Engine::ClipQuadToView(q, kW, kH, 0, 0, v, idx);
    EXPECT_EQ(idx.size(), 6u);
    EXPECT_NEAR(Area(v, idx), (kW + 2 * kM) * (kH + 2 * kM), 1);
}

}  // namespace
