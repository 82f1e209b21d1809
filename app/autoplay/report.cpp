/*
 * Turns a run's samples and purchases into an SVG chart, with small helpers for clock text and
 * purchase gaps. writeSvg fits the axis ranges to the data, sets up the mappings from time, coins
 * and fraction to pixels, then writes grid, labels, frame, level lines, curves, purchase marks and
 * legend. SVG paints later elements over earlier ones, so that order keeps the marks on top of the
 * curves. Both lists must be in time order, and nothing is kept between calls.
 */
#include "autoplay/report.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace autoplay {

// Rounds to whole seconds before splitting, so 59.6 gives 01:00 and not 00:60. Negative input
// gives 00:00.
std::string clock(double seconds) {
    long s = std::lround(std::max(0.0, seconds));
    return fmt::format("{:02}:{:02}", s / 60, s % 60);
}

// Each time closes the gap opened by the one before, so `times` must ascend. With from 0, times
// 100 and 400 and until 300, the result is 300: the second gap starts at 100 and counts in full
// although it ends past the limit. The wait after the last time is not counted.
double longestGap(double from, const std::vector<double>& times, double until) {
    double longest = 0, last = from;
    for (double t : times) {
        if (last >= until) break;
        longest = std::max(longest, t - last);
        last = t;
    }
    return longest;
}

namespace {

// Works in one pass over the input, so the ampersands it inserts are not escaped again.
std::string escape(const std::string& text) {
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

// A round step for an axis that covers `range` in about `ticks` steps.
double niceStep(double range, int ticks) {
    // A range of 730 in 5 steps gives raw 146 and mag 100, so the multiple 2 is the first that
    // fits and the step is 200. The 1e-9 keeps the logarithm finite for a zero range.
    double raw = std::max(range, 1e-9) / ticks;
    double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * mag) return m * mag;
    return 10 * mag;
}

}  // namespace

