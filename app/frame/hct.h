// Colour scheme generation from one seed colour.
//
// Colours are described by hue, chroma and tone (HCT): hue and chroma from the CAM16 colour
// appearance model under standard viewing conditions, tone from CIE L*. Holding hue and chroma
// and stepping the tone gives a tonal palette whose steps look like one colour made lighter or
// darker; the roles of a light and a dark colour scheme are fixed tones of five such palettes
// derived from the seed (primary, secondary, tertiary, neutral, neutral variant) and one fixed
// error palette. No Qt in here: colours are 0xAARRGGBB integers.
#pragma once

#include <cstdint>

namespace varnel::hct {

using Argb = uint32_t;

struct Hct {
  double hue = 0;     // degrees, 0 <= hue < 360
  double chroma = 0;  // colourfulness, 0 for greys
  double tone = 0;    // L*, 0 (black) to 100 (white)
};

// Hue, chroma and tone of an sRGB colour (alpha ignored).
Hct hctOf(Argb argb);

// The opaque sRGB colour closest to the given hue and chroma at exactly the given tone: when the
// chroma cannot be reached at that tone inside sRGB, the most colourful colour that can.
Argb argbOf(double hue, double chroma, double tone);

// CIE L* of an sRGB colour.
double lstarOf(Argb argb);

// One hue and chroma at every tone.
struct TonalPalette {
  double hue = 0;
  double chroma = 0;
  Argb tone(int t) const { return argbOf(hue, chroma, t); }
};

// The six palettes of a scheme generated from a seed colour: primary keeps the seed's hue with
// at least chroma 48, secondary and the neutrals are quiet versions of the same hue, tertiary is
// turned by 60 degrees, error is a fixed red.
struct CorePalette {
  TonalPalette primary, secondary, tertiary, neutral, neutralVariant, error;
};
CorePalette corePaletteOf(Argb seed);

// The roles of a generated light or dark scheme, each a fixed tone of one of the palettes.
struct SchemeRoles {
  Argb primary, onPrimary, primaryContainer, onPrimaryContainer;
  Argb secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  Argb tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  Argb error, onError, errorContainer, onErrorContainer;
  Argb surface, onSurface, surfaceVariant, onSurfaceVariant;
  Argb surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
  Argb outline, outlineVariant;
  Argb inverseSurface, onInverseSurface, inversePrimary;
  Argb shadow, scrim;
};
SchemeRoles schemeRolesOf(Argb seed, bool dark);

}  // namespace varnel::hct
