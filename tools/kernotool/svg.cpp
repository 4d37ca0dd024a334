/*
 * Builds SVG markup as plain strings. An element gathers its attributes in one string as set calls
 * are chained, and empty, holding, titled or start wraps that string in a tag; the shape functions
 * return elements whose geometry is already set. A document holds the picture so far and a stack
 * of open group names, so markup is painted in the order it is added and the innermost group is
 * closed first. Strings given to set, holding and titled are escaped here, but document::add
 * appends its argument as it stands, so that must already be finished markup.
 */
#include "svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kerno::tool::svg {

namespace {

const char *const replacement = "\xef\xbf\xbd"; // U+FFFD in UTF-8

// The length of the well-formed UTF-8 sequence of a character XML allows at
// `k` (first byte 0x80 or more), or 0.
std::size_t allowed_sequence(const std::string &text, std::size_t k) {
    const auto byte = static_cast<unsigned char>(text[k]);
    // Bytes 0x80 to 0xc1 give 0: they are continuation bytes, or the leads 0xc0 and 0xc1, which
    // could only begin overlong forms.
    const std::size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc2 ? 2 : 0;
    // The length is checked against the end of the text before any later byte is read, so a cut
    // sequence is refused without reading past the end.
    if (length == 0 || byte > 0xf4 || k + length > text.size()) {
        return 0;
    }
    for (std::size_t c = 1; c < length; ++c) {
        if ((static_cast<unsigned char>(text[k + c]) & 0xc0) != 0x80) {
            return 0;
        }
    }
    // With the lead byte, the second byte settles every range check: ED A0 80 would be U+D800, a
    // surrogate, and F4 90 80 80 would be U+110000.
    const auto second = static_cast<unsigned char>(text[k + 1]);
    const bool overlong = (byte == 0xe0 && second < 0xa0) || (byte == 0xf0 && second < 0x90);
    const bool surrogate = byte == 0xed && second >= 0xa0;
    const bool beyond = byte == 0xf4 && second >= 0x90;
    // U+FFFE and U+FFFF: EF BF BE and EF BF BF.
    const bool non_character =
        byte == 0xef && second == 0xbf && static_cast<unsigned char>(text[k + 2]) >= 0xbe;
    return overlong || surrogate || beyond || non_character ? 0 : length;
}

std::string attribute_text(const char *attribute, const std::string &value) {
    return std::string(" ") + attribute + "=\"" + value + "\"";
}

} // namespace

std::string escaped(const std::string &text) {
    std::string out;
    // The loop has no step of its own: a branch advances by one byte or by a whole sequence.
    for (std::size_t k = 0; k < text.size();) {
        const auto byte = static_cast<unsigned char>(text[k]);
        if (byte < 0x80) {
            switch (byte) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += byte >= 32 && byte != 127 ? std::string(1, text[k]) : replacement;
            }
            ++k;
            continue;
        }
        // A sequence XML refuses is replaced byte by byte.
        const std::size_t length = allowed_sequence(text, k);
        // Going on by one byte after a refusal keeps good text that follows a cut sequence: E2 82
        // 41 becomes two replacement characters and then "A".
        if (length > 0) {
            out += text.substr(k, length);
            k += length;
        } else {
            out += replacement;
            ++k;
        }
    }
    return out;
}

std::string number(double value, int decimals) {
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
    return digits;
}

std::string grey(double level) {
    // The finite test comes first because clamp lets a NaN through and lround has no defined
    // result for it. A level of 0.5 gives 127.5, rounded to 128.
    const double clamped = std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 0.5;
    const std::string shade = std::to_string(static_cast<int>(std::lround(255 * clamped)));
    return "rgb(" + shade + "," + shade + "," + shade + ")";
}

element::element(const char *name) : name_(name) {}

element &element::set(const char *attribute, const std::string &value) {
    // Attributes are appended and never replaced, so each may be set once per element; XML refuses
    // a repeated attribute.
    attributes_ += attribute_text(attribute, escaped(value));
    return *this;
}

element &element::set(const char *attribute, const char *value) {
    return set(attribute, std::string(value));
}

// The numeric overloads skip escaping, since a formatted number holds no markup character.
element &element::set(const char *attribute, int value) {
    attributes_ += attribute_text(attribute, std::to_string(value));
    return *this;
}

element &element::set(const char *attribute, double value, int decimals) {
    attributes_ += attribute_text(attribute, number(value, decimals));
    return *this;
}

std::string element::empty() const {
    return "<" + name_ + attributes_ + "/>\n";
}

std::string element::holding(const std::string &text) const {
    return "<" + name_ + attributes_ + ">" + escaped(text) + "</" + name_ + ">\n";
}

std::string element::titled(const std::string &tooltip) const {
    return "<" + name_ + attributes_ + "><title>" + escaped(tooltip) + "</title></" + name_ + ">\n";
}

std::string element::start() const {
    return "<" + name_ + attributes_ + ">\n";
}

element rect(double x, double y, double width, double height, int decimals) {
    element made("rect");
    made.set("x", x, decimals).set("y", y, decimals);
    made.set("width", width, decimals).set("height", height, decimals);
    return made;
}

element line(double x1, double y1, double x2, double y2, int decimals) {
    element made("line");
    made.set("x1", x1, decimals).set("y1", y1, decimals);
    made.set("x2", x2, decimals).set("y2", y2, decimals);
    return made;
}

element text(double x, double y, int decimals) {
    element made("text");
    made.set("x", x, decimals).set("y", y, decimals);
    return made;
}

element vertical_text(const std::string &x, double y) {
    element made("text");
    // The same x and the same rounding of y serve as position and as centre of rotation, so the
    // label turns in place.
    made.set("x", x)
        .set("y", y, 1)
        .set("text-anchor", "middle")
        .set("transform", "rotate(-90 " + x + " " + number(y, 1) + ")");
    return made;
}

element circle(double cx, double cy, int decimals) {
    element made("circle");
    made.set("cx", cx, decimals).set("cy", cy, decimals);
    return made;
}

std::string points(const std::vector<std::pair<double, double>> &xy, int decimals) {
    std::string text;
    for (const auto &point : xy) {
        text += number(point.first, decimals) + "," + number(point.second, decimals) + " ";
    }
    return text;
}

document::document(double width, double height, int font_size) {
    auto size = [](double value) {
        return value == std::floor(value) ? std::to_string(static_cast<long>(value))
                                          : number(value, 1);
    };
    markup_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    markup_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size(width) + "\" height=\"" +
               size(height) + "\" viewBox=\"0 0 " + size(width) + " " + size(height) +
               "\" font-family=\"sans-serif\" font-size=\"" + std::to_string(font_size) + "\">\n";
    // The background goes in first because SVG paints in document order; added any later it would
    // cover the picture.
    markup_ +=
        "<rect width=\"" + size(width) + "\" height=\"" + size(height) + "\" fill=\"white\"/>\n";
}

void document::add(const std::string &markup) {
    markup_ += markup;
}

void document::open(const element &group) {
    markup_ += group.start();
    open_.push_back(group.name());
}

void document::close() {
    // A close with no group open does nothing, so no stray end tag is written. The svg element
    // itself is not on the stack; finish ends it.
    if (!open_.empty()) {
        markup_ += "</" + open_.back() + ">\n";
        open_.pop_back();
    }
}

std::string document::finish() {
    while (!open_.empty()) {
        close();
    }
    // The end tag is not stored in the markup, so calling finish again gives the same document.
    return markup_ + "</svg>\n";
}

} // namespace kerno::tool::svg
