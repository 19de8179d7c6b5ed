// The live cursor: a readout that follows the mouse over the chart, written
// by a script in the picture itself.
#include <charconv>
#include <cmath>
#include <string>

#include "preview/annotations.h"
#include "preview/svg_writer.h"

namespace zchart::preview {

namespace {

// The readout's box, in plot units: lines of this cap height.
constexpr std::string_view kReadout =
    "<g id=\"zchart-cursor\" visibility=\"hidden\" pointer-events=\"none\" font-size=\"3.086\" "
    "font-family=\"DejaVu Sans Mono, Liberation Mono, monospace\">\n"
    "<path id=\"zchart-cursor-cross\" stroke=\"#000000\" stroke-width=\"0.3\" d=\"\"/>\n"
    "<rect id=\"zchart-cursor-box\" fill=\"#ffffff\" fill-opacity=\"0.9\" stroke=\"#000000\" "
    "stroke-width=\"0.3\" width=\"52\" height=\"15.5\"/>\n"
    "<text id=\"zchart-cursor-text\" fill=\"#000000\" xml:space=\"preserve\"></text>\n"
    "</g>\n";

// Plot units to G: x/100, -y/100 (SVG's y runs down); z = (1 + G)/(1 - G).
constexpr std::string_view kScript = R"(<script type="application/ecmascript"><![CDATA[
(function () {
  var layer = document.getElementById("zchart-cursor");
  var cross = document.getElementById("zchart-cursor-cross");
  var box = document.getElementById("zchart-cursor-box");
  var text = document.getElementById("zchart-cursor-text");
  var root = layer.ownerSVGElement;
  var NS = "http://www.w3.org/2000/svg";
  function fixed(value, places) { var t = value.toFixed(places); return t === "-" + (0).toFixed(places) ? t.slice(1) : t; }
  function lines(gr, gi) {
    var dr = 1 - gr, di = -gi, d = dr * dr + di * di;
    var zr = ((1 + gr) * dr + gi * di) / d, zi = (gi * dr - (1 + gr) * di) / d;
    var magnitude = Math.sqrt(gr * gr + gi * gi);
    var angle = Math.atan2(gi, gr) * 180 / Math.PI;
    var z = REFERENCE === null
      ? "z = " + fixed(zr, 3) + (zi < 0 ? " - j" : " + j") + fixed(Math.abs(zi), 3)
      : "Z = " + fixed(zr * REFERENCE, 2) + (zi < 0 ? " - j" : " + j") + fixed(Math.abs(zi) * REFERENCE, 2) + " ohm";
    var vswr = magnitude < 1 ? (1 + magnitude) / (1 - magnitude) : Infinity;
    var loss = -20 * Math.log10(magnitude);
    return [z, "|\u0393| = " + fixed(magnitude, 4) + " \u2220 " + fixed(angle, 1) + "\u00b0",
            "VSWR = " + (isFinite(vswr) ? fixed(vswr, 3) : "inf"),
            "RL = " + (isFinite(loss) ? fixed(loss, 2) : "inf") + " dB"];
  }
  function hide() { layer.setAttribute("visibility", "hidden"); }
  function show(event) {
    var matrix = layer.getScreenCTM();
    if (!matrix) return;
    var at = root.createSVGPoint();
    at.x = event.clientX;
    at.y = event.clientY;
    at = at.matrixTransform(matrix.inverse());
    var gr = at.x / 100, gi = -at.y / 100;
    if (gr * gr + gi * gi > 1) { hide(); return; }
    var shown = lines(gr, gi);
    var left = at.x > 40 ? at.x - 54 : at.x + 2, top = at.y < -80 ? at.y + 2 : at.y - 17.5;
    box.setAttribute("x", left);
    box.setAttribute("y", top);
    cross.setAttribute("d", "M" + (at.x - 2) + " " + at.y + "h4M" + at.x + " " + (at.y - 2) + "v4");
    while (text.firstChild) text.removeChild(text.firstChild);
    for (var i = 0; i < shown.length; ++i) {
      var line = document.createElementNS(NS, "tspan");
      line.setAttribute("x", left + 1.5);
      line.setAttribute("y", top + 3.5 * (i + 1));
      line.textContent = shown[i];
      text.appendChild(line);
    }
    layer.setAttribute("visibility", "visible");
  }
  root.addEventListener("mousemove", show);
  root.addEventListener("mouseleave", hide);
})();
]]></script>
)";

// The longest reference the script may hold: a double's shortest form.
constexpr std::size_t kLongestReference = 24;

std::string scriptFor(std::optional<double> reference) {
  std::string script(kScript);
  std::string value = "null";
  if (reference) {
    char text[32];
    // to_chars without a precision writes the shortest text that reads back as the same double, at
    // most 24 characters, so the buffer suffices and the error code needs no look. It ignores the
    // locale, so the decimal sign is the point that JavaScript expects.
    value.assign(text, std::to_chars(text, text + sizeof text, *reference).ptr);
  }
  for (auto at = script.find("REFERENCE"); at != std::string::npos; at = script.find("REFERENCE", at)) {
    // 9 is the length of the placeholder. The search then resumes behind the inserted value, so
    // replaced text is not scanned again.
    script.replace(at, 9, value);
    at += value.size();
  }
  return script;
}

}  // namespace

// The readout must come before the script: the script runs as soon as it is parsed and looks up
// the readout's elements by their ids at once.
std::string cursorSvg(const Annotations& annotations, std::optional<double> reference) {
  if (!annotations.cursor) return {};
  return std::string(kReadout) + scriptFor(reference);
}

// Measures the marker text once with a default extent and adds a fixed allowance for what varies:
// two numbers of 24 bytes for the origin and one reference for each of the three placeholders in
// kScript, 120 bytes in all. Another placeholder, or more text in cursorSvg(), has to be counted
// here too, or the result stops being an upper bound.
std::uint64_t closingAnnotationBytes(const Annotations& annotations) {
  if (!annotations.markers && !annotations.cursor) return 0;
  // Only the table's origin and the reference change with the picture.
  constexpr std::uint64_t kVaryingBytes = 2 * 24 + 3 * kLongestReference;
  const Extent none;
  return markerSvg(none, annotations).size() + (annotations.cursor ? kReadout.size() + kScript.size() : 0) +
         kVaryingBytes;
}

std::optional<double> referenceOfLegendWord(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  while (text.ends_with(' ')) text.remove_suffix(1);
  // The prefix and the suffix cannot overlap, so a text that passes both tests has at least six
  // characters and the subtraction below cannot wrap.
  if (!text.starts_with("Z0=") || !text.ends_with("ohm")) return std::nullopt;
  // "Z0=50ohm" has 8 characters, which leaves the 2 of "50". "Z0=ohm" leaves nothing, and
  // from_chars then reports an error.
  text = text.substr(3, text.size() - 6);
  double ohms = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ohms);
  // The number must fill the whole middle: "50k" and "50 " stop early, and a leading blank is not
  // skipped. As for --z0, the value must be finite and above 0, which also rules out "nan" and
  // "inf".
  if (error != std::errc() || end != text.data() + text.size() || !(ohms > 0) || !std::isfinite(ohms)) {
    return std::nullopt;
  }
  return ohms;
}

}  // namespace zchart::preview
