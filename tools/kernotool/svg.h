// The one SVG writer of the tool's pictures. Every picture is plain SVG 1.1
// with no script, font or external reference, so any browser or viewer
// shows it. Every text and every attribute value goes through `escaped`, so
// that no file name or label, whatever its bytes, makes a document
// ill-formed.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kerno::tool::svg {

// Text as XML allows it: the markup characters as entities, and every
// character XML does not allow replaced by U+FFFD: the C0 controls, bytes
// that are not UTF-8 (overlong forms, lone surrogates, beyond U+10FFFF,
// cut sequences) and the non-characters U+FFFE and U+FFFF. Tab, line feed,
// carriage return and DEL are replaced too: a label is one line.
std::string escaped(const std::string &text);

// A coordinate or size as written: `decimals` digits after the point.
std::string number(double value, int decimals);

// A grey from black (level 0) to white (level 1), "rgb(g,g,g)"; a level
// that is not finite is mid-grey, one outside 0 to 1 is clamped.
std::string grey(double level);

// One element, its attributes in the order they are set.
class element {
  public:
    explicit element(const char *name);
    element &set(const char *attribute, const std::string &value);
    element &set(const char *attribute, const char *value);
    element &set(const char *attribute, int value);
    element &set(const char *attribute, double value, int decimals);
    // <name .../>
    std::string empty() const;
    // <name ...>text</name>
    std::string holding(const std::string &text) const;
    // <name ...><title>tooltip</title></name>: a value shown on hovering.
    std::string titled(const std::string &tooltip) const;
    // <name ...> without its end, for a group (see document::open).
    std::string start() const;
    const std::string &name() const { return name_; }

  private:
    std::string name_;
    std::string attributes_;
};

// The common shapes with their geometry set first (a circle's radius, like
// every other attribute, follows).
element rect(double x, double y, double width, double height, int decimals = 1);
element line(double x1, double y1, double x2, double y2, int decimals = 1);
element text(double x, double y, int decimals = 1);
// An axis label read bottom to top: text centred on (x, y), turned a quarter
// turn about that point; x as the caller writes it, y to one decimal.
element vertical_text(const std::string &x, double y);
element circle(double cx, double cy, int decimals = 2);
// A polyline's points, "x,y x,y " as its points attribute holds them.
std::string points(const std::vector<std::pair<double, double>> &xy, int decimals = 2);

// A whole document: the XML declaration, the svg element (its size written
// whole, or to a tenth), a white background, then what is added, every
// group closed by finish().
class document {
  public:
    document(double width, double height, int font_size);
    void add(const std::string &markup);
    void open(const element &group);
    void close();
    std::string finish();

  private:
    std::string markup_;
    std::vector<std::string> open_;
};

} // namespace kerno::tool::svg
