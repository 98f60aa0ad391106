/*
 * Checks the colour conversion from two sides: a parameterised test compares roles of a generated
 * scheme with known values, and the plain tests check properties of argbOf() and hctOf(), such as
 * tone accuracy, round trips and what happens when the chroma is out of reach. Comparisons are
 * made per 8-bit channel or with small tolerances, because the solver works on rounded sRGB
 * colours.
 */
#include "frame/hct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace varnel::hct {
namespace {

int channelDistance(Argb a, Argb b) {
  int worst = 0;
  for (int shift : {16, 8, 0}) {
    // The cast to int comes before the subtraction; in unsigned arithmetic 0x10 - 0x11 would wrap
    // to a huge number.
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                     static_cast<int>((b >> shift) & 0xFF)));
  }
  return worst;
}

// The widely published baseline scheme generated from the seed #6750A4 (with the generated error
// palette): a check of the whole chain (CAM16, the tone solver, the palettes and the role tones)
// against known output.
struct RoleCase {
  // Also the suffix of the generated test's name, so it must be unique and made of letters, digits
  // or underscores; the prefix "dark" keeps the dark rows apart from the light ones.
  const char* role;
  bool dark;
  Argb SchemeRoles::*member;
  Argb expected;
};

class BaselineSchemeTest : public ::testing::TestWithParam<RoleCase> {};

TEST_P(BaselineSchemeTest, MatchesThePublishedColour) {
  const RoleCase& c = GetParam();
  const SchemeRoles roles = schemeRolesOf(0xFF6750A4, c.dark);
  EXPECT_LE(channelDistance(roles.*(c.member), c.expected), 2)
      << c.role << std::hex << " got " << roles.*(c.member) << " want " << c.expected;
}

// The light onSurface and the dark surface share one expected value, 0xFF1C1B1F, because both are
// tone 10 of the neutral palette.
INSTANTIATE_TEST_SUITE_P(
    Roles, BaselineSchemeTest,
    ::testing::Values(
        RoleCase{"primary", false, &SchemeRoles::primary, 0xFF6750A4},
        RoleCase{"onPrimary", false, &SchemeRoles::onPrimary, 0xFFFFFFFF},
        RoleCase{"primaryContainer", false, &SchemeRoles::primaryContainer, 0xFFEADDFF},
        RoleCase{"onPrimaryContainer", false, &SchemeRoles::onPrimaryContainer, 0xFF21005D},
        RoleCase{"secondary", false, &SchemeRoles::secondary, 0xFF625B71},
        RoleCase{"secondaryContainer", false, &SchemeRoles::secondaryContainer, 0xFFE8DEF8},
        RoleCase{"tertiary", false, &SchemeRoles::tertiary, 0xFF7D5260},
        RoleCase{"tertiaryContainer", false, &SchemeRoles::tertiaryContainer, 0xFFFFD8E4},
        RoleCase{"error", false, &SchemeRoles::error, 0xFFBA1A1A},
        RoleCase{"errorContainer", false, &SchemeRoles::errorContainer, 0xFFFFDAD6},
        RoleCase{"onErrorContainer", false, &SchemeRoles::onErrorContainer, 0xFF410002},
        RoleCase{"surface", false, &SchemeRoles::surface, 0xFFFFFBFE},
        RoleCase{"onSurface", false, &SchemeRoles::onSurface, 0xFF1C1B1F},
        RoleCase{"surfaceVariant", false, &SchemeRoles::surfaceVariant, 0xFFE7E0EC},
        RoleCase{"onSurfaceVariant", false, &SchemeRoles::onSurfaceVariant, 0xFF49454F},
        RoleCase{"outline", false, &SchemeRoles::outline, 0xFF79747E},
        RoleCase{"outlineVariant", false, &SchemeRoles::outlineVariant, 0xFFCAC4D0},
        RoleCase{"darkPrimary", true, &SchemeRoles::primary, 0xFFD0BCFF},
        RoleCase{"darkOnPrimary", true, &SchemeRoles::onPrimary, 0xFF381E72},
        RoleCase{"darkPrimaryContainer", true, &SchemeRoles::primaryContainer, 0xFF4F378B},
        RoleCase{"darkError", true, &SchemeRoles::error, 0xFFFFB4AB},
        RoleCase{"darkSurface", true, &SchemeRoles::surface, 0xFF1C1B1F},
        RoleCase{"darkOnSurface", true, &SchemeRoles::onSurface, 0xFFE6E1E5}),
    [](const ::testing::TestParamInfo<RoleCase>& info) { return std::string(info.param.role); });

TEST(Hct, SolvedColoursHaveTheAskedTone) {
  for (double hue = 0; hue < 360; hue += 30) {
    for (double chroma : {4.0, 16.0, 48.0, 120.0}) {
      for (int tone = 0; tone <= 100; tone += 10) {
        const Argb c = argbOf(hue, chroma, tone);
        // Wider than the 0.2 by which the solver may miss, as the grey path for tones 0 and 100
        // and the grey fallback do not run that check.
        EXPECT_NEAR(lstarOf(c), tone, 0.6) << hue << " " << chroma << " " << tone;
      }
    }
  }
}

TEST(Hct, ColoursInsideTheGamutComeBackUnchanged) {
  for (Argb c : {0xFF099FD5u, 0xFF0681AEu, 0xFFB4382Au, 0xFF0F7A4Du, 0xFF808080u, 0xFFF2B84Bu}) {
    const Hct h = hctOf(c);
    EXPECT_LE(channelDistance(argbOf(h.hue, h.chroma, h.tone), c), 1) << std::hex << c;
  }
}

TEST(Hct, GreysHaveAlmostNoChroma) {
  // A grey's chroma is not exactly 0, because the model adapts only partly to the white and the
  // cone channels stay slightly unequal.
  EXPECT_LT(hctOf(0xFF777777).chroma, 3.0);
  EXPECT_GT(hctOf(0xFF099FD5).chroma, 30.0);
  EXPECT_NEAR(hctOf(0xFFFFFFFF).tone, 100.0, 0.01);
  EXPECT_NEAR(hctOf(0xFF000000).tone, 0.0, 0.01);
}

TEST(Hct, ChromaOutOfReachGivesTheMostColourfulColourAtThatTone) {
  // No sRGB colour has chroma 200; the answer keeps tone and hue and is strongly coloured.
  const Argb c = argbOf(hctOf(0xFF099FD5).hue, 200.0, 50.0);
  const Hct h = hctOf(c);
  EXPECT_NEAR(h.tone, 50.0, 0.6);
  EXPECT_NEAR(h.hue, hctOf(0xFF099FD5).hue, 3.0);
  // Rules out the grey fallback of argbOf(), which could pass the tone check alone.
  EXPECT_GT(h.chroma, 40.0);
}

}  // namespace
}  // namespace varnel::hct
