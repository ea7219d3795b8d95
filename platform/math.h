#pragma once
// Small value types of the scene: vectors, colours and rectangles.
#include <cmath>
#include <cstdint>

namespace platform {

// Game seconds to whole microseconds, rounded half away from zero as llround does; 0 for no time.
// Below 2^52 x - trunc(x) is exact, so the half-way test needs no library call.
inline std::int64_t SecondsToUs(double seconds) {
    if (!(seconds > 0)) return 0;
    const double x = seconds * 1e6;
    if (!(x < 4503599627370496.0)) return std::llround(x);  // 2^52 and above: whole numbers
    const auto i = static_cast<std::int64_t>(x);
    return x - static_cast<double>(i) >= 0.5 ? i + 1 : i;
}

struct Vec2 {
    float x = 0, y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2 a, Vec2 b) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vec3 operator*(float s, Vec3 a) { return a * s; }
    friend bool operator==(Vec3 a, Vec3 b) = default;
    // Component-wise product (scales).
    static Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(Color a, Color b) = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

// Affine transform as a 3x4 matrix (rotation/scale in the 3x3 part, translation in the last column).
struct Matrix {
    float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    static Matrix TRS(Vec3 t, Vec3 eulerDegrees, Vec3 s);
    Matrix operator*(const Matrix& o) const;
    Vec3 Apply(Vec3 p) const {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
    }
    Matrix Inverse() const;
};

}  // namespace platform
