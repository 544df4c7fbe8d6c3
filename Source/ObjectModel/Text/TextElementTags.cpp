// The tag tables of imported markup: which flow-text class an HTML, SVG or MathML tag becomes.
#include "ObjectModel/Text/TextElement.h"

#include <cstring>

namespace {

struct TagRow {
    const char* tag;
    const char* type; // the registered class to create; null or unregistered: nothing
};

// HTML 4, HTML 5 and SVG tags. "title" stands twice; the HTML row comes first and wins. Tables,
// the transcript's word, the SVG root and the "None" rows name classes that are registered by
// other libraries or not at all.
const TagRow kHtmlRows[] = {
    { "a", "Hyperlink" }, { "link", "Hyperlink" },
    { "abbr", "Span" }, { "acronym", "Span" }, { "address", "Span" }, { "big", "Span" }, { "code", "Span" },
    { "font", "Span" }, { "input", "Span" }, { "label", "Span" }, { "legend", "Span" }, { "q", "Span" },
    { "small", "Span" }, { "span", "Span" }, { "strike", "Span" }, { "sub", "Span" }, { "sup", "Span" },
    { "b", "Bold" }, { "strong", "Bold" },
    { "em", "Italic" }, { "i", "Italic" },
    { "u", "Underline" },
    { "blockquote", "Section" }, { "body", "Section" }, { "div", "Section" }, { "form", "Section" },
    { "frame", "Section" }, { "frameset", "Section" }, { "head", "Section" }, { "html", "Section" },
    { "object", "Section" }, { "article", "Section" }, { "aside", "Section" }, { "figure", "Section" },
    { "figcaption", "Section" }, { "header", "Section" }, { "nav", "Section" }, { "section", "Section" },
    { "caption", "Paragraph" }, { "h1", "Paragraph" }, { "h2", "Paragraph" }, { "h3", "Paragraph" },
    { "h4", "Paragraph" }, { "h5", "Paragraph" }, { "h6", "Paragraph" }, { "p", "Paragraph" },
    { "pre", "Paragraph" }, { "textarea", "Paragraph" }, { "title", "Paragraph" },
    { "br", "LineBreak" }, { "wbr", "LineBreak" },
    { "dl", "List" }, { "menu", "List" }, { "ol", "List" }, { "ul", "List" },
    { "dd", "ListItem" }, { "dt", "ListItem" }, { "li", "ListItem" },
    { "hr", "Block" }, { "iframe", "Block" },
    { "img", "ImageElement" },
    { "w", "Word" },
    { "svg", "svg" },
    { "path", "TextElement" }, { "g", "TextElement" }, { "circle", "TextElement" }, { "ellipse", "TextElement" },
    { "rect", "TextElement" }, { "polygon", "TextElement" }, { "polyline", "TextElement" },
    { "text", "TextElement" }, { "defs", "TextElement" }, { "linearGradient", "TextElement" },
    { "radialGradient", "TextElement" }, { "stop", "TextElement" }, { "clipPath", "TextElement" },
    { "use", "TextElement" }, { "desc", "TextElement" }, { "title", "TextElement" }, { "switch", "TextElement" },
    { "foreignObject", "TextElement" },
    { "table", "Table" },
    { "tbody", "TableRowGroup" }, { "tfoot", "TableRowGroup" }, { "thead", "TableRowGroup" },
    { "tr", "TableRow" },
    { "td", "TableCell" }, { "th", "TableCell" },
    { "col", "TableColumn" },
    { "applet", "None" }, { "area", "None" }, { "base", "None" }, { "basefont", "None" }, { "bdo", "None" },
    { "button", "None" }, { "center", "None" }, { "cite", "None" }, { "colgroup", "None" }, { "del", "None" },
    { "dfn", "None" }, { "dir", "None" }, { "fieldset", "None" }, { "ins", "None" }, { "kbd", "None" },
    { "map", "None" }, { "meta", "None" }, { "noframes", "None" }, { "noscript", "None" }, { "optgroup", "None" },
    { "option", "None" }, { "param", "None" }, { "s", "None" }, { "samp", "None" }, { "script", "None" },
    { "select", "None" }, { "style", "None" }, { "tt", "None" }, { "var", "None" }, { "xmp", "None" },
    { "bdi", "None" }, { "command", "None" }, { "details", "None" }, { "summary", "None" }, { "footer", "None" },
    { "hgroup", "None" }, { "mark", "None" }, { "meter", "None" }, { "progress", "None" }, { "ruby", "None" },
    { "rt", "None" }, { "rp", "None" }, { "time", "None" }, { "audio", "None" }, { "video", "None" },
    { "source", "None" }, { "embed", "None" }, { "track", "None" }, { "canvas", "None" }, { "datalist", "None" },
    { "keygen", "None" }, { "output", "None" },
};

// MathML tags. No math class is registered in this program, so these rows create nothing and
// the reader falls back to a plain text element; the rows keep math tags from being taken for
// anything else. Rows whose class name is not fixed carry none.
const TagRow kMathRows[] = {
    { "math", "Math" }, { "maction", nullptr }, { "maligngroup", nullptr }, { "malignmark", nullptr },
    { "menclose", nullptr }, { "merror", "None" }, { "mfenced", nullptr }, { "mfrac", "MathFraction" },
    { "mglyph", nullptr }, { "mi", nullptr }, { "mlabeledtr", nullptr }, { "mlongdiv", nullptr },
    { "mmultiscripts", nullptr }, { "mn", nullptr }, { "mo", nullptr }, { "mover", "MathScript" },
    { "mpadded", nullptr }, { "mphantom", nullptr }, { "mroot", nullptr }, { "mrow", nullptr }, { "ms", nullptr },
    { "mscarries", nullptr }, { "mscarry", nullptr }, { "msgroup", nullptr }, { "msline", nullptr },
    { "mspace", nullptr }, { "msqrt", "MathSqrt" }, { "msrow", nullptr }, { "mstack", nullptr },
    { "mstyle", nullptr }, { "msub", "MathScript" }, { "msup", "MathScript" }, { "msubsup", "MathScript" },
    { "mtable", nullptr }, { "mtd", nullptr }, { "mtext", nullptr }, { "mtr", nullptr },
    { "munder", "MathScript" }, { "munderover", "MathScript" }, { "semantics", nullptr },
    { "annotation", nullptr }, { "annotation-xml", nullptr }, { "abs", nullptr }, { "and", nullptr },
    { "apply", nullptr }, { "approx", nullptr }, { "arccos", nullptr }, { "arccosh", nullptr },
    { "arccot", nullptr }, { "arccoth", nullptr }, { "arccsc", nullptr }, { "arccsch", nullptr },
    { "arcsec", nullptr }, { "arcsech", nullptr }, { "arcsin", nullptr }, { "arcsinh", nullptr },
    { "arctan", nullptr }, { "arctanh", nullptr }, { "arg", nullptr }, { "bind", nullptr }, { "bvar", nullptr },
    { "card", nullptr }, { "cartesianproduct", nullptr }, { "cbytes", "None" }, { "ceiling", nullptr },
    { "cerror", "None" }, { "ci", nullptr }, { "cn", nullptr }, { "codomain", nullptr }, { "complexes", nullptr },
    { "compose", nullptr }, { "condition", nullptr }, { "conjugate", nullptr }, { "cos", nullptr },
    { "cosh", nullptr }, { "cot", nullptr }, { "coth", nullptr }, { "cs", nullptr }, { "csc", nullptr },
    { "csch", nullptr }, { "csymbol", nullptr }, { "cur", "None" }, { "curl", nullptr }, { "declare", nullptr },
    { "degree", nullptr }, { "determinant", nullptr }, { "diff", nullptr }, { "divergence", nullptr },
    { "divide", nullptr }, { "domain", nullptr }, { "domainofapplication", nullptr }, { "emptyset", nullptr },
    { "eq", nullptr }, { "equivalent", nullptr }, { "eulergamma", nullptr }, { "exists", nullptr },
    { "exp", nullptr }, { "exponentiale", nullptr }, { "factorial", nullptr }, { "factorof", nullptr },
    { "false", nullptr }, { "floor", nullptr }, { "fn", "None" }, { "forall", nullptr }, { "gcd", nullptr },
    { "geq", nullptr }, { "grad", nullptr }, { "gt", nullptr }, { "ident", nullptr }, { "image", nullptr },
    { "imaginary", nullptr }, { "imaginaryi", nullptr }, { "implies", nullptr }, { "in", nullptr },
    { "infinity", nullptr }, { "int", nullptr }, { "integers", nullptr }, { "intersect", nullptr },
    { "interval", nullptr }, { "inverse", nullptr }, { "lambda", nullptr }, { "laplacian", nullptr },
    { "lcm", nullptr }, { "leq", nullptr }, { "limit", nullptr }, { "list", nullptr }, { "ln", nullptr },
    { "log", nullptr }, { "logbase", nullptr }, { "lowlimit", nullptr }, { "lt", nullptr }, { "matrix", nullptr },
    { "matrixrow", nullptr }, { "max", nullptr }, { "mean", nullptr }, { "median", nullptr }, { "min", nullptr },
    { "minus", nullptr }, { "mode", nullptr }, { "moment", nullptr }, { "momentabout", nullptr },
    { "mprescripts", nullptr }, { "naturalnumbers", nullptr }, { "neq", nullptr }, { "none", nullptr },
    { "not", nullptr }, { "notanumber", nullptr }, { "notin", nullptr }, { "notprsubset", nullptr },
    { "notsubset", nullptr }, { "or", nullptr }, { "otherwise", nullptr }, { "outerproduct", nullptr },
    { "partialdiff", nullptr }, { "pi", nullptr }, { "piece", nullptr }, { "piecewise", nullptr },
    { "plus", nullptr }, { "power", nullptr }, { "primes", nullptr }, { "product", nullptr },
    { "prsubset", nullptr }, { "quotient", nullptr }, { "rationals", nullptr }, { "real", nullptr },
    { "reals", nullptr }, { "reln", nullptr }, { "rem", nullptr }, { "root", nullptr },
    { "scalarproduct", nullptr }, { "sdev", nullptr }, { "sec", nullptr }, { "sech", nullptr },
    { "selector", nullptr }, { "sep", nullptr }, { "set", nullptr }, { "setdiff", nullptr }, { "share", "None" },
    { "sin", nullptr }, { "sinh", nullptr }, { "subset", nullptr }, { "sum", nullptr }, { "tan", nullptr },
    { "tanh", nullptr }, { "tendsto", nullptr }, { "times", nullptr }, { "transpose", nullptr },
    { "true", nullptr }, { "union", nullptr }, { "uplimit", nullptr }, { "variance", nullptr },
    { "vector", nullptr }, { "vectorproduct", nullptr }, { "xor", nullptr },
};

template <size_t N> const TagRow* FindRow(const TagRow (&rows)[N], const char* tag)
{
    for (const TagRow& row : rows)
        if (std::strcmp(row.tag, tag) == 0)
            return &row;
    return nullptr;
}

} // namespace

N::Element* TextElement::TypeForTag(const UString& tag)
{
    const TagRow* row = FindRow(kHtmlRows, tag.c_str());
    if (!row)
        row = FindRow(kMathRows, tag.c_str());
    if (!row || !row->type)
        return nullptr;
    return N::TakeAs<N::Element>(N::PropertyType::CreateByName(row->type));
}
