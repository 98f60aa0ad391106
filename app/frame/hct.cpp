/*
 * Converts between packed sRGB colours and hue, chroma and tone, and turns a seed colour into
 * palettes and scheme roles. Going forward, a colour passes through linear light and XYZ into the
 * CAM16 model, while its tone comes separately from L*. Going back is a search, because tone and
 * CAM16 lightness J are different scales: argbOf() bisects over chroma, and inside each step
 * findCamByJ() bisects over J. Both directions read the same viewing conditions, which are
 * computed once and then stay constant.
 */
#include "frame/hct.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace varnel::hct {

namespace {

constexpr double kPi = std::numbers::pi;

// ---- sRGB, XYZ and L* -------------------------------------------------------------------------

constexpr double kSrgbToXyz[3][3] = {
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
};
// The inverse of kSrgbToXyz; the two must change together, or a round trip no longer returns the
// same colour.
constexpr double kXyzToSrgb[3][3] = {
    {3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
    {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
    {0.05562093689691305, -0.20395524564742123, 1.0571799111220335},
};
constexpr double kWhiteD65[3] = {95.047, 100.0, 108.883};

int red(Argb c) { return static_cast<int>((c >> 16) & 0xFF); }
int green(Argb c) { return static_cast<int>((c >> 8) & 0xFF); }
int blue(Argb c) { return static_cast<int>(c & 0xFF); }

Argb argbFromRgb(int r, int g, int b) {
  return 0xFF000000u | (static_cast<Argb>(r) << 16) | (static_cast<Argb>(g) << 8) |
         static_cast<Argb>(b);
}

// An 8-bit sRGB component to linear light, 0 to 100.
double linearized(int component) {
  double normalized = component / 255.0;
  // The straight part near black: component 10 is 0.0392 and takes it, component 11 is 0.0431 and
  // takes the power curve.
  if (normalized <= 0.040449936) return normalized / 12.92 * 100.0;
  return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

// Linear light, 0 to 100, to an 8-bit sRGB component, clamped into 0..255.
int delinearized(double component) {
  double normalized = component / 100.0;
  // A colour outside sRGB can arrive here with a negative component. It takes the linear branch,
  // so pow() gets no negative base, and the clamp below turns it into 0.
  double encoded = normalized <= 0.0031308 ? normalized * 12.92
                                           : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
  double scaled = std::floor(encoded * 255.0 + 0.5);
  return static_cast<int>(std::clamp(scaled, 0.0, 255.0));
}

Argb argbFromXyz(double x, double y, double z) {
  double lr = kXyzToSrgb[0][0] * x + kXyzToSrgb[0][1] * y + kXyzToSrgb[0][2] * z;
  double lg = kXyzToSrgb[1][0] * x + kXyzToSrgb[1][1] * y + kXyzToSrgb[1][2] * z;
  double lb = kXyzToSrgb[2][0] * x + kXyzToSrgb[2][1] * y + kXyzToSrgb[2][2] * z;
  return argbFromRgb(delinearized(lr), delinearized(lg), delinearized(lb));
}

double labF(double t) {
  constexpr double e = 216.0 / 24389.0;
  constexpr double kappa = 24389.0 / 27.0;
  return t > e ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

double labInvF(double ft) {
  constexpr double e = 216.0 / 24389.0;
  constexpr double kappa = 24389.0 / 27.0;
  double ft3 = ft * ft * ft;
  // Comparing the cube with e picks the branch that labF() took, so the two functions undo each
  // other.
  return ft3 > e ? ft3 : (116.0 * ft - 16.0) / kappa;
}

double yFromLstar(double lstar) { return 100.0 * labInvF((lstar + 16.0) / 116.0); }
double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

Argb argbFromLstar(double lstar) {
  int c = delinearized(yFromLstar(lstar));
  return argbFromRgb(c, c, c);
}

double sanitizeDegrees(double degrees) {
  // fmod() keeps the sign of its argument, so -30 stays -30 and needs the turn added to become
  // 330.
  degrees = std::fmod(degrees, 360.0);
  if (degrees < 0) degrees += 360.0;
  return degrees;
}

double signum(double x) { return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0); }

// ---- CAM16 ------------------------------------------------------------------------------------

// The standard viewing conditions: D65 white, a mid-grey background (L* 50), average surround,
// an adapting luminance of a dim room, the illuminant not discounted.
struct ViewingConditions {
  double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
  double rgbD[3];

  static const ViewingConditions& standard() {
    static const ViewingConditions vc = make();
    return vc;
  }

 private:
  static ViewingConditions make() {
    constexpr double m[3][3] = {
        {0.401288, 0.650173, -0.051461},
        {-0.250268, 1.204414, 0.045854},
        {-0.002079, 0.048952, 0.953127},
    };
    const double adaptingLuminance = (200.0 / kPi) * yFromLstar(50.0) / 100.0;
    const double backgroundLstar = 50.0;
    const double surround = 2.0;

    double rgbW[3];
    for (int i = 0; i < 3; ++i) {
      rgbW[i] = kWhiteD65[0] * m[i][0] + kWhiteD65[1] * m[i][1] + kWhiteD65[2] * m[i][2];
    }
    ViewingConditions vc{};
    double f = 0.8 + surround / 10.0;
    vc.c = f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0)
                    : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
    // The degree of adaptation to the white, about 0.85 here. At 1 the gains below would map white
    // to 100 in every channel; at 0 they would all be 1 and change nothing.
    double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    vc.nc = f;
    for (int i = 0; i < 3; ++i) vc.rgbD[i] = d * (100.0 / rgbW[i]) + 1.0 - d;
    double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    double k4 = k * k * k * k;
    double k4F = 1.0 - k4;
    vc.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    vc.flRoot = std::pow(vc.fl, 0.25);
    vc.n = yFromLstar(backgroundLstar) / kWhiteD65[1];
    vc.z = 1.48 + std::sqrt(vc.n);
    vc.nbb = 0.725 / std::pow(vc.n, 0.2);
    vc.ncb = vc.nbb;
    // White takes the same gains and compression as a colour in Cam16::fromArgb(), so a white
    // input has ac equal to aw and its J comes out as 100.
    double rgbA[3];
    for (int i = 0; i < 3; ++i) {
      double factor = std::pow(vc.fl * vc.rgbD[i] * rgbW[i] / 100.0, 0.42);
      rgbA[i] = 400.0 * factor / (factor + 27.13);
    }
    vc.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * vc.nbb;
    return vc;
  }
};

// An appearance by hue, chroma and lightness J, with the distance coordinates derived from them.
// Create it through fromJch() or fromArgb(): a field changed afterwards leaves jstar, astar and
// bstar behind, and distance() reads only those three, while viewed() reads only the other three.
struct Cam16 {
  double hue = 0, chroma = 0, j = 0;
  // Coordinates of the uniform colour space CAM16-UCS, for distances.
  double jstar = 0, astar = 0, bstar = 0;

  static Cam16 fromJch(double j, double chroma, double hue) {
    const auto& vc = ViewingConditions::standard();
    Cam16 cam;
    cam.j = j;
    cam.chroma = chroma;
    cam.hue = hue;
    double m = chroma * vc.flRoot;
    double hueRadians = hue * kPi / 180.0;
    cam.jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * m);
    cam.astar = mstar * std::cos(hueRadians);
    cam.bstar = mstar * std::sin(hueRadians);
    return cam;
  }

  static Cam16 fromArgb(Argb argb) {
    const auto& vc = ViewingConditions::standard();
    double r = linearized(red(argb)), g = linearized(green(argb)), b = linearized(blue(argb));
    double x = kSrgbToXyz[0][0] * r + kSrgbToXyz[0][1] * g + kSrgbToXyz[0][2] * b;
    double y = kSrgbToXyz[1][0] * r + kSrgbToXyz[1][1] * g + kSrgbToXyz[1][2] * b;
    double z = kSrgbToXyz[2][0] * r + kSrgbToXyz[2][1] * g + kSrgbToXyz[2][2] * b;

    // The same cone matrix as m in ViewingConditions::make(); the gains in rgbD fit only this
    // matrix.
    double rC = 0.401288 * x + 0.650173 * y - 0.051461 * z;
    double gC = -0.250268 * x + 1.204414 * y + 0.045854 * z;
    double bC = -0.002079 * x + 0.048952 * y + 0.953127 * z;
    double rD = vc.rgbD[0] * rC, gD = vc.rgbD[1] * gC, bD = vc.rgbD[2] * bC;
    // Works on the magnitude and puts the sign back, because pow() of a negative base with a
    // fractional exponent is NaN. The result stays below 400 in magnitude, which unadapt in
    // viewed() counts on.
    auto adapt = [&](double v) {
      double af = std::pow(vc.fl * std::abs(v) / 100.0, 0.42);
      return signum(v) * 400.0 * af / (af + 27.13);
    };
    double rA = adapt(rD), gA = adapt(gD), bA = adapt(bD);

    double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    double bb = (rA + gA - 2.0 * bA) / 9.0;
    double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
    double hue = sanitizeDegrees(std::atan2(bb, a) * 180.0 / kPi);
    double ac = p2 * vc.nbb;
    double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // Black has u equal to 0; the 0.305 keeps the division defined, and t becomes 0.
    double t = p1 * std::hypot(a, bb) / (u + 0.305);
    double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    double chroma = alpha * std::sqrt(j / 100.0);

    return fromJch(j, chroma, hue);
  }

  double distance(const Cam16& other) const {
    double dJ = jstar - other.jstar, dA = astar - other.astar, dB = bstar - other.bstar;
    return 1.41 * std::pow(std::sqrt(dJ * dJ + dA * dA + dB * dB), 0.63);
  }

  // The sRGB colour of this appearance, each component clamped into range.
  Argb viewed() const {
    const auto& vc = ViewingConditions::standard();
    // Black has no chroma to recover, and dividing by sqrt(0) would give infinity or NaN, so a
    // zero in either value skips the division.
    double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    double hRad = hue * kPi / 180.0;
    double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    double p2 = ac / vc.nbb;
    double hSin = std::sin(hRad), hCos = std::cos(hRad);
    double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    double a = gamma * hCos, b = gamma * hSin;
    double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    auto unadapt = [&](double v) {
      // A magnitude above 400 has no inverse and makes the quotient negative; max() turns it into
      // 0 before pow() sees it.
      double base = std::max(0.0, 27.13 * std::abs(v) / (400.0 - std::abs(v)));
      return signum(v) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42);
    };
    double rF = unadapt(rA) / vc.rgbD[0];
    double gF = unadapt(gA) / vc.rgbD[1];
    double bF = unadapt(bA) / vc.rgbD[2];
    // The inverse of the cone matrix in fromArgb().
    double x = 1.86206786 * rF - 1.01125463 * gF + 0.14918677 * bF;
    double y = 0.38752654 * rF + 0.62144744 * gF - 0.00897398 * bF;
    double z = -0.01584150 * rF - 0.03412294 * gF + 1.04996444 * bF;
    return argbFromXyz(x, y, z);
  }
};

// ---- Solving for a colour at a tone ----------------------------------------------------------

// The search stops when the chroma interval is this narrow, and when the lightness interval is.
constexpr double kChromaSearchEnd = 0.4;
// J starts with an interval of 100 that halves each time, so the search takes at most 14 steps:
// 100 / 2^14 is 0.006.
constexpr double kLightnessSearchEnd = 0.01;
// A clipped candidate counts when its L* is this close to the wanted tone and it has kept the hue.
constexpr double kMaxDeltaL = 0.2;
// In the units of distance(), which is not linear: 1.0 is a straight-line distance of about 0.58.
constexpr double kMaxDeltaE = 1.0;

// A colour of the given hue and chroma whose sRGB form has the wanted tone, found by bisecting
// CAM16 lightness J; none when clipping to sRGB moves it too far from the hue.
std::optional<Cam16> findCamByJ(double hue, double chroma, double tone) {
  // Relies on L* rising with J: a result that is too dark moves the lower end up, any other moves
  // the upper end down.
  double low = 0.0, high = 100.0;
  double bestDL = 1000.0, bestDE = 1000.0;
  std::optional<Cam16> best;
  while (std::abs(low - high) > kLightnessSearchEnd) {
    double mid = low + (high - low) / 2.0;
    Argb clipped = Cam16::fromJch(mid, chroma, hue).viewed();
    double clippedLstar = lstarOf(clipped);
    double dL = std::abs(tone - clippedLstar);
    if (dL < kMaxDeltaL) {
      Cam16 camClipped = Cam16::fromArgb(clipped);
      // The reference takes the clipped colour's own J and chroma and only the wanted hue, so dE
      // shows how far clipping turned the hue. Lost chroma does not count, and the colour returned
      // can have less than was asked for.
      double dE = camClipped.distance(Cam16::fromJch(camClipped.j, camClipped.chroma, hue));
      // Among candidates close enough in tone the smallest hue error wins, not the smallest tone
      // error; on a tie the later one does.
      if (dE <= kMaxDeltaE && dE <= bestDE) {
        bestDL = dL;
        bestDE = dE;
        best = camClipped;
      }
    }
    if (bestDL == 0.0 && bestDE == 0.0) break;
    if (clippedLstar < tone) {
      low = mid;
    } else {
      high = mid;
    }
  }
  return best;
}

}  // namespace

