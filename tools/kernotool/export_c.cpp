// The C export. Weights are written with nine significant digits, which give
// back every float exactly; the generated function forms each product and
// sum in long double and rounds to float after every term, as the program
// does, so its outputs match the program's output report digit for digit
// (on x86 with the 80-bit long double, compiled without FP contraction).
#include "export_c.h"

#include <cstdio>

#include "engine/network_state.h"

namespace kerno::tool {

namespace {

std::string number(float value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.9gf", static_cast<double>(value));
    std::string written = text;
    // Every literal needs a point or exponent before the f suffix, and the
    // non-finite values have no literal form.
    if (written.find_first_of(".en") == std::string::npos) {
        written.insert(written.size() - 1, ".0");
    }
    if (written.find("nan") != std::string::npos) {
        return "NAN";
    }
    if (written == "inff" || written == "-inff") {
        return written[0] == '-' ? "(-INFINITY)" : "INFINITY";
    }
    return written;
}

// The definition's base name with every byte but letters, digits and "._ -"
// replaced: nothing from a file name may end the comment it stands in (no
// "*/", no backslash before a line end, no "??/" trigraph).
std::string safe_base_name(const std::string &path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string safe;
    for (char c : base.substr(0, 64)) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == ' ' || c == '-';
        safe.push_back(kept ? c : '_');
    }
    return safe;
}

// FNV-1a of the generated constants: headers of different networks get
// different include guards, the same network the same one.
std::string guard_for(const std::string &body) {
    unsigned long long hash = 14695981039346656037ull;
    for (char c : body) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    char text[48];
    std::snprintf(text, sizeof text, "KERNO_NETWORK_%016llX_H", hash);
    return text;
}

std::string weight_block(const char *name, int first_from, int last_from, int first_to,
                         int last_to) {
    const int rows = nodes_in(first_from, last_from);
    const int columns = nodes_in(first_to, last_to);
    if (rows <= 0 || columns <= 0) {
        return "/* " + std::string(name) + ": no weights in this network */\n";
    }
    std::string text = "static const float " + std::string(name) + "[" + std::to_string(rows) +
                       "][" + std::to_string(columns) + "] = {\n";
    for (int from = first_from; from <= last_from; ++from) {
        text += "    {";
        for (int to = first_to; to <= last_to; ++to) {
            text += number(w[from][to]) + (to < last_to ? ", " : "");
        }
        text += from < last_from ? "},\n" : "}\n";
    }
    return text + "};\n";
}

// The C loop that computes the `nodes` activations `upper`[n] of one layer
// from the `lower_nodes` activations `lower`[j] below it through `weights`: a
// running sum in long double rounded to float after every term, as in the
// program's forward pass. A layer with nothing below it sums to 0.
std::string layer_loop(int nodes, int lower_nodes, const char *nodes_macro, const char *lower_macro,
                       const char *weights, const char *lower, const char *upper) {
    if (nodes == 0) {
        return "";
    }
    std::string text =
        std::string("    for (n = 0; n < ") + nodes_macro + "; ++n) {\n        float sum = 0.0f;\n";
    if (lower_nodes > 0) {
        text += std::string("        for (j = 0; j < ") + lower_macro + "; ++j)\n" +
                "            sum = (float)((long double)" + weights + "[j][n] * (long double)" +
                lower + "[j] +\n                          (long double)sum);\n";
    }
    return text + "        " + upper + "[n] = kerno_sigmoid(sum);\n    }\n";
}

// Every "kerno_" and "KERNO_" of generated code under the caller's prefix.
std::string with_prefix(const std::string &code, const std::string &prefix) {
    std::string upper;
    for (char c : prefix) {
        upper.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    }
    std::string out;
    for (std::size_t k = 0; k < code.size();) {
        if (code.compare(k, 6, "kerno_") == 0 || code.compare(k, 6, "KERNO_") == 0) {
            out += (code[k] == 'k' ? prefix : upper) + "_";
            k += 6;
        } else {
            out.push_back(code[k++]);
        }
    }
    return out;
}

} // namespace

