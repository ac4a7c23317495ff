#include "helper/SvgTextCheck.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zlib.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "helper/DataUrl.h"
#include "helper/SvgFontRules.h"

namespace dvk {

namespace {

constexpr double kInitialFontSize = 12.0;
constexpr double kNoBound = std::numeric_limits<double>::infinity();
constexpr int kMaxNesting = 8;   // data: URL documents inside documents
constexpr int kMaxPasses = 64;   // rounds of <use> handing sizes on
constexpr size_t kMaxInflatedBytes = size_t(256) << 20;  // as much as a logo file may hold

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && Blank(s[b])) ++b;
  while (e > b && Blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// An attribute by its local name, entities expanded; empty when absent.
std::string Attr(xmlNodePtr node, const char* name) {
  xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!v) return std::string();
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

std::string Content(xmlNodePtr node) {
  xmlChar* v = xmlNodeGetContent(node);
  if (!v) return std::string();
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

std::string Name(xmlNodePtr node) { return node->name ? reinterpret_cast<const char*>(node->name) : ""; }

bool Gzipped(const uint8_t* bytes, size_t size) { return size >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B; }

// The bytes of a data: URL that hold a document (its first mark is '<'),
// without the fragment naming an element in it.
bool DataDocument(const std::string& href, std::vector<uint8_t>& bytes) {
  std::string url = Trimmed(href);
  if (Lower(url.substr(0, 5)) != "data:") return false;
  url = url.substr(0, url.find('#'));  // as URLs are read: the first '#' starts the fragment
  std::string mime;
  if (!DecodeDataUrl(url, mime, bytes)) return false;
  if (Gzipped(bytes.data(), bytes.size())) return true;
  size_t i = 0;
  while (i < bytes.size() && (Blank(char(bytes[i])) || bytes[i] == 0xEF || bytes[i] == 0xBB || bytes[i] == 0xBF))
    ++i;
  return i < bytes.size() && bytes[i] == '<';
}

// The value of a pseudo-attribute (href="...") in a processing instruction.
std::string PseudoAttr(const std::string& text, const char* name) {
  const std::string key = std::string(name) + "=";
  const size_t at = text.find(key);
  if (at == std::string::npos || at + key.size() >= text.size()) return std::string();
  const char quote = text[at + key.size()];
  const size_t close = text.find(quote, at + key.size() + 1);
  if (close == std::string::npos) return std::string();
  return text.substr(at + key.size() + 1, close - at - key.size() - 1);
}

// Every element of the tree in document order, without recursion: the
// parser allows deep trees.
template <class Visit>
void ForEachElement(xmlNodePtr root, Visit&& visit) {
  for (xmlNodePtr n = root; n;) {
    if (n->type == XML_ELEMENT_NODE) visit(n);
    if (n->type == XML_ELEMENT_NODE && n->children) {
      n = n->children;
      continue;
    }
    while (n && !n->next && n != root) n = n->parent;
    if (!n || n == root) break;
    n = n->next;
  }
}

class RuleIndex {
 public:
  explicit RuleIndex(std::vector<FontRule> rules) : rules_(std::move(rules)) {
    for (size_t r = 0; r < rules_.size(); ++r) {
      for (size_t s = 0; s < rules_[r].subjects.size(); ++s) {
        const SelectorSubject& sub = rules_[r].subjects[s];
        const std::pair<size_t, size_t> entry(r, s);
        if (!sub.id.empty()) byId_[sub.id].push_back(entry);
        else if (!sub.classes.empty()) byClass_[sub.classes[0]].push_back(entry);
        else if (!sub.element.empty()) byElement_[sub.element].push_back(entry);
        else any_.push_back(entry);
      }
    }
  }

  // Appends the declarations of every rule that may select the element.
  void Collect(const std::string& element, const std::string& id, const std::vector<std::string>& classes,
               std::vector<FontDeclaration>& out) const {
    if (rules_.empty()) return;
    const auto take = [&](const std::vector<std::pair<size_t, size_t>>& entries) {
      for (const auto& e : entries) {
        if (Selects(rules_[e.first].subjects[e.second], element, id, classes))
          out.insert(out.end(), rules_[e.first].declarations.begin(), rules_[e.first].declarations.end());
      }
    };
    const auto lookUp = [&](const std::unordered_map<std::string, std::vector<std::pair<size_t, size_t>>>& map,
                            const std::string& key) {
      const auto it = map.find(key);
      if (it != map.end()) take(it->second);
    };
    if (!id.empty()) lookUp(byId_, id);
    for (const std::string& c : classes) lookUp(byClass_, c);
    lookUp(byElement_, element);
    take(any_);
  }

 private:
  static bool Selects(const SelectorSubject& sub, const std::string& element, const std::string& id,
                      const std::vector<std::string>& classes) {
    if (!sub.element.empty() && sub.element != element) return false;
    if (!sub.id.empty() && sub.id != id) return false;
    for (const std::string& c : sub.classes) {
      bool found = false;
      for (const std::string& have : classes) found = found || have == c;
      if (!found) return false;
    }
    return true;
  }

  std::vector<FontRule> rules_;
  std::unordered_map<std::string, std::vector<std::pair<size_t, size_t>>> byId_, byClass_, byElement_;
  std::vector<std::pair<size_t, size_t>> any_;
};

std::vector<std::string> ClassWords(const std::string& value) {
  std::vector<std::string> words;
  std::string word;
  for (char c : value + ' ') {
    if (Blank(c)) {
      if (!word.empty()) words.push_back(Lower(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  return words;
}

struct DocFree {
  xmlDocPtr doc;
  ~DocFree() { xmlFreeDoc(doc); }
};

struct Element {
  xmlNodePtr node;
  size_t parent;  // index in the list; npos for the root
  bool inText;    // text, or inside text: its characters are laid out
  bool use;       // a <use>, which hands its size on to what it shows
  size_t own;     // declarations[0, own) are the element's own, the rest from sheets
  std::vector<FontDeclaration> declarations;
};

double Bound(const uint8_t* bytes, size_t size, double base, int nesting);

// librsvg reads gzip-compressed documents (SVGZ) as they are; so does the
// check. False when the stream is damaged, or (tooBig set) inflates past
// kMaxInflatedBytes.
bool Inflate(const uint8_t* bytes, size_t size, std::vector<uint8_t>& out, bool& tooBig) {
  out.clear();
  tooBig = false;
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(bytes);
  z.avail_in = uInt(size > UINT32_MAX ? UINT32_MAX : size);
  uint8_t chunk[1 << 16];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    if (out.size() > kMaxInflatedBytes) {
      tooBig = true;
      rc = Z_MEM_ERROR;
    }
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // the stream ends early
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END || rc == Z_BUF_ERROR;
}

// The documents that data: URLs bring in are drawn with at most the
// largest size of the document that holds them.
double NestedBound(const std::vector<Element>& elements, double docMax, int nesting) {
  double bound = 0.0;
  std::vector<uint8_t> bytes;
  for (const Element& e : elements) {
    if (!DataDocument(Attr(e.node, "href"), bytes)) continue;
    if (nesting >= kMaxNesting) return kNoBound;
    bound = std::fmax(bound, Bound(bytes.data(), bytes.size(), docMax, nesting + 1));
    if (bound > kMaxSvgFontSize) return bound;
  }
  return bound;
}

double Bound(const uint8_t* bytes, size_t size, double base, int nesting) {
  if (Gzipped(bytes, size)) {
    std::vector<uint8_t> inflated;
    bool tooBig = false;
    if (!Inflate(bytes, size, inflated, tooBig)) return tooBig ? kNoBound : 0.0;
    if (Gzipped(inflated.data(), inflated.size())) return 0.0;  // read once only
    return Bound(inflated.data(), inflated.size(), base, nesting);
  }
  if (size > size_t(std::numeric_limits<int>::max())) return 0.0;
  const DocFree parsed{xmlReadMemory(reinterpret_cast<const char*>(bytes), int(size), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)};
  if (!parsed.doc) return 0.0;
  xmlNodePtr root = xmlDocGetRootElement(parsed.doc);
  if (!root) return 0.0;

  // Style sheets apply wherever they stand.
  std::vector<FontRule> rules;
  bool sheetsRead = true;
  for (xmlNodePtr n = parsed.doc->children; n; n = n->next) {
    if (n->type != XML_PI_NODE || Name(n) != "xml-stylesheet") continue;
    std::string mime;
    std::vector<uint8_t> css;
    if (DecodeDataUrl(PseudoAttr(Content(n), "href"), mime, css))
      sheetsRead = ParseFontRules(std::string(css.begin(), css.end()), 1, rules) && sheetsRead;
  }
  ForEachElement(root, [&](xmlNodePtr n) {
    if (Lower(Name(n)) == "style") sheetsRead = ParseFontRules(Content(n), 0, rules) && sheetsRead;
  });
  if (!sheetsRead) return kNoBound;
  const RuleIndex index(std::move(rules));

  // Each node keeps its place in the list, plus one, in the field the
  // parser leaves to its user.
  std::vector<Element> elements;
  std::unordered_map<std::string, std::vector<size_t>> ids;  // an id may be given twice
  ForEachElement(root, [&](xmlNodePtr n) {
    Element e{n, std::string::npos, false, false, 0, {}};
    if (n->parent && n->parent->type == XML_ELEMENT_NODE && n->parent->_private)
      e.parent = reinterpret_cast<uintptr_t>(n->parent->_private) - 1;
    const std::string name = Lower(Name(n)), id = Attr(n, "id");
    e.inText = name == "text" || (e.parent != std::string::npos && elements[e.parent].inText);
    e.use = name == "use";
    // The element's own declarations (presentation attributes, inline
    // style), then those of the sheets: all are candidates, as the bound
    // does not rank them.
    for (const char* attr : {"font-size", "font"}) {
      const std::string v = Attr(n, attr);
      if (!v.empty()) e.declarations.push_back({attr[4] == '\0', v});
    }
    const std::vector<FontDeclaration> inline_ = ParseFontDeclarations(Attr(n, "style"));
    e.declarations.insert(e.declarations.end(), inline_.begin(), inline_.end());
    e.own = e.declarations.size();
    index.Collect(name, Lower(id), ClassWords(Attr(n, "class")), e.declarations);
    if (!id.empty()) ids[id].push_back(elements.size());
    n->_private = reinterpret_cast<void*>(uintptr_t(elements.size()) + 1);
    elements.push_back(std::move(e));
  });

  // A <use> shows its target with its own size inherited: each round hands
  // the sizes of uses on to what they show, until nothing grows.
  std::vector<double> sizes(elements.size()), handed(elements.size(), 0.0);
  double textMax = 0.0, docMax = base;
  for (int pass = 0;; ++pass) {
    if (pass == kMaxPasses) return kNoBound;
    bool grew = false;
    for (size_t i = 0; i < elements.size(); ++i) {
      const Element& e = elements[i];
      const double parent = std::fmax(e.parent == std::string::npos ? base : sizes[e.parent], handed[i]);
      // An own size that librsvg certainly takes leaves the inherited one out.
      double s = parent;
      for (size_t k = 0; k < e.own; ++k) {
        bool sure = false;
        DeclaredFontSize(e.declarations[k], parent, &sure);
        if (sure) s = 0.0;
      }
      for (const FontDeclaration& d : e.declarations) s = std::fmax(s, DeclaredFontSize(d, parent));
      sizes[i] = s;
      docMax = std::fmax(docMax, s);
      if (e.inText) textMax = std::fmax(textMax, s);
      if (!e.use) continue;
      const std::string href = Trimmed(Attr(e.node, "href"));
      if (href.empty() || href[0] != '#') continue;
      const auto targets = ids.find(href.substr(1));
      if (targets == ids.end()) continue;
      for (const size_t t : targets->second) {
        if (handed[t] >= s) continue;
        handed[t] = s;
        grew = true;
      }
    }
    if (!grew || textMax > kMaxSvgFontSize) break;
  }
  if (textMax > kMaxSvgFontSize) return textMax;
  return std::fmax(textMax, NestedBound(elements, docMax, nesting));
}

}  // namespace

double SvgTextFontSizeBound(const uint8_t* bytes, size_t size) {
  return Bound(bytes, size, kInitialFontSize, 0);
}

bool SvgTextFits(const uint8_t* bytes, size_t size) {
  return SvgTextFontSizeBound(bytes, size) <= kMaxSvgFontSize;
}

}  // namespace dvk