double lstarOf(Argb argb) {
  double y = kSrgbToXyz[1][0] * linearized(red(argb)) + kSrgbToXyz[1][1] * linearized(green(argb)) +
             kSrgbToXyz[1][2] * linearized(blue(argb));
  return lstarFromY(y);
}

Hct hctOf(Argb argb) {
  Cam16 cam = Cam16::fromArgb(argb);
  return {cam.hue, cam.chroma, lstarOf(argb)};
}

Argb argbOf(double hue, double chroma, double tone) {
  tone = std::clamp(tone, 0.0, 100.0);
  // Nearly grey colours, and tones that round to 0 or 100, skip the search. Tone 99.6 rounds to
  // 100 but still gives the grey of 99.6, not pure white.
  if (chroma < 1.0 || std::floor(tone + 0.5) <= 0.0 || std::floor(tone + 0.5) >= 100.0) {
    return argbFromLstar(tone);
  }
  hue = sanitizeDegrees(hue);
  // The wanted chroma when it fits; otherwise bisect down to the highest chroma that does.
  if (auto exact = findCamByJ(hue, chroma, tone)) return exact->viewed();
  double low = 0.0, high = chroma, mid = chroma / 2.0;
  std::optional<Cam16> answer;
  // A chroma of 48 takes 7 halvings to fall below 0.4 (48 / 128 = 0.375), and each runs a whole
  // search over J.
  while (std::abs(low - high) >= kChromaSearchEnd) {
    if (auto candidate = findCamByJ(hue, mid, tone)) {
      // low only moves up, so the last hit is also the one with the highest chroma tried
      // successfully.
      answer = candidate;
      low = mid;
    } else {
      high = mid;
    }
    mid = low + (high - low) / 2.0;
  }
  return answer ? answer->viewed() : argbFromLstar(tone);
}

