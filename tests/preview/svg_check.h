#ifndef ZCHART_TESTS_PREVIEW_SVG_CHECK_H
#define ZCHART_TESTS_PREVIEW_SVG_CHECK_H

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zchart::preview {

// What checkSvg found out about a document besides its faults.
struct SvgSummary {
  std::map<std::string, std::string> rootAttributes;  // of the outermost <svg>
  std::size_t paths = 0;
  std::size_t texts = 0;
  std::size_t elements = 0;
  std::vector<std::string> comments;  // their text, without "<!--" and "-->"
};

// A <path> or <text> element as checkSvg read it.
struct SvgElement {
  std::string name;
  std::map<std::string, std::string> attributes;  // as written, entities not decoded
  std::string text;  // the character data of a <text>, entities decoded
};

// Checks that `document` is well-formed XML as zchart-svg writes it: valid
// UTF-8 with no character XML forbids, one XML declaration, one root <svg>,
// balanced tags, quoted attributes without '<' or a bare '&', text with
// only the five predefined entities, and path data of M, L and finite
// numbers only, comments without "--". Returns the first fault, or "" when
// there is none. With `drawn`, also collects every <path> and <text>
// element in document order.
std::string checkSvg(std::string_view document, SvgSummary* summary = nullptr,
                     std::vector<SvgElement>* drawn = nullptr);

}  // namespace zchart::preview

#endif