std::string export_c_header(const std::string &definition_name, const std::string &prefix) {
    const int inputs = nodes_in(first_node_in_input, last_node_in_input);
    const int hidden = nodes_in(first_node_in_hidden, last_node_in_hidden);
    const int outputs = nodes_in(first_node_in_output, last_node_in_output);
    std::string text;
    text += "/* Generated by kernotool export-c from " + safe_base_name(definition_name) + ".\n";
    text += " * A three-layer sigmoid network without bias units: input nodes " +
            std::to_string(first_node_in_input) + " to " + std::to_string(last_node_in_input) +
            ",\n * hidden nodes " + std::to_string(first_node_in_hidden) + " to " +
            std::to_string(last_node_in_hidden) + ", output nodes " +
            std::to_string(first_node_in_output) + " to " + std::to_string(last_node_in_output) +
            " of the definition file.\n";
    text +=
        " * " + prefix + "_network_outputs() computes the outputs exactly as the program does:\n";
    text += " * every product and sum in long double, each running sum rounded to float after\n";
    text += " * every term, exp in double. Compile with -ffp-contract=off (GCC's default in\n";
    text += " * the gnu dialects fuses multiply-adds) and link with -lm. Exact only where\n";
    text += " * long double is the x87 80-bit format (x86 and x86-64 with GCC or Clang);\n";
    text += " * elsewhere (ARM64, MSVC, WebAssembly) it is another format and the last bit\n";
    text += " * of an output can differ from the program's. */\n";
    std::string body;
    body += "#define KERNO_INPUTS " + std::to_string(inputs) + "\n";
    body += "#define KERNO_HIDDEN " + std::to_string(hidden) + "\n";
    body += "#define KERNO_OUTPUTS " + std::to_string(outputs) + "\n\n";
    body += "/* kerno_input_to_hidden[j][n]: from input j to hidden n, in node order. */\n";
    body += weight_block("kerno_input_to_hidden", first_node_in_input, last_node_in_input,
                         first_node_in_hidden, last_node_in_hidden);
    body += "/* kerno_hidden_to_output[j][n]: from hidden j to output n, in node order. */\n";
    body += weight_block("kerno_hidden_to_output", first_node_in_hidden, last_node_in_hidden,
                         first_node_in_output, last_node_in_output);
    const std::string guard = guard_for(body);
    // A second exported network must not be skipped silently: with another
    // guard, its same-named symbols clash at compile time instead (unless it
    // has a prefix of its own).
    const std::string comment = text;
    text = "#ifndef " + guard + "\n#define " + guard + "\n\n#include <math.h>\n\n" + body;
    text += R"(
/* 1 / (1 + exp(-net)): exp in double, the rest in long double, one rounding. */
static inline float kerno_sigmoid(float net)
{
    return (float)(1.0L / (1.0L + (long double)exp(-(double)net)));
}

/* The activations of the output nodes, in node order, for one input pattern
 * whose values are in input node order. */
static inline void kerno_network_outputs(const float inputs[], float outputs[])
{
)";
    if (hidden > 0) {
        text += "    float hidden[KERNO_HIDDEN];\n";
    }
    text += "    int j, n;\n";
    text += layer_loop(hidden, inputs, "KERNO_HIDDEN", "KERNO_INPUTS", "kerno_input_to_hidden",
                       "inputs", "hidden");
    text += layer_loop(outputs, hidden, "KERNO_OUTPUTS", "KERNO_HIDDEN", "kerno_hidden_to_output",
                       "hidden", "outputs");
    if (hidden > 0 && outputs == 0) {
        text += "    (void)hidden;\n";
    }
    text += "    (void)inputs;\n    (void)outputs;\n    (void)j;\n    (void)n;\n}\n\n#endif\n";
    return comment + with_prefix(text, prefix);
}

} // namespace kerno::tool