CorePalette corePaletteOf(Argb seed) {
  Hct h = hctOf(seed);
  CorePalette p;
  p.primary = {h.hue, std::max(48.0, h.chroma)};
  p.secondary = {h.hue, 16.0};
  // The turn can pass 360: hue 320 becomes 380 and is brought back to 20.
  p.tertiary = {sanitizeDegrees(h.hue + 60.0), 24.0};
  p.neutral = {h.hue, 4.0};
  p.neutralVariant = {h.hue, 8.0};
  p.error = {25.0, 84.0};
  return p;
}

SchemeRoles schemeRolesOf(Argb seed, bool dark) {
  const CorePalette p = corePaletteOf(seed);
  SchemeRoles s{};
  // Light roles sit on tones 40 (accents), 100 (on accents), 90 (containers) and 10 (on
  // containers); the dark scheme mirrors them (80, 20, 30, 90).
  const int accent = dark ? 80 : 40, onAccent = dark ? 20 : 100;
  const int container = dark ? 30 : 90, onContainer = dark ? 90 : 10;
  // The output references must come in the order accent, on accent, container, on container;
  // swapped ones still compile, as all are Argb.
  auto group = [&](const TonalPalette& tp, Argb& a, Argb& onA, Argb& c, Argb& onC) {
    a = tp.tone(accent);
    onA = tp.tone(onAccent);
    c = tp.tone(container);
    onC = tp.tone(onContainer);
  };
  group(p.primary, s.primary, s.onPrimary, s.primaryContainer, s.onPrimaryContainer);
  group(p.secondary, s.secondary, s.onSecondary, s.secondaryContainer, s.onSecondaryContainer);
  group(p.tertiary, s.tertiary, s.onTertiary, s.tertiaryContainer, s.onTertiaryContainer);
  group(p.error, s.error, s.onError, s.errorContainer, s.onErrorContainer);
  s.surface = p.neutral.tone(dark ? 10 : 99);
  s.onSurface = p.neutral.tone(dark ? 90 : 10);
  s.surfaceVariant = p.neutralVariant.tone(dark ? 30 : 90);
  s.onSurfaceVariant = p.neutralVariant.tone(dark ? 80 : 30);
  // The four container levels step away from the surface: 96, 94, 92, 90 in light and 10, 12, 17,
  // 22 in dark, where the lowest equals the surface itself.
  s.surfaceContainerLow = p.neutral.tone(dark ? 10 : 96);
  s.surfaceContainer = p.neutral.tone(dark ? 12 : 94);
  s.surfaceContainerHigh = p.neutral.tone(dark ? 17 : 92);
  s.surfaceContainerHighest = p.neutral.tone(dark ? 22 : 90);
  s.outline = p.neutralVariant.tone(dark ? 60 : 50);
  s.outlineVariant = p.neutralVariant.tone(dark ? 30 : 80);
  s.inverseSurface = p.neutral.tone(dark ? 90 : 20);
  s.onInverseSurface = p.neutral.tone(dark ? 20 : 95);
  s.inversePrimary = p.primary.tone(dark ? 40 : 80);
  s.shadow = p.neutral.tone(0);
  s.scrim = p.neutral.tone(0);
  return s;
}

}  // namespace varnel::hct
