#pragma once

// The SGP4/SDP4 orbit model of the NORAD element sets, as described in
// Spacetrack Report No. 3 (Hoots and Roehrich) with the corrections of
// Vallado, Crawford, Hujsak and Kelso (AIAA 2006-6753): WGS-72 constants,
// the "improved" operation mode, deep-space lunar-solar terms and the 12-hour
// and 24-hour resonances. Element sets are only meaningful with this model, so
// it is kept exactly as published rather than "improved" further here.
//
// Output frame: TEME (true equator, mean equinox of date), km and km/s.

#include <array>

namespace orbit {

// Why a propagation gave no state. The numbers are those of the published model.
enum class Sgp4Error {
    none = 0,
    eccentricity = 1,          // mean eccentricity out of [-0.001, 1)
    meanMotion = 2,            // mean motion below zero
    perturbedEccentricity = 3, // eccentricity after the lunar-solar terms out of [0, 1]
    semiLatusRectum = 4,       // semi-latus rectum below zero
    decayed = 6,               // the orbit radius fell below the Earth's surface
};

// Developer text for logs and test messages; user texts go through label keys.
const char* sgp4ErrorText(Sgp4Error error);

// WGS-72, the constants the element sets are fitted with.
namespace wgs72 {
inline constexpr double mu = 398600.8;       // km^3/s^2
inline constexpr double radiusKm = 6378.135; // equatorial radius
inline constexpr double j2 = 0.001082616;
inline constexpr double j3 = -0.00000253881;
inline constexpr double j4 = -0.00000165597;
double xke(); // sqrt(mu) in Earth radii^1.5 per minute
} // namespace wgs72

struct TemeState {
    std::array<double, 3> position{}; // km
    std::array<double, 3> velocity{}; // km/s
};

// Mean elements at epoch as the model takes them (angles in radians).
struct Sgp4Elements {
    double epochJd = 0; // Julian date (UTC) of the epoch
    double bstar = 0;   // drag term, 1/Earth radii
    double eccentricity = 0;
    double argPerigee = 0;  // rad
    double inclination = 0; // rad
    double meanAnomaly = 0; // rad
    double meanMotion = 0;  // Kozai mean motion, rad/min
    double raan = 0;        // right ascension of the ascending node, rad
};

class Sgp4 {
public:
    Sgp4() = default;
    explicit Sgp4(const Sgp4Elements& elements);

    // An error found while setting up (then every propagation answers it too).
    Sgp4Error initError() const { return m_initError; }

    // State `minutes` after the epoch (negative goes back). Not thread-safe: the
    // deep-space resonance integrator keeps its last step to continue from it.
    Sgp4Error propagate(double minutes, TemeState& state) const;

    double epochJd() const { return m_epochJd; }
    bool isDeepSpace() const { return m_deepSpace; }
    // Brouwer mean motion in rad/min (after removing the Kozai form).
    double meanMotion() const { return m_no; }
    double eccentricity() const { return m_ecco; }
    double inclination() const { return m_inclo; }
    // Greenwich sidereal angle at epoch, rad.
    double gmstAtEpoch() const { return m_gsto; }

private:
    struct DeepSpace;
    void initDeepSpace(double epoch, double eccsq, double xpidot);
    void deepSecular(double t, double& em, double& argpm, double& inclm, double& mm, double& nodem,
                     double& nm) const;
    void deepPeriodics(double t, double& ep, double& inclp, double& nodep, double& argpp, double& mp) const;

    Sgp4Error m_initError = Sgp4Error::meanMotion; // a model made from nothing has no orbit
    bool m_deepSpace = false;
    bool m_simple = false;
    double m_epochJd = 0;

    double m_bstar = 0, m_ecco = 0, m_argpo = 0, m_inclo = 0, m_mo = 0, m_no = 0, m_nodeo = 0;
    double m_gsto = 0;
    // near-Earth
    double m_aycof = 0, m_con41 = 0, m_cc1 = 0, m_cc4 = 0, m_cc5 = 0, m_d2 = 0, m_d3 = 0, m_d4 = 0;
    double m_delmo = 0, m_eta = 0, m_argpdot = 0, m_omgcof = 0, m_sinmao = 0, m_t2cof = 0, m_t3cof = 0;
    double m_t4cof = 0, m_t5cof = 0, m_x1mth2 = 0, m_x7thm1 = 0, m_mdot = 0, m_nodedot = 0, m_xlcof = 0;
    double m_xmcof = 0, m_nodecf = 0;

    // deep space: lunar-solar periodic coefficients
    double m_e3 = 0, m_ee2 = 0, m_se2 = 0, m_se3 = 0, m_sgh2 = 0, m_sgh3 = 0, m_sgh4 = 0, m_sh2 = 0,
           m_sh3 = 0, m_si2 = 0, m_si3 = 0, m_sl2 = 0, m_sl3 = 0, m_sl4 = 0, m_xgh2 = 0, m_xgh3 = 0,
           m_xgh4 = 0, m_xh2 = 0, m_xh3 = 0, m_xi2 = 0, m_xi3 = 0, m_xl2 = 0, m_xl3 = 0, m_xl4 = 0,
           m_zmol = 0, m_zmos = 0;
    // deep space: secular rates and resonance terms
    int m_irez = 0;
    double m_dedt = 0, m_didt = 0, m_dmdt = 0, m_dnodt = 0, m_domdt = 0;
    double m_d2201 = 0, m_d2211 = 0, m_d3210 = 0, m_d3222 = 0, m_d4410 = 0, m_d4422 = 0, m_d5220 = 0,
           m_d5232 = 0, m_d5421 = 0, m_d5433 = 0, m_del1 = 0, m_del2 = 0, m_del3 = 0;
    double m_xfact = 0, m_xlamo = 0;
    // resonance integrator: its last step, reused when the next time lies further out
    mutable double m_atime = 0, m_xli = 0, m_xni = 0;
};

// Greenwich mean sidereal time (IAU-82) of a UT1 Julian date, rad in [0, 2π).
double gmstIau82(double jdUt1);
// The same of a time in Unix seconds (UT1 taken as UTC). A Julian date held in one double
// resolves only 40 µs, and the Earth turns 0.3 nrad in that, which moves a range rate seen at
// a few hundred km by up to 0.1 mm/s; counted from J2000 in seconds it keeps 0.2 µs.
double gmstIau82AtUnix(double unixSeconds);

} // namespace orbit
