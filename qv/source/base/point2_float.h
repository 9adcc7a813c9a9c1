/*
 * Coordinate pairs start at zero, and the operators work component by component, each returning a
 * new value and leaving its operands unchanged.
 */
#pragma once
// A two-dimensional point or extent of floats.
namespace Qv {

struct Point2_float {
    constexpr Point2_float() = default;
    constexpr Point2_float(float x_, float y_) : x(x_), y(y_) {}

    // Exact comparison without tolerance: 0.0f equals -0.0f, and a NaN component makes a point
    // unequal even to itself.
    friend constexpr bool operator==(const Point2_float& a, const Point2_float& b) { return a.x == b.x && a.y == b.y; }
    friend constexpr bool operator!=(const Point2_float& a, const Point2_float& b) { return !(a == b); }
    friend constexpr Point2_float operator+(const Point2_float& a, const Point2_float& b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Point2_float operator-(const Point2_float& a, const Point2_float& b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Point2_float operator*(const Point2_float& a, float s) { return {a.x * s, a.y * s}; }

    float x = 0.0f;
    float y = 0.0f;
};

} // namespace Qv
