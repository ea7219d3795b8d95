/*
 * Draws line and bar charts as SVG text. Each Render finds the range of its data, builds functions
 * that map values to pixels inside a Frame, then appends the axes, grid, labels and data to one
 * string. SVG paints in document order, so the grid is written first and the data lies over it.
 * Open leaves the svg element unclosed, and each return path of Render adds the closing tag. On a
 * logarithmic axis the range and the mapping work in powers of ten, and labels are turned back
 * into plain values.
 */
#include "app/sim/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace slots::sim::svg {

namespace {

std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// The unit is chosen by absolute size, so negative values shorten too: 2500 gives "2.5k" and -2500
// gives "-2.5k".
std::string TickLabel(double v) {
    char buf[32];
    const double a = std::fabs(v);
    if (a >= 1e6) std::snprintf(buf, sizeof buf, "%.3gM", v / 1e6);
    else if (a >= 1e3) std::snprintf(buf, sizeof buf, "%.3gk", v / 1e3);
    else std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

// Round tick positions covering [lo, hi], about n of them.
std::vector<double> Ticks(double lo, double hi, int n) {
    std::vector<double> out;
    // An empty range, or one with a NaN end, gets a single tick; this also keeps a zero out of the
    // logarithm below.
    if (!(hi > lo)) return {lo};
    // The step is the smallest of 1, 2, 5 or 10 times a power of ten that is no less than the raw
    // step. From 0 to 97 with n = 6 the raw step is about 16.2 and the power 10, so the step is 20
    // and the ticks are 0, 20, 40, 60 and 80.
    const double raw = (hi - lo) / n;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    double step = mag;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * mag) {
            step = m * mag;
            break;
        }
    // Starts at the first multiple of the step inside the range. The small tolerance keeps a last
    // tick that repeated addition has pushed just past hi.
    for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) out.push_back(v);
    return out;
}

// The plot area inside the margins, in pixels. SVG's y grows downwards, so Y0, the bottom, is the
// larger number: a height of 400 gives Y0 = 352 and Y1 = 36.
struct Frame {
    int width, height;
    double left = 70, right = 20, top = 36, bottom = 48;
    double X0() const { return left; }
    double X1() const { return width - right; }
    double Y0() const { return height - bottom; }
    double Y1() const { return top; }
};

std::string Open(const Frame& f, const std::string& title) {
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(f.width) + "\" height=\"" +
                    std::to_string(f.height) + "\" viewBox=\"0 0 " + std::to_string(f.width) + " " +
                    std::to_string(f.height) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    s += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    s += "<text x=\"" + Num(f.width / 2.0) + "\" y=\"20\" text-anchor=\"middle\" font-size=\"14\">" + Escape(title) +
         "</text>\n";
    return s;
}

std::string Axes(const Frame& f) {
    return "<line x1=\"" + Num(f.X0()) + "\" y1=\"" + Num(f.Y0()) + "\" x2=\"" + Num(f.X1()) + "\" y2=\"" + Num(f.Y0()) +
           "\" stroke=\"black\"/>\n<line x1=\"" + Num(f.X0()) + "\" y1=\"" + Num(f.Y0()) + "\" x2=\"" + Num(f.X0()) +
           "\" y2=\"" + Num(f.Y1()) + "\" stroke=\"black\"/>\n";
}

}  // namespace

