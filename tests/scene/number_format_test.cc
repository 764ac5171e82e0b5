// Proves the scene's number texts against printf's "%.2f", "%.9g" and "%d", and the shortest
// and shifted forms.
#include "scene/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The arguments are evaluated before the string is built, so the buffer already holds the text
// when it is copied. The returned length marks the end, so the result does not depend on a
// terminating zero.
std::string fixed2(double value) {
  char text[kMaxNumberText];
  return std::string(text, formatFixed2(text, value));
}

// The parameter must stay a float: it selects the float form, which takes its own path and has its
// own buffer size. A double parameter would test the general form twice.
std::string fixed2f(float value) {
  char text[kMaxFloatText];
  return std::string(text, formatFixed2(text, value));
}

// A float argument widens to double without changing its value, so this one reference serves both
// forms.
std::string printfFixed2(double value) {
  char text[kMaxNumberText + 8];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

TEST(NumberFormat, NamedValuesMatchPrintf) {
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           0.005,
                           -0.005,
                           0.004,
                           -0.004,
                           0.001,
                           -0.001,
                           0.125,
                           -0.125,
                           0.375,
                           0.625,
                           0.875,
                           2.675f,
                           2.675,
                           1.005f,
                           1.005,
                           0.015f,
                           0.025f,
                           0.5,
                           1.5,
                           2.5,
                           99.995f,
                           99.995,
                           9.995,
                           12345.675f,
                           -12345.675f,
                           1e7,
                           -1.8e7,
                           1.8 * -10000000.0,
                           16777217.0,
                           3.4028234663852886e38,
                           -3.4028234663852886e38,
                           1e15,
                           1e15 + 0.125,
                           1e17,
                           1e300,
                           -1e300,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::lowest(),
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<float>::denorm_min(),
                           -std::numeric_limits<float>::denorm_min(),
                           0.1,
                           0.7,
                           1.0 / 3.0,
                           -2.0 / 3.0,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN()};
  for (double v : values) {
    SCOPED_TRACE(printfFixed2(v));
    EXPECT_EQ(fixed2(v), printfFixed2(v));
    // Narrowing can change the value, as 16777217.0 becomes 16777216, so the expected text is made
    // from f again and not from v.
    const auto f = static_cast<float>(v);
    EXPECT_EQ(fixed2f(f), printfFixed2(f));
  }
}

// The float form rounds by integers below 1e13 and hands larger magnitudes to the general
// path: every float near that bound, near 2^52 / 100 and at the top of the range agrees.
TEST(NumberFormat, FloatsAroundTheIntegerBoundMatchPrintf) {
  for (const float start : {1e13f, 4.5035996e13f, 1e15f, 3.4028235e38f, 16777216.0f, 0.005f}) {
    float up = start;
    float down = start;
    // The steps are neighbouring floats, so their width grows with the start: near 1e13 they are
    // 2^20 apart, and 2000 of them reach about 2.1e9 to either side.
    for (int i = 0; i < 2000; ++i) {
      for (const float v : {up, down, -up, -down}) {
        ASSERT_EQ(fixed2f(v), printfFixed2(v)) << v;
        ASSERT_EQ(fixed2(v), printfFixed2(v)) << v;
      }
      // From the largest float the first step up is infinity, and nextafter stays there, so that
      // start checks the infinities as well.
      up = std::nextafter(up, std::numeric_limits<float>::infinity());
      down = std::nextafter(down, 0.0f);
    }
  }
}

// Every float with at most two binary places beyond the hundredth lies exactly halfway
// between two hundredths for some of them: x.125, x.375 and so on round to even.
TEST(NumberFormat, ExactTiesRoundToEvenLikePrintf) {
  // An odd i gives an exact tie: 1 / 8.0 is 0.125, which goes to 0.12, and 3 / 8.0 is 0.375, which
  // goes to 0.38. An even i gives quarters, which two decimals hold exactly.
  for (int i = -20000; i <= 20000; ++i) {
    const double v = i / 8.0;
    ASSERT_EQ(fixed2(v), printfFixed2(v)) << v;
    const float f = static_cast<float>(i) * 0.005f;  // near every hundredth's midpoint
    ASSERT_EQ(fixed2(f), printfFixed2(f)) << f;
    ASSERT_EQ(fixed2f(f), printfFixed2(f)) << f;
    // Values up to 2500 in eighths fit a float exactly, so the tie survives the cast and the float
    // form has to round to even too.
    const auto tie = static_cast<float>(v);
    ASSERT_EQ(fixed2f(tie), printfFixed2(tie)) << tie;
  }
}

