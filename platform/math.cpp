#include "platform/math.h"

namespace platform {

Matrix Matrix::TRS(Vec3 t, Vec3 e, Vec3 s) {
    // Euler angles apply as Z, then X, then Y (a 2D scene only ever turns around Z).
    const float d = 3.14159265358979f / 180.0f;
    // Most objects are not turned: cos 0 and sin 0 are exactly 1 and 0, so skipping them
    // changes no bit of the result.
    const float cx = e.x == 0 ? 1.0f : std::cos(e.x * d), sx = e.x == 0 ? 0.0f : std::sin(e.x * d);
    const float cy = e.y == 0 ? 1.0f : std::cos(e.y * d), sy = e.y == 0 ? 0.0f : std::sin(e.y * d);
    const float cz = e.z == 0 ? 1.0f : std::cos(e.z * d), sz = e.z == 0 ? 0.0f : std::sin(e.z * d);
    // R = Ry * Rx * Rz
    const float r00 = cy * cz + sy * sx * sz, r01 = -cy * sz + sy * sx * cz, r02 = sy * cx;
    const float r10 = cx * sz, r11 = cx * cz, r12 = -sx;
    const float r20 = -sy * cz + cy * sx * sz, r21 = sy * sz + cy * sx * cz, r22 = cy * cx;
    Matrix r;
    r.m[0][0] = r00 * s.x; r.m[0][1] = r01 * s.y; r.m[0][2] = r02 * s.z; r.m[0][3] = t.x;
    r.m[1][0] = r10 * s.x; r.m[1][1] = r11 * s.y; r.m[1][2] = r12 * s.z; r.m[1][3] = t.y;
    r.m[2][0] = r20 * s.x; r.m[2][1] = r21 * s.y; r.m[2][2] = r22 * s.z; r.m[2][3] = t.z;
    return r;
}

Matrix Matrix::operator*(const Matrix& o) const {
    Matrix r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            float v = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
            if (j == 3) v += m[i][3];
            r.m[i][j] = v;
        }
    }
    return r;
}

Matrix Matrix::Inverse() const {
    const float a = m[0][0], b = m[0][1], c = m[0][2];
    const float d = m[1][0], e = m[1][1], f = m[1][2];
    const float g = m[2][0], h = m[2][1], i = m[2][2];
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    Matrix r;
    if (det == 0) return r;
    const float inv = 1.0f / det;
    r.m[0][0] = A * inv; r.m[0][1] = -(b * i - c * h) * inv; r.m[0][2] = (b * f - c * e) * inv;
    r.m[1][0] = B * inv; r.m[1][1] = (a * i - c * g) * inv;  r.m[1][2] = -(a * f - c * d) * inv;
    r.m[2][0] = C * inv; r.m[2][1] = -(a * h - b * g) * inv; r.m[2][2] = (a * e - b * d) * inv;
    for (int k = 0; k < 3; ++k) {
        r.m[k][3] = -(r.m[k][0] * m[0][3] + r.m[k][1] * m[1][3] + r.m[k][2] * m[2][3]);
    }
    return r;
}

}  // namespace platform