// Works one character at a time, so the ampersands of the entities it adds are not escaped again.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Goes over the points twice, first for the range and then to draw. Where x and y differ in
// length, the extra entries are ignored in both passes.
std::string LineChart::Render(int width, int height) const {
    Frame f{width, height};
    std::string s = Open(f, title);
    // The limits start inverted, so the first point sets them all, and limits still inverted after
    // the loop mean there was no point.
    double xlo = std::numeric_limits<double>::infinity(), xhi = -xlo, ylo = xlo, yhi = -xlo;
    for (auto& se : series)
        for (std::size_t i = 0; i < se.x.size() && i < se.y.size(); ++i) {
            // Zero and negative x have no logarithm; the clamp places them at -12. The drawing
            // pass must use the same clamp, or points would fall outside the range found here.
            const double x = logX ? std::log10(std::max(se.x[i], 1e-12)) : se.x[i];
            xlo = std::min(xlo, x);
            xhi = std::max(xhi, x);
            ylo = std::min(ylo, se.y[i]);
            yhi = std::max(yhi, se.y[i]);
        }
    if (!(xhi >= xlo)) return s + "<text x=\"50%\" y=\"50%\" text-anchor=\"middle\">no data</text>\n</svg>\n";
    // A zero range would make the mappings below divide by zero, so a single x or a flat line is
    // given some width.
    if (xhi == xlo) xhi = xlo + 1;
    if (yhi == ylo) {
        yhi += 0.5;
        ylo -= 0.5;
    }
    const double pad = (yhi - ylo) * 0.05;
    ylo -= pad;
    yhi += pad;
    auto px = [&](double x) { return f.X0() + (x - xlo) / (xhi - xlo) * (f.X1() - f.X0()); };
    // Subtracting from the bottom edge turns the axis the right way up: in a chart 400 high, a
    // value halfway through the range lands at 352 - 158 = 194.
    auto py = [&](double y) { return f.Y0() - (y - ylo) / (yhi - ylo) * (f.Y0() - f.Y1()); };
    s += Axes(f);
    for (double t : Ticks(ylo, yhi, 6)) {
        s += "<line x1=\"" + Num(f.X0()) + "\" y1=\"" + Num(py(t)) + "\" x2=\"" + Num(f.X1()) + "\" y2=\"" + Num(py(t)) +
             "\" stroke=\"#ddd\"/>\n";
        s += "<text x=\"" + Num(f.X0() - 6) + "\" y=\"" + Num(py(t) + 4) + "\" text-anchor=\"end\">" + TickLabel(t) +
             "</text>\n";
    }
    if (logX) {
        // Labels whole powers of ten only: x from 100 to 50000 spans 2 to about 4.7 and gets 100,
        // 1k and 10k.
        for (double d = std::ceil(xlo); d <= xhi; d += 1)
            s += "<text x=\"" + Num(px(d)) + "\" y=\"" + Num(f.Y0() + 16) + "\" text-anchor=\"middle\">" +
                 TickLabel(std::pow(10.0, d)) + "</text>\n";
    } else {
        for (double t : Ticks(xlo, xhi, 6))
            s += "<text x=\"" + Num(px(t)) + "\" y=\"" + Num(f.Y0() + 16) + "\" text-anchor=\"middle\">" + TickLabel(t) +
                 "</text>\n";
    }
    s += "<text x=\"" + Num((f.X0() + f.X1()) / 2) + "\" y=\"" + Num(height - 8.0) + "\" text-anchor=\"middle\">" +
         Escape(xLabel) + "</text>\n";
    s += "<text transform=\"translate(14," + Num((f.Y0() + f.Y1()) / 2) + ") rotate(-90)\" text-anchor=\"middle\">" +
         Escape(yLabel) + "</text>\n";
    double legendY = f.Y1() + 4;
    for (auto& se : series) {
        // A series without x values is skipped before the legend, so it takes up no row there.
        if (se.x.empty()) continue;
        std::string pts;
        for (std::size_t i = 0; i < se.x.size() && i < se.y.size(); ++i) {
            const double x = logX ? std::log10(std::max(se.x[i], 1e-12)) : se.x[i];
            pts += Num(px(x)) + "," + Num(py(se.y[i])) + " ";
        }
        s += "<polyline fill=\"none\" stroke=\"" + se.colour + "\" stroke-width=\"1.5\"" +
             (se.dashed ? " stroke-dasharray=\"5,4\"" : "") + " points=\"" + pts + "\"/>\n";
        s += "<line x1=\"" + Num(f.X1() - 180) + "\" y1=\"" + Num(legendY + 6) + "\" x2=\"" + Num(f.X1() - 160) +
             "\" y2=\"" + Num(legendY + 6) + "\" stroke=\"" + se.colour + "\" stroke-width=\"2\"" +
             (se.dashed ? " stroke-dasharray=\"5,4\"" : "") + "/>\n";
        s += "<text x=\"" + Num(f.X1() - 154) + "\" y=\"" + Num(legendY + 10) + "\">" + Escape(se.label) + "</text>\n";
        legendY += 16;
    }
    return s + "</svg>\n";
}

