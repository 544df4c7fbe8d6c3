// Layout and drawing on memory bitmaps: layout, render and pixel.
#include "Probe.h"
#include "ProbeHost.h"
#include "WidgetWindow.h"

#include <cstdlib>

namespace {

bool ReadSize(Probe& probe, const Probe::Line& line, int& width, int& height)
{
    if (!probe.Integer(line[1], width) || !probe.Integer(line[2], height))
        return false;
    if (width <= 0 || height <= 0 || width > 10000 || height > 10000)
        return probe.Error("the size must lie between 1 and 10000");
    if (!probe.GetRoot() && !probe.GetHost().GetWidgetWindow())
        return probe.Error("no root");
    return true;
}

bool Layout(Probe& probe, const Probe::Line& line)
{
    int width, height;
    return ReadSize(probe, line, width, height) && probe.GetHost().Layout(width, height);
}

bool Render(Probe& probe, const Probe::Line& line)
{
    int width, height;
    if (!ReadSize(probe, line, width, height))
        return false;
    if (WidgetWindow* window = probe.GetHost().GetWidgetWindow())
        probe.GetHost().Picture() = window->Render(width, height, false);
    else if (!probe.GetHost().Render(width, height))
        return false;
    if (line.Count() > 3) {
        const std::string path = probe.ResolvePath(line.Rest(3));
        if (!probe.GetHost().SavePng(path))
            return probe.Error("cannot write '" + path + "'");
    }
    return true;
}

bool Pixel(Probe& probe, const Probe::Line& line)
{
    int x, y;
    if (!probe.Integer(line[1], x) || !probe.Integer(line[2], y))
        return false;
    if (!probe.GetHost().HasPicture())
        return probe.Error("nothing rendered yet");
    std::string text;
    if (!probe.GetHost().Pixel(x, y, text))
        return probe.Error("the point lies outside the picture");
    probe.Out() << text << '\n';
    return true;
}

const ProbeCommands s_commands {
    { "layout", "<w> <h>", &Layout, 2 },
    { "render", "<w> <h> [png]", &Render, 2 },
    { "pixel", "<x> <y>", &Pixel, 2 },
};

} // namespace