// The generator yields 32 bits a call, so subnormals, infinities and NaNs can come up along with
// ordinary floats. The fixed seed repeats the same sequence on each run.
TEST(NumberFormat, RandomFloatBitPatternsMatchPrintf) {
  std::mt19937 random(20261222);
  int checked = 0;
  while (checked < 2000000) {
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    const double v = f;
    const std::string got = fixed2(v);
    const std::string want = printfFixed2(v);
    if (got != want || fixed2f(f) != want) {
      // The bits identify the float exactly, which two decimals cannot: many small floats all
      // print as 0.00.
      FAIL() << "bits " << std::bit_cast<std::uint32_t>(f) << ": " << got << " != " << want;
    }
    ++checked;
  }
}

// The values that the scene prints most: user units up to a few thousand, in float steps.
TEST(NumberFormat, RandomLayoutFloatsMatchPrintf) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-5000.0f, 5000.0f);
  std::uniform_int_distribution<int> grid(-50000000, 50000000);
  for (int i = 0; i < 1000000; ++i) {
    const float a = coordinate(random);
    // Beyond 2^24 a float cannot hold every integer, so larger grid counts are rounded once in the
    // cast and again in the product.
    const float b = static_cast<float>(grid(random)) * 0.001f;  // database units times scale
    ASSERT_EQ(fixed2(a), printfFixed2(a)) << a;
    ASSERT_EQ(fixed2(b), printfFixed2(b)) << b;
    ASSERT_EQ(fixed2f(a), printfFixed2(a)) << a;
    ASSERT_EQ(fixed2f(b), printfFixed2(b)) << b;
  }
}

TEST(NumberFormat, RandomDoublesMatchPrintf) {
  std::mt19937_64 random(99);
  for (int i = 0; i < 300000; ++i) {
    // Random bits spread evenly over the exponents, so these doubles are mostly enormous or tiny.
    const double v = std::bit_cast<double>(random());
    ASSERT_EQ(fixed2(v), printfFixed2(v)) << std::bit_cast<std::uint64_t>(v);
    // The shift leaves 53 bits, which a double holds exactly, and scaling by 2^-40 brings them
    // below 8192: values of ordinary size with digits far past the hundredth.
    const double near = std::ldexp(static_cast<double>(random() >> 11), -40);
    ASSERT_EQ(fixed2(-near), printfFixed2(-near)) << near;
  }
}

TEST(NumberFormat, IntegersMatchPrintf) {
  const std::int64_t values[] = {0,
                                 1,
                                 -1,
                                 7,
                                 10,
                                 -10,
                                 96,
                                 8 * 1000003,
                                 2147483647,
                                 -2147483647 - 1,
                                 std::numeric_limits<std::int64_t>::max(),
                                 std::numeric_limits<std::int64_t>::min()};
  for (std::int64_t v : values) {
    char want[32];
    std::snprintf(want, sizeof want, "%lld", static_cast<long long>(v));
    // The longest text is that of the smallest 64-bit integer, 20 characters with its sign. That
    // value also has no positive counterpart in its type, so negating it first would overflow.
    char got[24];
    EXPECT_EQ(std::string(got, formatInt(got, v)), want);
  }
}