std::string BarChart::Render(int width, int height) const {
    Frame f{width, height};
    std::string s = Open(f, title);
    const std::size_t n = std::min(labels.size(), values.size());
    if (n == 0) return s + "<text x=\"50%\" y=\"50%\" text-anchor=\"middle\">no data</text>\n</svg>\n";
    // NaN marks a value that a logarithmic axis cannot show; the range search and the drawing loop
    // both skip it.
    auto val = [&](double v) { return logY ? (v > 0 ? std::log10(v) : std::numeric_limits<double>::quiet_NaN()) : v; };
    // A linear axis starts from 0 at both ends, so it includes zero whatever the values. A
    // logarithmic one starts inverted and takes its range from the data.
    double lo = logY ? std::numeric_limits<double>::infinity() : 0.0, hi = logY ? -lo : 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = val(values[i]);
        if (std::isnan(v)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    if (logY) {
        if (!(hi >= lo)) return s + "<text x=\"50%\" y=\"50%\" text-anchor=\"middle\">no data</text>\n</svg>\n";
        // Widens to whole powers of ten: values 3 and 250 have logarithms of about 0.48 and 2.4,
        // so the axis runs from 0 to 3, that is 1 to 1000.
        lo = std::floor(lo);
        hi = std::ceil(hi);
        if (hi == lo) hi = lo + 1;
    } else {
        lo = std::min(lo, 0.0);
        if (hi == lo) hi = lo + 1;
    }
    auto py = [&](double v) { return f.Y0() - (v - lo) / (hi - lo) * (f.Y0() - f.Y1()); };
    s += Axes(f);
    if (logY) {
        for (double d = lo; d <= hi; d += 1)
            s += "<text x=\"" + Num(f.X0() - 6) + "\" y=\"" + Num(py(d) + 4) + "\" text-anchor=\"end\">" +
                 TickLabel(std::pow(10.0, d)) + "</text>\n<line x1=\"" + Num(f.X0()) + "\" y1=\"" + Num(py(d)) +
                 "\" x2=\"" + Num(f.X1()) + "\" y2=\"" + Num(py(d)) + "\" stroke=\"#ddd\"/>\n";
    } else {
        for (double t : Ticks(lo, hi, 5))
            s += "<text x=\"" + Num(f.X0() - 6) + "\" y=\"" + Num(py(t) + 4) + "\" text-anchor=\"end\">" + TickLabel(t) +
                 "</text>\n<line x1=\"" + Num(f.X0()) + "\" y1=\"" + Num(py(t)) + "\" x2=\"" + Num(f.X1()) + "\" y2=\"" +
                 Num(py(t)) + "\" stroke=\"#ddd\"/>\n";
    }
    const double slot = (f.X1() - f.X0()) / static_cast<double>(n);
    // Bars stand on the bottom edge on a logarithmic axis and on zero on a linear one, where
    // negative values hang below it.
    const double base = logY ? py(lo) : py(0);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = f.X0() + slot * static_cast<double>(i);
        const double v = val(values[i]);
        if (!std::isnan(v)) {
            const double top = py(v);
            // A rect needs its upper edge and a height that is not negative, hence the smaller y
            // and the absolute difference. The bar fills the middle 70% of its slot.
            s += "<rect x=\"" + Num(x + slot * 0.15) + "\" y=\"" + Num(std::min(top, base)) + "\" width=\"" +
                 Num(slot * 0.7) + "\" height=\"" + Num(std::fabs(base - top)) + "\" fill=\"" + colour + "\"><title>" +
                 Escape(labels[i]) + ": " + TickLabel(values[i]) + "</title></rect>\n";
        }
        // Written even when the bar was skipped, so each label keeps its slot.
        s += "<text x=\"" + Num(x + slot / 2) + "\" y=\"" + Num(f.Y0() + 16) + "\" text-anchor=\"middle\">" +
             Escape(labels[i]) + "</text>\n";
    }
    s += "<text transform=\"translate(14," + Num((f.Y0() + f.Y1()) / 2) + ") rotate(-90)\" text-anchor=\"middle\">" +
         Escape(yLabel) + "</text>\n";
    return s + "</svg>\n";
}

}  // namespace slots::sim::svg
