#pragma once
// A colour of three float components r, g, b (the range is the user's: 0..1 for
// materials, 0..255 for debug colours of the table logic).
namespace Qv {

struct ColorRgb3f {
    constexpr ColorRgb3f() = default;
    constexpr ColorRgb3f(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}

    friend constexpr bool operator==(const ColorRgb3f& a, const ColorRgb3f& c) { return a.r == c.r && a.g == c.g && a.b == c.b; }
    friend constexpr bool operator!=(const ColorRgb3f& a, const ColorRgb3f& c) { return !(a == c); }

    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

} // namespace Qv