void writeSvg(std::ostream& out, const std::string& title, const std::vector<Sample>& samples,
              const std::vector<Purchase>& purchases) {
    const double W = 960, H = 480, left = 70, right = 70, top = 40, bottom = 50;
    const double plotW = W - left - right, plotH = H - top - bottom;
    // These minimums keep the divisions by tMax and cMax valid when there are no samples or the
    // balance stays at zero.
    double tMax = 60, cMax = 100;
    for (auto& s : samples) {
        tMax = std::max(tMax, s.time);
        cMax = std::max(cMax, static_cast<double>(s.coins));
    }
    // A purchase can be later than the last sample, and its mark must still fall inside the plot.
    for (auto& p : purchases) tMax = std::max(tMax, p.time);
    const double cStep = niceStep(cMax, 5);
    // Rounding up to a whole step puts the top grid line on the frame: 730 with step 200 becomes
    // 800.
    cMax = std::ceil(cMax / cStep) * cStep;
    // For 1500 seconds niceStep gives 200, which rounds up to 240, a label every 4 minutes.
    const double tStep = std::max(60.0, std::ceil(niceStep(tMax, 10) / 60) * 60);  // whole minutes
    auto X = [&](double t) { return left + plotW * t / tMax; };
    // SVG's y grows downwards, hence the 1 - ratio in both vertical mappings.
    auto Yc = [&](double c) { return top + plotH * (1 - c / cMax); };
    auto Yp = [&](double f) { return top + plotH * (1 - f); };
    auto num = [](double v) { return fmt::format("{:.1f}", v); };

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << fmt::format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"{}\" height=\"{}\" viewBox=\"0 0 {} {}\" "
        "font-family=\"sans-serif\" font-size=\"12\">\n",
        W, H, W, H);
    out << "<title>" << escape(title) << "</title>\n";
    out << fmt::format("<rect x=\"0\" y=\"0\" width=\"{}\" height=\"{}\" fill=\"#ffffff\"/>\n", W, H);
    out << fmt::format("<text x=\"{}\" y=\"24\" font-size=\"16\" text-anchor=\"middle\">{}</text>\n", W / 2,
                       escape(title));
    // Grid and axes.
    out << "<g stroke=\"#dddddd\" stroke-width=\"1\">\n";
    // The small slack keeps the last line when repeated addition drifts just past cMax.
    for (double c = 0; c <= cMax + 1e-9; c += cStep)
        out << fmt::format("<line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\"/>\n", left, num(Yc(c)), left + plotW,
                           num(Yc(c)));
    for (double t = 0; t <= tMax + 1e-9; t += tStep)
        out << fmt::format("<line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\"/>\n", num(X(t)), top, num(X(t)), top + plotH);
    out << "</g>\n";
    out << "<g fill=\"#333333\">\n";
    for (double c = 0; c <= cMax + 1e-9; c += cStep)
        out << fmt::format("<text x=\"{}\" y=\"{}\" text-anchor=\"end\">{}</text>\n", left - 6, num(Yc(c) + 4),
                           static_cast<long>(c));
    for (int pct = 0; pct <= 100; pct += 25)
        out << fmt::format("<text x=\"{}\" y=\"{}\">{}%</text>\n", left + plotW + 6, num(Yp(pct / 100.0) + 4), pct);
    for (double t = 0; t <= tMax + 1e-9; t += tStep)
        out << fmt::format("<text x=\"{}\" y=\"{}\" text-anchor=\"middle\">{}</text>\n", num(X(t)), top + plotH + 18,
                           static_cast<long>(t / 60));
    out << fmt::format("<text x=\"{}\" y=\"{}\" text-anchor=\"middle\">game time (minutes)</text>\n", left + plotW / 2,
                       H - 8);
    out << fmt::format("<text x=\"16\" y=\"{}\" transform=\"rotate(-90 16 {})\" text-anchor=\"middle\" "
                       "fill=\"#1f6fb4\">balance (coins)</text>\n",
                       top + plotH / 2, top + plotH / 2);
    out << fmt::format("<text x=\"{}\" y=\"{}\" transform=\"rotate(90 {} {})\" text-anchor=\"middle\" "
                       "fill=\"#2e8b3e\">objects paid</text>\n",
                       W - 16, top + plotH / 2, W - 16, top + plotH / 2);
    out << "</g>\n";
    out << fmt::format(
        "<rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"none\" stroke=\"#888888\" stroke-width=\"1\"/>\n",
        left, top, plotW, plotH);
    // Where each level starts.
    int lastLevel = 0;
    // Starting from 0, samples taken before any level draw no line.
    for (auto& s : samples)
        if (s.level != lastLevel) {
            lastLevel = s.level;
            out << fmt::format("<g class=\"level\"><line x1=\"{0}\" y1=\"{1}\" x2=\"{0}\" y2=\"{2}\" "
                               "stroke=\"#999999\" stroke-dasharray=\"4 3\"/><text x=\"{3}\" y=\"{4}\" "
                               "fill=\"#666666\">Level_{5}</text></g>\n",
                               num(X(s.time)), top, top + plotH, num(X(s.time) + 4), top + plotH - 6, s.level);
        }
    // Balance and progress.
    auto polyline = [&](const char* colour, auto y) {
        if (samples.empty()) return;
        out << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"1.5\" points=\"";
        for (size_t i = 0; i < samples.size(); ++i)
            out << (i ? " " : "") << num(X(samples[i].time)) << ',' << num(y(samples[i]));
        out << "\"/>\n";
    };
    polyline("#1f6fb4", [&](const Sample& s) { return Yc(s.coins); });
    // A sample with no objects counts as zero progress, which avoids dividing by zero.
    polyline("#2e8b3e", [&](const Sample& s) { return Yp(s.total > 0 ? static_cast<double>(s.paid) / s.total : 0); });
    // One mark per purchase, at the balance it left, with what it bought as its tooltip.
    out << "<g class=\"purchases\" fill=\"#d9480f\">\n";
    for (auto& p : purchases) {
        // Takes the balance of the last sample at or before the purchase, with a tolerance for
        // equal times, or 0 if there is none.
        int coins = 0;
        for (auto& s : samples) {
            if (s.time > p.time + 1e-9) break;
            coins = s.coins;
        }
        out << fmt::format("<circle class=\"purchase\" cx=\"{}\" cy=\"{}\" r=\"3.5\"><title>{} {}: {} ({} coins)"
                           "</title></circle>\n",
                           num(X(p.time)), num(Yc(coins)), clock(p.time),
                           p.level ? "Level_" + std::to_string(p.level) : "", escape(p.what), p.price);
    }
    out << "</g>\n";
    // Legend.
    out << fmt::format(
        "<g font-size=\"11\"><rect x=\"{0}\" y=\"{1}\" width=\"12\" height=\"3\" fill=\"#1f6fb4\"/><text x=\"{2}\" "
        "y=\"{3}\">balance</text><rect x=\"{4}\" y=\"{1}\" width=\"12\" height=\"3\" fill=\"#2e8b3e\"/><text "
        "x=\"{5}\" y=\"{3}\">objects paid</text><circle cx=\"{6}\" cy=\"{7}\" r=\"3.5\" fill=\"#d9480f\"/><text "
        "x=\"{8}\" y=\"{3}\">purchase</text></g>\n",
        left + 8, top + 8, left + 24, top + 12, left + 84, left + 100, left + 186, top + 9.5, left + 194);
    out << "</svg>\n";
}

}  // namespace autoplay
