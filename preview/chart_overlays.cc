// The admittance grid, constant-VSWR circles and constant-Q arcs, drawn as
// exact SVG arcs on zchart's chart: the outer circle of radius 100 plot
// units around the origin, SVG's y downward.
#include <cmath>
#include <string>

#include "preview/annotations.h"
#include "io/readout_text.h"
#include "preview/svg_writer.h"

namespace zchart::preview {

namespace {

constexpr double kRadius = 100;
// The chart's own circles and arcs, r and x, which the grid mirrors as g and b.
constexpr double kGridValues[] = {0.2, 0.5, 1, 2, 5};
constexpr std::string_view kAdmittanceColour = "#9db4d8";
constexpr std::string_view kVswrColour = "#d9a066";
constexpr std::string_view kQColour = "#b49bd0";
// Labels' cap height in plot units, a little below the chart's 2.16.
constexpr double kLabelCapHeight = 1.8;
constexpr double kEmPerCapHeight = 1 / 0.7;

std::string number(double value) { return formatNumber(value); }

// "M x y" in SVG's downward y.
std::string point(double x, double y) { return joined({number(x), " ", number(-y)}); }

// An arc of `radius` from the pen to (x, y); `clockwise` as seen on paper.
std::string arcTo(double radius, bool clockwiseOnPaper, double x, double y) {
  // SVG's sweep flag 1 turns clockwise as the picture shows it, which is
  // clockwise on paper too: turning y down flips the coordinates, not the view.
  const std::string size = number(radius);
  return joined({"A", size, " ", size, " 0 0 ", clockwiseOnPaper ? "1 " : "0 ", point(x, y)});
}

// The chart's label style: ".5", "2", "+.2".
std::string gridWord(double value, bool signed_) {
  const std::string digits = number(std::fabs(value));
  const std::string_view shown = std::string_view(digits).substr(digits.starts_with("0.") ? 1 : 0);
  return joined({signed_ ? (value < 0 ? "-" : "+") : "", shown});
}

std::string label(double x, double y, std::string_view anchor, std::string_view text) {
  return joined({"<text x=\"", number(x), "\" y=\"", number(-y), "\" text-anchor=\"", anchor, "\">", text,
                 "</text>\n"});
}

std::string group(std::string_view colour, const std::string& paths, const std::string& labels) {
  const std::string fontSize = number(kLabelCapHeight * kEmPerCapHeight);
  return joined({"<g stroke=\"", colour, "\"><path d=\"", paths, "\"/></g>\n<g fill=\"", colour, "\" font-size=\"",
                 fontSize, "\">\n", labels, "</g>\n"});
}

// Constant conductance g: the circle through -1 of centre -g/(1+g);
// constant susceptance b: the arc from -1 around (-1, -1/b) to the outer
// circle, at (1 - jb)/(1 + jb).
std::string admittanceGrid() {
  std::string paths;
  std::string labels;
  for (const double g : kGridValues) {
    const double radius = kRadius / (1 + g);
    const double centre = -kRadius * g / (1 + g);
    paths += joined({"M", point(centre + radius, 0), arcTo(radius, true, centre - radius, 0),
                     arcTo(radius, true, centre + radius, 0)});
    labels += label(centre + radius + 1, -1 - kLabelCapHeight, "start", gridWord(g, false));
  }
  for (const double magnitude : kGridValues) {
    for (const double b : {magnitude, -magnitude}) {
      const double denominator = 1 + b * b;
      const double endX = kRadius * (1 - b * b) / denominator;
      const double endY = kRadius * -2 * b / denominator;
      // Capacitive (b > 0) arcs run below the axis, clockwise on paper from -1.
      paths += joined({"M", point(-kRadius, 0), arcTo(kRadius / std::fabs(b), b > 0, endX, endY)});
      labels += label(0.9 * endX, 0.9 * endY - kLabelCapHeight / 2, "middle", gridWord(b, true));
    }
  }
  return group(kAdmittanceColour, paths, labels);
}

// |G| = (V - 1)/(V + 1) around the centre, labelled above its top.
std::string vswrCircles(const std::vector<double>& ratios) {
  std::string paths;
  std::string labels;
  for (const double ratio : ratios) {
    const double radius = kRadius * (ratio - 1) / (ratio + 1);
    paths += joined({"M", point(radius, 0), arcTo(radius, true, -radius, 0), arcTo(radius, true, radius, 0)});
    labels += label(0, radius + 0.8, "middle", joined({"VSWR ", number(ratio)}));
  }
  return group(kVswrColour, paths, labels);
}

// |X|/R = Q: the arcs from -1 to 1 around (0, -+1/Q), labelled above the
// upper one halfway to the right.
std::string qArcs(const std::vector<double>& qs) {
  std::string paths;
  std::string labels;
  for (const double q : qs) {
    const double radius = kRadius * std::sqrt(1 + 1 / (q * q));
    paths += joined({"M", point(-kRadius, 0), arcTo(radius, true, kRadius, 0)});
    paths += joined({"M", point(-kRadius, 0), arcTo(radius, false, kRadius, 0)});
    const double x = kRadius / 2;
    const double y = -kRadius / q + std::sqrt(radius * radius - x * x);
    labels += label(x, y + 0.8, "middle", joined({"Q ", number(q)}));
  }
  return group(kQColour, paths, labels);
}

}  // namespace

std::string underlaySvg(const Annotations& annotations) {
  if (!annotations.admittanceGrid && annotations.vswrCircles.empty() && annotations.qArcs.empty()) return {};
  std::string svg = "<g class=\"overlays\">\n";
  if (annotations.admittanceGrid) svg += admittanceGrid();
  if (!annotations.vswrCircles.empty()) svg += vswrCircles(annotations.vswrCircles);
  if (!annotations.qArcs.empty()) svg += qArcs(annotations.qArcs);
  return svg + "</g>\n";
}

}  // namespace zchart::preview
