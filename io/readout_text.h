#ifndef ZCHART_IO_READOUT_TEXT_H
#define ZCHART_IO_READOUT_TEXT_H

#include <initializer_list>
#include <string>
#include <string_view>

// How both companions write a marker's readout for a person: the same
// digits at the terminal, in zchart-svg's table and in its tooltips.
namespace zchart {

// The parts one after another. Appending keeps g++ 12 from misreading
// "literal" + std::string as an overlapping copy (-Wrestrict).
std::string joined(std::initializer_list<std::string_view> parts);

// `value` to `digits` significant digits (printf's %g); "inf" or "-inf".
std::string roundedText(double value, int digits);

// 2.45 GHz, 100 MHz, 50 Hz: the value in the largest unit it reaches, to
// nine significant digits.
std::string frequencyText(double hertz);

// 12.3 nH, 4.7 pF: an SI prefix that leaves 1 to 999 before the point,
// four significant digits.
std::string withSiPrefix(double value, std::string_view unit);

// "L 12.3 nH" or "C 4.7 pF" for whichever of the two is positive, else "-".
std::string seriesEquivalentText(double inductance, double capacitance);

}  // namespace zchart

#endif
