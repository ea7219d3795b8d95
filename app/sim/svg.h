#pragma once
// Small inline SVG charts for the HTML report: a line chart and a bar chart, drawn as plain
// text with their axes, ticks and labels.
#include <string>
#include <vector>

namespace slots::sim::svg {

struct Series {
    std::string label;
    std::string colour;
    std::vector<double> x, y;
    bool dashed = false;
};

struct LineChart {
    std::string title, xLabel, yLabel;
    bool logX = false;
    std::vector<Series> series;
    // Renders the chart; empty series are left out, and an empty chart says so.
    std::string Render(int width = 760, int height = 360) const;
};

struct BarChart {
    std::string title, yLabel;
    std::vector<std::string> labels;
    std::vector<double> values;
    bool logY = false;  // bars of 0 are not drawn then
    std::string colour = "#3b6fb6";
    std::string Render(int width = 760, int height = 300) const;
};

// Text safe inside HTML and SVG.
std::string Escape(const std::string& text);

}  // namespace slots::sim::svg
