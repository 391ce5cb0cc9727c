#pragma once

#include <cmath>
#include <numbers>

namespace geo_math {

namespace detail {

// Minimax polynomials of sin and cos on [-pi/4, pi/4] (fdlibm kernel coefficients).
inline double sinKernel(double x) {
    constexpr double S1 = -1.66666666666666324348e-01;
    constexpr double S2 = 8.33333333332248946124e-03;
    constexpr double S3 = -1.98412698298579493134e-04;
    constexpr double S4 = 2.75573137070700676789e-06;
    constexpr double S5 = -2.50507602534068634195e-08;
    constexpr double S6 = 1.58969099521155010221e-10;
    const double z = x * x;
    const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
    return x + x * z * (S1 + z * r);
}

inline double cosKernel(double x) {
    constexpr double C1 = 4.16666666666666019037e-02;
    constexpr double C2 = -1.38888888888741095749e-03;
    constexpr double C3 = 2.48015872894767294178e-05;
    constexpr double C4 = -2.75573143513906633035e-07;
    constexpr double C5 = 2.08757232129817482790e-09;
    constexpr double C6 = -1.13596475577881948265e-11;
    const double z = x * x;
    const double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    // Carries the rounding of 1 - z/2 along so the result stays within about one unit in the last place.
    return w + (((1.0 - w) - hz) + z * r);
}

} // namespace detail

struct SinCos {
    double sin;
    double cos;
};

// sin and cos of one angle in radians. Angles of everyday size (|x| < 1e5, far more than any
// latitude or longitude) are reduced to [-pi/4, pi/4] here and evaluated with two short
// polynomials; anything else goes to the library.
inline SinCos sincos(double x) {
    if (!(std::fabs(x) < 1e5)) {
        return {std::sin(x), std::cos(x)};
    }
    if (x == 0.0) {
        return {x, 1.0}; // keeps the sign of a negative zero
    }
    constexpr double kTwoOverPi = 6.36619772367581382433e-01;
    constexpr double kHalfPiHigh = 1.57079632673412561417e+00; // first 33 bits of pi/2
    constexpr double kHalfPiLow = 6.07710050650619224932e-11;  // pi/2 minus kHalfPiHigh
    const double n = std::nearbyint(x * kTwoOverPi);
    const double r = (x - n * kHalfPiHigh) - n * kHalfPiLow;
    const double s = detail::sinKernel(r);
    const double c = detail::cosKernel(r);
    switch (static_cast<long long>(n) & 3) {
    case 0:
        return {s, c};
    case 1:
        return {c, -s};
    case 2:
        return {-s, -c};
    default:
        return {-c, s};
    }
}

} // namespace geo_math
