/*
 * Scans an SVG document twice and returns the first fault as text, or an empty string. The first
 * scan decodes all of it as UTF-8, so the second can search bytes for ASCII markup without
 * splitting a character. The second walks from one '<' to the next, keeping the names of open
 * elements on a stack that end tags must unwind in order. The summary and the drawn elements are
 * filled on the way, so after a fault they hold what was read before it.
 */
#include "svg_check.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace zchart::preview {

namespace {

// The code point at `at`, advancing it; -1 for invalid UTF-8.
std::int32_t decode(std::string_view text, std::size_t& at) {
  // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and pass
  // for ASCII.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(at);
  if (lead < 0x80) return static_cast<std::int32_t>(text[at++]);
  int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  // Length 0 means a continuation byte where a lead byte should be. The size test comes before the
  // loop reads further bytes, and a failure leaves `at` where it was.
  if (length == 0 || lead > 0xF4 || at + static_cast<std::size_t>(length) > text.size()) return -1;
  // The mask keeps the lead byte's payload: for C3 A9, 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 gives
  // 0xE9.
  std::uint32_t value = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const unsigned next = byte(at + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) return -1;
    value = value << 6 | (next & 0x3F);
  }
  // The lowest value that needs each length, indexed by length. C0 80 decodes to 0, below 0x80,
  // and is refused as overlong.
  static constexpr std::uint32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLowest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return -1;
  at += static_cast<std::size_t>(length);
  return static_cast<std::int32_t>(value);
}

// The colon keeps prefixed names such as xmlns:xlink in one piece.
bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
         c == '-' || c == '_' || c == '.';
}
bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// '&' must begin one of the predefined entities.
bool entitiesAreValid(std::string_view text) {
  for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
    const std::string_view rest = text.substr(at);
    if (!rest.starts_with("&amp;") && !rest.starts_with("&lt;") && !rest.starts_with("&gt;") &&
        !rest.starts_with("&quot;") && !rest.starts_with("&apos;")) {
      return false;
    }
  }
  return true;
}

// Goes over the text once and never rescans its output, so "&amp;lt;" becomes "&lt;" and not "<".
std::string decodeEntities(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string decoded;
  for (std::size_t at = 0; at < text.size();) {
    bool replaced = false;
    for (const auto& [entity, character] : kEntities) {
      if (text.substr(at).starts_with(entity)) {
        decoded += character;
        at += entity.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) decoded += text[at++];
  }
  return decoded;
}

std::string checkPathData(std::string_view data) {
  std::size_t at = 0;
  bool first = true;
  while (at < data.size()) {
    const char c = data[at];
    if (isSpace(c)) {
      ++at;
      continue;
    }
    if (c == 'M' || c == 'L') {
      if (first && c != 'M') return "path data does not begin with M";
      first = false;
      ++at;
      continue;
    }
    if (first) return "path data does not begin with M";
    // A number runs to the next separator or letter, so "0L10" yields "0" first. With no separator
    // left, substr cuts the huge count down to the end. The copy gives strtod its terminating
    // null.
    const std::string number(data.substr(at, data.find_first_of(" \nML", at) - at));
    if (number.empty()) return "empty number in path data";
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // strtod stops quietly at what it cannot read, so "1x" shows only in `end`. It also accepts
    // "inf" and "nan" and overflows 1e999 to infinity, which isfinite refuses.
    if (end != number.c_str() + number.size() || !std::isfinite(value)) {
      return "bad number in path data: " + number;
    }
    at += number.size();
  }
  return first ? "empty path data" : "";
}

}  // namespace

