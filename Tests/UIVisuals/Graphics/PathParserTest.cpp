#include "UI/Visuals/Graphics/PathParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Writes every reported command as text, numbers rounded to 3 decimals ("-0" written as "0").
class Recorder : public PathParser {
public:
    Recorder() : PathParser(UString()) { }
    void MoveTo(double x, double y) override { Add("M", { x, y }); }
    void LineTo(double x, double y) override { Add("L", { x, y }); }
    void CurveTo(double x1, double y1, double x2, double y2, double x, double y) override
    {
        Add("C", { x1, y1, x2, y2, x, y });
    }
    void QuadraticCurveTo(double x1, double y1, double x, double y) override { Add("Q", { x1, y1, x, y }); }
    void ClosePath() override { Add("Z", {}); }

    std::string text;

private:
    void Add(const char* command, std::vector<double> numbers)
    {
        if (!text.empty())
            text += ' ';
        text += command;
        for (size_t i = 0; i < numbers.size(); ++i) {
            double n = std::round(numbers[i] * 1000) / 1000;
            if (n == 0)
                n = 0;
            char buffer[32];
            snprintf(buffer, sizeof buffer, "%s%g", i ? "," : "", n);
            text += buffer;
        }
    }
};

std::string Parse(const char* data)
{
    Recorder recorder;
    EXPECT_TRUE(recorder.Parse(UString(data)));
    return recorder.text;
}

// The handle length of a quarter circle of radius 10.
const char* const kQuarter = "5.523";

struct CommandCase {
    const char* data;
    const char* reported;
};
const CommandCase kCommandCases[] = {
    { "M10,10 20,20", "M10,10 L20,20" },
    { "M10 10 20 20", "M10,10 L20,20" },
    { "m10 10 5 5", "M10,10 L15,15" },
    { "M0 0L10 10 20 0Z", "M0,0 L10,10 L20,0 Z" },
    { "M0 0L10 10 20 0Z l5 5", "M0,0 L10,10 L20,0 Z L5,5" },
    // Numbers run together, "+" as a separator.
    { "M1-2", "M1,-2" },
    { "M.5.5", "M0.5,0.5" },
    { "M+3 4", "M3,4" },
    { "M1.5.5", "M1.5,0.5" },
    // Exponents: only a lower-case "e", whose "+" ends the number.
    { "L2e2 1", "L200,1" },
    { "L1e+5 0", "L1,5 L0,0" },
    { "L1e-2 3", "L0.01,3" },
    { "L1E2 3", "L1,0 L2,3" },
    // Tabs, carriage returns and other bytes below "," separate numbers; unknown bytes are
    // ignored and keep the command in force.
    { "M1\t2\r\n3 4", "M1,2 L3,4" },
    { "M1 2 X 3 4", "M1,2 L3,4" },
    { "L10", "L10,0" },
    // Horizontal and vertical lines.
    { "M0 0 H10 V10 h-10 v-10", "M0,0 L10,0 L10,10 L0,10 L0,0" },
    // Smooth curves: a reflection after a curve, the current point otherwise.
    { "M0 0 C0 10 10 10 10 0 S20 -10 20 0", "M0,0 C0,10,10,10,10,0 C10,-10,20,-10,20,0" },
    { "M0 0 L5 5 S10 10 20 0", "M0,0 L5,5 C5,5,10,10,20,0" },
    { "M0 0 Q5 10 10 0 T20 0", "M0,0 Q5,10,10,0 Q15,-10,20,0" },
    { "M0 0 L10 0 T20 0", "M0,0 L10,0 Q10,0,20,0" },
    { "M0 0 Q5 10 10 0 T20 0 T30 0", "M0,0 Q5,10,10,0 Q15,-10,20,0 Q25,10,30,0" },
    { "m10 10 c0 10 10 10 10 0 s10 -10 10 0", "M10,10 C10,20,20,20,20,10 C20,0,30,0,30,10" },
    // Numbers where no command is in force are read and dropped.
    { "5 6 M1 2", "M1,2" },
    { "F1 M0,0 L10,0", "M0,0 L10,0" },
    { "M0 0 Z 5 L1 1", "M0,0 Z L1,1" },
    { "", "" },
    { "M", "M0,0" },
};

