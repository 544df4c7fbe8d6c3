// The path written straight into Cairo's data against the same lines built through Cairo and
// copied back: repeated points, runs in one direction, turns back, verticals, and points that
// fall between and exactly half way between Cairo's grid steps.
#include "UI/Visuals/Graphics/GridPath.h"

#include <gtest/gtest.h>
#include <cairo.h>
#include <cstdint>
#include <vector>

namespace {

struct Step {
    bool move;
    double x, y;
};

void ExpectSameAsCairo(const std::vector<Step>& steps, const char* name)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    GridPath grid;
    for (const Step& step : steps) {
        if (step.move) {
            cairo_move_to(cr, step.x, step.y);
            grid.MoveTo(step.x, step.y);
        } else {
            cairo_line_to(cr, step.x, step.y);
            grid.LineTo(step.x, step.y);
        }
    }
    cairo_path_t* want = cairo_copy_path(cr);
    const cairo_path_t* got = grid.Get();
    ASSERT_EQ(got->status, CAIRO_STATUS_SUCCESS) << name;
    ASSERT_EQ(got->num_data, want->num_data) << name;
    for (int i = 0; i < want->num_data; i += want->data[i].header.length) {
        ASSERT_EQ(got->data[i].header.type, want->data[i].header.type) << name << " at " << i;
        ASSERT_EQ(got->data[i].header.length, want->data[i].header.length) << name << " at " << i;
        EXPECT_EQ(got->data[i + 1].point.x, want->data[i + 1].point.x) << name << " at " << i;
        EXPECT_EQ(got->data[i + 1].point.y, want->data[i + 1].point.y) << name << " at " << i;
    }
    cairo_path_destroy(want);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

TEST(GridPath, GivesWhatCairoGivesBack)
{
    const double half = 1.0 / 512; // half a grid step: ties go to the even step
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        { "move only", { { true, 0, 10 } } },
        { "degenerate first line", { { true, 0, 10 }, { false, 0, 10 }, { false, 5, 3 } } },
        { "repeats", { { true, 0, 10 }, { false, 1, 4 }, { false, 1, 4 }, { false, 1, 4 }, { false, 2, 4 } } },
        { "horizontal run", { { true, 0, 10 }, { false, 0, 4 }, { false, 1, 4 }, { false, 2, 4 }, { false, 3, 4 }, { false, 3, 10 } } },
        { "sloped run", { { true, 0, 0 }, { false, 1, 2 }, { false, 2, 4 }, { false, 3, 6 }, { false, 4, 5 } } },
        { "turn back", { { true, 0, 0 }, { false, 4, 0 }, { false, 2, 0 }, { false, 2, 0 }, { false, 6, 0 } } },
        { "verticals", { { true, 3, 10 }, { false, 3, 2 }, { false, 3, 1 }, { false, 3, 7 }, { false, 3, 10 } } },
        { "ties", { { true, half, 3 * half }, { false, 1 + half, 5 * half }, { false, 2 + 3 * half, -half }, { false, -7 * half, 100.5 } } },
        { "below the grid", { { true, 0, 0 }, { false, 0.001, 0.001 }, { false, 0.003, 5 }, { false, 0.0031, 5.0011 } } },
        { "second figure", { { true, 0, 0 }, { false, 1, 1 }, { true, 5, 5 }, { false, 5, 5 }, { false, 6, 6 }, { false, 7, 7 } } },
    };
    for (const Case& c : cases)
        ExpectSameAsCairo(c.steps, c.name);

    // Waveform-like outlines: steps of a third of a pixel, levels that repeat, runs and jumps.
    uint32_t seed = 7;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 50; ++round) {
        std::vector<Step> steps { { true, 0, 40 } };
        double y = 40;
        for (int i = 0; i < 400; ++i) {
            const uint32_t kind = next(4);
            if (kind == 1)
                y = double(next(4000)) / 97.0;
            else if (kind == 2)
                y += double(next(3)) - 1.0;
            steps.push_back({ false, double(i) * (2.0 / 3.0) + (kind == 3 ? 0 : 0.25), y });
        }
        steps.push_back({ false, 400 * (2.0 / 3.0), 40 });
        ExpectSameAsCairo(steps, "outline");
    }
}

TEST(GridPath, ClearStartsAnew)
{
    GridPath grid;
    grid.MoveTo(0, 0);
    grid.LineTo(1, 1);
    grid.Clear();
    EXPECT_EQ(grid.Get()->num_data, 0);
    grid.MoveTo(2, 2);
    grid.LineTo(3, 3);
    ASSERT_EQ(grid.Get()->num_data, 4);
    EXPECT_EQ(grid.Get()->data[1].point.x, 2.0);
    EXPECT_EQ(grid.Get()->data[3].point.y, 3.0);
}

} // namespace