std::string checkSvg(std::string_view document, SvgSummary* summary, std::vector<SvgElement>* drawn) {
  SvgSummary local;
  // Lets the code below record without testing for null. Nothing is reset, so counts add to what
  // the caller's summary already holds.
  SvgSummary& found = summary ? *summary : local;
  for (std::size_t at = 0; at < document.size();) {
    const std::size_t start = at;
    const std::int32_t c = decode(document, at);
    if (c < 0) return "invalid UTF-8 at byte " + std::to_string(start);
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF) {
      return "a character XML forbids at byte " + std::to_string(start);
    }
  }
  // Matched byte for byte, line end included. A second declaration or a DOCTYPE fails later, as a
  // '<' with no name after it.
  constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  if (!document.starts_with(kDeclaration)) return "no XML declaration";

  std::vector<std::string> open;
  bool rootSeen = false;
  std::size_t at = kDeclaration.size();
  while (at < document.size()) {
    const std::size_t tag = document.find('<', at);
    const std::string_view text = document.substr(at, tag == std::string_view::npos ? std::string_view::npos : tag - at);
    if (open.empty() && text.find_first_not_of(" \n\t\r") != std::string_view::npos) {
      return "text outside the root element";
    }
    if (text.find('>') != std::string_view::npos && open.empty()) return "stray '>'";
    if (!entitiesAreValid(text)) return "a bare '&' in text";
    // A comment inside a <text> splits its characters into pieces, so each piece is appended to
    // the element stored last.
    if (drawn && !open.empty() && open.back() == "text" && !drawn->empty() && drawn->back().name == "text") {
      drawn->back().text += decodeEntities(text);
    }
    if (tag == std::string_view::npos) break;
    if (document.substr(tag, 4) == "<!--") {
      // Searching from tag + 4 keeps the opening dashes from serving as the end: "<!-->" is still
      // unterminated.
      const std::size_t end = document.find("-->", tag + 4);
      if (end == std::string_view::npos) return "unterminated comment";
      const std::string_view comment = document.substr(tag + 4, end - tag - 4);
      // "<!--a--->" is cut at the first "-->", leaving "a-", which only the ends_with test
      // catches.
      if (comment.find("--") != std::string_view::npos || comment.ends_with('-')) return "'--' in a comment";
      found.comments.emplace_back(comment);
      at = end + 3;
      continue;
    }
    at = tag + 1;
    const bool closing = at < document.size() && document[at] == '/';
    if (closing) ++at;
    const std::size_t nameStart = at;
    while (at < document.size() && isNameCharacter(document[at])) ++at;
    const std::string name(document.substr(nameStart, at - nameStart));
    if (name.empty()) return "a '<' that begins no tag at byte " + std::to_string(tag);
    if (closing) {
      while (at < document.size() && isSpace(document[at])) ++at;
      if (at >= document.size() || document[at] != '>') return "unterminated end tag </" + name;
      ++at;
      // The empty test must come first, since back() on an empty vector is undefined.
      if (open.empty() || open.back() != name) return "end tag </" + name + "> does not match";
      open.pop_back();
      continue;
    }
    if (open.empty() && rootSeen) return "a second root element";
    if (open.empty() && name != "svg") return "the root element is not <svg>";
    ++found.elements;
    if (name == "path") ++found.paths;
    if (name == "text") ++found.texts;
    std::map<std::string, std::string> attributes;
    for (;;) {
      // Remembered to tell whether white space was skipped: in a="1"b="2" the position does not
      // move before b, which is a fault.
      const std::size_t before = at;
      while (at < document.size() && isSpace(document[at])) ++at;
      if (at >= document.size()) return "unterminated tag <" + name;
      // Tested before the separator rule, so a tag may close right after its name or last value.
      // `at` stays on '>' or '/' for the test after the loop.
      if (document[at] == '>' || document.substr(at, 2) == "/>") break;
      if (at == before) return "attributes of <" + name + "> not separated by white space";
      const std::size_t attributeStart = at;
      while (at < document.size() && isNameCharacter(document[at])) ++at;
      const std::string attribute(document.substr(attributeStart, at - attributeStart));
      if (attribute.empty() || document.substr(at, 2) != "=\"") return "bad attribute in <" + name + ">";
      at += 2;
      const std::size_t valueEnd = document.find('"', at);
      if (valueEnd == std::string_view::npos) return "unterminated attribute value";
      const std::string_view value = document.substr(at, valueEnd - at);
      if (value.find('<') != std::string_view::npos || !entitiesAreValid(value)) {
        return "a '<' or a bare '&' in an attribute value";
      }
      if (attributes.count(attribute)) return "attribute " + attribute + " twice in <" + name + ">";
      attributes[attribute] = std::string(value);
      at = valueEnd + 1;
    }
    if (name == "path") {
      if (!attributes.count("d")) return "a path without d";
      if (auto fault = checkPathData(attributes["d"]); !fault.empty()) return fault;
    }
    if (open.empty()) {
      rootSeen = true;
      found.rootAttributes = attributes;
    }
    // Stored before any content is read, so that the character data that follows can join it.
    if (drawn && (name == "path" || name == "text")) drawn->push_back({name, attributes, ""});
    if (document[at] == '>') {
      ++at;
      open.push_back(name);
    } else {
      // A self-closed element never goes on the stack, as no end tag will come to remove it.
      at += 2;
      if (open.empty()) return "the root element is empty";
    }
  }
  if (!open.empty()) return "unclosed <" + open.back() + ">";
  if (!rootSeen) return "no root element";
  return "";
}

}  // namespace zchart::preview
