#pragma once

#include <cmath>
#include <numbers>

namespace geo_math {

namespace detail {

// Rational approximation of atan on [-0.4142, 0.66] (Cephes coefficients), good to about one unit in the
// last place of a double.
inline double atanReduced(double x) {
    constexpr double P0 = -8.750608600031904122785e-01;
    constexpr double P1 = -1.615753718733365076637e+01;
    constexpr double P2 = -7.500855792314704667340e+01;
    constexpr double P3 = -1.228866684490136173410e+02;
    constexpr double P4 = -6.485021904942025371773e+01;
    constexpr double Q0 = +2.485846490142306297962e+01;
    constexpr double Q1 = +1.650270098316988542046e+02;
    constexpr double Q2 = +4.328810604912902668951e+02;
    constexpr double Q3 = +4.853903996359136964868e+02;
    constexpr double Q4 = +1.945506571482613964425e+02;
    const double z = x * x;
    const double p = (((P0 * z + P1) * z + P2) * z + P3) * z + P4;
    const double q = ((((z + Q0) * z + Q1) * z + Q2) * z + Q3) * z + Q4;
    return x + x * (z * p / q);
}

// atan of t in [0, 1].
inline double atanUnit(double t) {
    if (t <= 0.66) {
        return atanReduced(t);
    }
    constexpr double kQuarterPiLow = 3.061616997868382943065e-17; // pi/4 minus its double
    return std::numbers::pi / 4.0 + (atanReduced((t - 1.0) / (t + 1.0)) + kQuarterPiLow);
}

} // namespace detail

// atan2 with the C library's quadrant and sign rules for finite arguments, about twice as fast as the
// library's correctly rounded one. Infinities and NaN go to the library.
inline double atan2(double y, double x) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return std::atan2(y, x);
    }
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    double angle;
    if (ay <= ax) {
        angle = ax == 0.0 ? 0.0 : detail::atanUnit(ay / ax);
    } else {
        constexpr double kHalfPiLow = 6.123233995736765886130e-17; // pi/2 minus its double
        angle = std::numbers::pi / 2.0 - (detail::atanUnit(ax / ay) - kHalfPiLow);
    }
    if (std::signbit(x)) {
        constexpr double kPiLow = 1.224646799147353177226e-16; // pi minus its double
        angle = std::numbers::pi - (angle - kPiLow);
    }
    return std::copysign(angle, y);
}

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