TEST(PathParserTest, ReportsTheCommandsOfPathData)
{
    for (const auto& c : kCommandCases)
        EXPECT_EQ(Parse(c.data), c.reported) << c.data;
}

TEST(PathParserTest, ArcsBecomeQuarterCurves)
{
    const std::string k = kQuarter;
    const struct {
        const char* data;
        std::string reported;
    } cases[] = {
        // Sweep 1: the angle grows from pi to 2 pi around (10, 0); the curves meet at (10, -10).
        { "M0 0 A10 10 0 0 1 20 0",
            "M0,0 C0,-" + k + ",4.477,-10,10,-10 C15.523,-10,20,-" + k + ",20,0" },
        { "M0 0 A10 10 0 0 0 20 0", "M0,0 C0," + k + ",4.477,10,10,10 C15.523,10,20," + k + ",20,0" },
        // Radii too small grow until they reach the end point.
        { "M0 0 A1 1 0 0 1 20 0", "M0,0 C0,-" + k + ",4.477,-10,10,-10 C15.523,-10,20,-" + k + ",20,0" },
        // Relative: the end point only.
        { "M10 0 a10 10 0 0 1 20 0",
            "M10,0 C10,-" + k + ",14.477,-10,20,-10 C25.523,-10,30,-" + k + ",30,0" },
        // An arc that ends where it starts, or one with a zero x radius, reports nothing; the
        // current point still moves to the end point.
        { "M5 5 A10 10 0 0 1 5 5", "M5,5" },
        { "M0 0 A0 10 0 0 1 20 0 l1 1", "M0,0 L21,1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.data), c.reported) << c.data;

    // A large arc takes three quarters; the short way one.
    Recorder large;
    large.Parse(UString("M0 0 A10 10 0 1 1 10 10"));
    EXPECT_EQ(std::count(large.text.begin(), large.text.end(), 'C'), 3) << large.text;
    Recorder small;
    small.Parse(UString("M0 0 A10 10 0 0 1 10 10"));
    EXPECT_EQ(std::count(small.text.begin(), small.text.end(), 'C'), 1) << small.text;
}

TEST(PathParserTest, ReadNumberMovesPastWhatItRead)
{
    const struct {
        const char* text;
        double value;
        size_t consumed;
    } cases[] = {
        { "12.5,", 12.5, 4 },
        { " ,+7", 7, 4 },
        { "-3", -3, 2 },
        { "1.5.5", 1.5, 3 },
        { "2e3x", 2000, 3 },
        { "2e-1", 0.2, 4 },
        { "2e+1", 2, 2 },
        { "4E1", 4, 1 },
        { "abc", 0, 0 },
        { "e5", 0, 2 },
        { "\x80\xff" "9", 9, 3 },
        { "", 0, 0 },
    };
    for (const auto& c : cases) {
        const char* cursor = c.text;
        EXPECT_DOUBLE_EQ(PathParser::ReadNumber(cursor), c.value) << c.text;
        EXPECT_EQ(size_t(cursor - c.text), c.consumed) << c.text;
    }
    const char* minusZero = "-0";
    EXPECT_TRUE(std::signbit(PathParser::ReadNumber(minusZero)));
}

// The path texts of the cases above as the path data fuzz target's seeds.
TEST(PathParserTest, WritesTheFuzzSeedsWhenAsked)
{
    const char* folder = getenv("QS_WRITE_PATH_SEEDS");
    if (!folder || !*folder)
        GTEST_SKIP() << "set QS_WRITE_PATH_SEEDS to a folder to write the seeds";
    int index = 0;
    for (const auto& c : kCommandCases)
        if (*c.data)
            std::ofstream(std::string(folder) + "/case-" + std::to_string(index++)) << c.data;
}

} // namespace