// POV-Ray has no literal for an infinity or NaN: the scene writes the largest float of the
// sign, or 0.
TEST(NumberFormat, SceneFixed2HasNoInfinityOrNaN) {
  // The generic parameter keeps the argument's type, so floats and doubles each reach their own
  // form.
  const auto scene = [](auto value) {
    char text[kMaxNumberText];
    return std::string(text, formatSceneFixed2(text, value));
  };
  const std::string most = printfFixed2(FLT_MAX);
  for (const float v :
       {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(v);
    const std::string want = std::isnan(v) ? "0.00" : (v < 0 ? "-" + most : most);
    EXPECT_EQ(scene(v), want);
    // An infinity that arrives as a double is still written as the largest float, not the largest
    // double.
    EXPECT_EQ(scene(static_cast<double>(v)), want);
  }
  EXPECT_EQ(scene(-2.675f), printfFixed2(-2.675f));
  // Only infinities are replaced: a finite double beyond the float range keeps all its digits.
  EXPECT_EQ(scene(1e300), printfFixed2(1e300));
}

TEST(NumberFormat, ShortestIsPlainAndReadsBack) {
  const auto shortest = [](auto value) {
    char text[kMaxShortestText];
    return std::string(text, formatShortest(text, value));
  };
  // The float nearest 206.2 is about 206.199997; the shortest text that reads back as the same
  // float is wanted, not its exact value.
  EXPECT_EQ(shortest(206.2f), "206.2");
  EXPECT_EQ(shortest(-0.5f), "-0.5");
  EXPECT_EQ(shortest(1000.0f), "1000");
  EXPECT_EQ(shortest(1e20f), "100000002004087734272");  // no exponent for POV-Ray to misread
  EXPECT_EQ(shortest(0.001), "0.001");
  EXPECT_EQ(shortest(5e-10), "0.0000000005");
  EXPECT_EQ(shortest(std::numeric_limits<float>::quiet_NaN()), "0");
  EXPECT_EQ(shortest(-std::numeric_limits<float>::infinity()), shortest(-FLT_MAX));
  // Here the limit follows the argument's type, unlike the two-decimal scene form: a double
  // infinity becomes the largest double.
  EXPECT_EQ(shortest(std::numeric_limits<double>::infinity()), shortest(DBL_MAX));
  char text[kMaxDecimalText];
  // The last argument moves the point left: 206.2 by 3 is 0.2062, and the whole number -12345 by 3
  // is -12.345.
  EXPECT_EQ(std::string(text, formatShortest(text, 206.2f, 3)), "0.2062");
  EXPECT_EQ(std::string(text, formatSteps(text, -12345, 3)), "-12.345");
}

TEST(NumberFormat, SignificantDigitsMatchPrintf) {
  std::mt19937_64 random(7);
  // The named values sit where "%g" changes its form: 1e-4 is written plainly but 1e-5 with an
  // exponent, and 123456789 fits nine digits while 1234567890 does not. At four digits
  // 0.9999999995 carries over into 1.
  std::vector<double> values = {0.0,  -0.0, 1.0,  -1.5,   0.1,    123456789.0, 1234567890.0,
                                1e-5, 1e-4, 1e16, -1e300, 5e-324, DBL_MAX,     0.9999999995};
  for (int i = 0; i < 20000; ++i) {
    values.push_back(std::bit_cast<double>(random()));
    values.push_back(
        std::ldexp(static_cast<double>(random() >> 11) - 0x1p52, -static_cast<int>(i % 90)));
  }
  for (const double v : values) {
    // Random bit patterns can be infinities or NaNs; only finite values are compared here.
    if (!std::isfinite(v)) continue;
    for (const int digits : {9, 4, 17}) {
      char want[64];
      std::snprintf(want, sizeof want, "%.*g", digits, v);
      char got[kMaxSignificantText];
      ASSERT_EQ(std::string(got, formatSignificant(got, v, digits)), want) << v;
    }
  }
}

// The merged form moves the point of its numbers for scenes seen from far.
TEST(NumberFormat, ShiftPointMovesThePointLeft) {
  // Zeros left at the end of the fraction go, and the point with them if nothing follows: "1000"
  // by 3 is "1", while "1000" by 1 keeps its zeros as "100". Missing places are filled with zeros
  // after the sign, and zero stays "0".
  const struct {
    const char* text;
    int shift;
    const char* shifted;
  } cases[] = {
      {"123400", 3, "123.4"},      {"123400", 0, "123400"},
      {"-5", 2, "-0.05"},          {"1736.1", 2, "17.361"},
      {"-1736.1", 5, "-0.017361"}, {"0", 4, "0"},
      {"0.5", 2, "0.005"},         {"1000", 3, "1"},
      {"1000", 1, "100"},          {"-2147483648", 15, "-0.000002147483648"},
      {"12", 2, "0.12"},
  };
  for (const auto& c : cases) {
    char text[64] = {};
    const std::size_t length = std::strlen(c.text);
    std::memcpy(text, c.text, length);
    // The text is changed in place and may grow, as "-5" by 2 becomes "-0.05", so the buffer needs
    // room beyond the input. The returned pointer is the new end.
    char* end = shiftPoint(text, text + length, c.shift);
    EXPECT_EQ(std::string(text, end), c.shifted) << c.text << " by " << c.shift;
  }
}

}  // namespace

// The cases cover both sides of the first comma, at 999 and 1000, and leading groups of one, two
// and three digits, up to the largest 64-bit value.
TEST(NumberFormat, ThousandsAreGroupedByCommas) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {123456, "123,456"},
      {1234567, "1,234,567"},
      {18446744073709551615ull, "18,446,744,073,709,551,615"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(withThousands(value), text) << value;
}
