// The ADIF mapping at its limits: the band edges (each edge belongs to its band, the next
// frequency out does not) and the text cut, which never splits a double-byte character and
// takes half-width kana as one byte each.
#include <gtest/gtest.h>

#include <string>

#include "exchange/adif_text.h"
#include "exchange/qso_adif.h"
#include "support/headless_console.h"

using namespace tarnik;
using namespace tarnik::adif;

TEST(AdifLimits, EveryBandEdgeBelongsToItsBand) {
    struct Case {
        double mhz;
        const char* band;
    };
    const Case cases[] = {
        {1.8, "160M"},   {2.0, "160M"},   {2.001, ""},      {3.5, "80M"},    {4.0, "80M"},   {6.999, ""},
        {7.0, "40M"},    {7.2, "40M"},    {7.201, "40M"},   {7.3, "40M"},    {7.301, ""},    {10.1, "30M"},
        {10.15, "30M"},  {14.35, "20M"},  {14.351, ""},     {18.168, "17M"}, {21.45, "15M"}, {24.99, "12M"},
        {29.7, "10M"},   {29.701, ""},    {50.0, "6M"},     {54.0, "6M"},    {144.0, "2M"},  {148.0, "2M"},
        {430.0, "70CM"}, {450.0, "70CM"}, {1300.0, "23CM"},
    };
    for (const Case& c : cases) EXPECT_EQ(band_of_mhz(c.mhz), c.band) << c.mhz;
}

TEST(AdifLimits, TheTextCutKeepsDoubleByteCharactersWholeAndKanaSingle) {
    using tarnik::testing::sjis;
    const std::string kana = sjis(u8"ｱｲｳｴｵ");  // A1-DF: one byte each
    const std::string east = sjis(u8"東京");   // 93 8C 8B 9E: trail bytes in the lead range
    struct Case {
        std::string text;
        std::size_t n;
        std::string cut;
    };
    const Case cases[] = {
        {kana, 3, kana.substr(0, 3)},
        {kana, 5, kana},
        {"A" + kana, 4, "A" + kana.substr(0, 3)},
        {east, 2, east.substr(0, 2)},
        {east, 3, east.substr(0, 2)},
        {"A" + east, 2, "A"},
        {"A" + east, 3, "A" + east.substr(0, 2)},
        {kana.substr(0, 1) + east, 2, kana.substr(0, 1)},
        {kana.substr(0, 1) + east, 3, kana.substr(0, 1) + east.substr(0, 2)},
        {"AB", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sjis_cut(c.text, c.n), c.cut) << c.n;
}
