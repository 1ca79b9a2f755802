#include "platform/office/html_confine.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/text/ascii_case.h"
#include "platform/text/trim.h"
#include "platform/text/encoding.h"

namespace platform::office {

namespace {

// Larger style sheets are not taken into the page.
constexpr std::uintmax_t kStyleSheetLimit = 16u << 20;

using platform::text::AsciiLower;

// The white space of HTML and CSS: space, tab, line feed, carriage return and form feed (no
// vertical tab).
constexpr std::string_view kHtmlSpaces = " \t\n\r\f";

bool IsSpace(char c) { return kHtmlSpaces.find(c) != std::string_view::npos; }

// A reference's query and fragment ("?v=2#top") apart: the query up to its "#", the fragment from it.
std::pair<std::string, std::string> QueryAndFragment(const std::string& suffix) {
    const auto hash = suffix.find('#');
    if (hash == std::string::npos) return {suffix, {}};
    return {suffix.substr(0, hash), suffix.substr(hash)};
}

// The character references a URL may be written with: &amp; &quot; &apos; &lt; &gt; and numeric ones.
std::string DecodeEntities(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const auto semi = text.find(';', i);
        const std::string name = semi == std::string_view::npos ? "" : AsciiLower(text.substr(i + 1, semi - i - 1));
        std::optional<std::uint32_t> code;
        if (name == "amp") code = '&';
        if (name == "quot") code = '"';
        if (name == "apos") code = '\'';
        if (name == "lt") code = '<';
        if (name == "gt") code = '>';
        if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const std::string digits = name.substr(hex ? 2 : 1);
            if (!digits.empty() && digits.size() < 8 && std::all_of(digits.begin(), digits.end(), [&](unsigned char c) {
                    return hex ? std::isxdigit(c) : std::isdigit(c);
                }))
                code = static_cast<std::uint32_t>(std::stoul(digits, nullptr, hex ? 16 : 10));
        }
        if (!code || *code > 0x10FFFF) {
            out += '&';
            continue;
        }
        platform::text::AppendUtf8(out, *code);
        i = semi;
    }
    return out;
}

std::string EscapeAttribute(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '<') {
            out += "&lt;";
        } else {
            out += c;
        }
    }
    return out;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A path as the path of a URL: every byte but letters, digits, "/", "-", "_", "." and "~"
// percent-encoded.
std::string PercentEncode(const std::string& path) {
    static const char* const hex = "0123456789ABCDEF";
    std::string url;
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

std::string FileUrlOf(const std::string& path) { return "file://" + PercentEncode(path); }

enum class Verdict { Keep, Block, Local };

// What a reference names: nothing to judge (empty, a fragment, embedded data: Keep), a place
// elsewhere (another scheme, another host: Block), or a local path (Local, in path, decoded,
// relative to the page's folder where it does not start with "/"; its query and fragment, as
// written, in suffix).
Verdict ReferencedPath(std::string_view raw, std::string& path, std::string& suffix) {
    std::string ref;
    for (const char c : raw) {
        if (c != '\t' && c != '\n' && c != '\r') ref += c;
    }
    // Tabs and line breaks are gone already; spaces and form feeds go at both ends.
    ref = std::string(platform::text::Trim(ref, " \f"));
    if (ref.empty()) return Verdict::Keep;
    if (ref[0] == '#') return Verdict::Keep;
    std::size_t scheme = 0;
    if (std::isalpha(static_cast<unsigned char>(ref[0]))) {
        scheme = 1;
        while (scheme < ref.size() && (std::isalnum(static_cast<unsigned char>(ref[scheme])) || ref[scheme] == '+' ||
                                       ref[scheme] == '-' || ref[scheme] == '.'))
            ++scheme;
        if (scheme >= ref.size() || ref[scheme] != ':') scheme = 0;
    }
    if (scheme > 0) {
        const std::string name = AsciiLower(ref.substr(0, scheme));
        if (name == "data") return Verdict::Keep;
        if (name != "file") return Verdict::Block;
        path = ref.substr(scheme + 1);
        if (path.starts_with("//")) {
            // Only this host: file://localhost/... or file:///...
            const auto slash = path.find('/', 2);
            const std::string host =
                AsciiLower(path.substr(2, slash == std::string::npos ? std::string::npos : slash - 2));
            if (slash == std::string::npos || (!host.empty() && host != "localhost")) return Verdict::Block;
            path = path.substr(slash);
        }
    } else {
        path = ref;
    }
    const auto query = path.find_first_of("?#");
    suffix = query == std::string::npos ? std::string() : path.substr(query);
    path.resize(std::min(query, path.size()));
    std::replace(path.begin(), path.end(), '\\', '/');
    if (scheme == 0 && path.starts_with("//")) return Verdict::Block;  // another host
    path = PercentDecode(path);
    if (path.empty() || path.find('\0') != std::string::npos) return Verdict::Block;
    return Verdict::Local;
}

// The rules a page's references are rewritten by: what each may become, in the page's attributes
// and in its style sheets.
class ReferenceRules {
public:
    virtual ~ReferenceRules() = default;

    // What a reference becomes: kept as it is, emptied, or local.
    virtual Verdict Judge(std::string_view raw, std::string& local) const = 0;
    // True where the page is made safe to load: what would load documents of its own is emptied,
    // and style sheets beside it come in as text.
    virtual bool Confines() const = 0;

    // A reference as it goes into the page: itself, local, or empty.
    std::string Rewrite(std::string_view raw) const {
        std::string local;
        switch (Judge(raw, local)) {
            case Verdict::Keep: return std::string(raw);
            case Verdict::Local: return local;
            case Verdict::Block: break;
        }
        return {};
    }

    // Style sheet text with each url(...) rewritten (an emptied one becomes none) and each @import
    // of something emptied turned into a rule nobody knows.
    std::string RewriteCss(std::string_view css) const {
        const std::string lower = AsciiLower(css);
        std::string out;
        std::size_t at = 0;
        while (at < css.size()) {
            const auto url = lower.find("url(", at);
            const auto import = lower.find("@import", at);
            const auto next = std::min(url, import);
            if (next == std::string::npos) break;
            out.append(css.substr(at, next - at));
            if (next == url) {
                const auto close = css.find(')', url + 4);
                const auto end = close == std::string_view::npos ? css.size() : close;
                std::string inner(platform::text::Trim(css.substr(url + 4, end - url - 4), kHtmlSpaces));
                if (inner.size() >= 2 && (inner[0] == '"' || inner[0] == '\'') && inner.back() == inner[0])
                    inner = inner.substr(1, inner.size() - 2);
                std::string local;
                switch (Judge(inner, local)) {
                    case Verdict::Keep:
                        out.append(css.substr(url, end - url + (close == std::string_view::npos ? 0 : 1)));
                        break;
                    case Verdict::Local: out += "url(\"" + local + "\")"; break;
                    case Verdict::Block: out += "none"; break;
                }
                at = close == std::string_view::npos ? css.size() : close + 1;
            } else {
                // @import "x" or @import url(x): a url() after it is judged on its own.
                std::size_t p = import + 7;
                while (p < css.size() && IsSpace(css[p])) ++p;
                std::string local;
                if (p < css.size() && (css[p] == '"' || css[p] == '\'')) {
                    const auto close = css.find(css[p], p + 1);
                    const auto end = close == std::string_view::npos ? css.size() : close;
                    const std::string_view imported = css.substr(p + 1, end - p - 1);
                    const Verdict verdict = Judge(imported, local);
                    if (verdict == Verdict::Local) {
                        out += "@import \"" + local + "\"";
                    } else if (verdict == Verdict::Keep && !Confines()) {
                        out += "@import \"" + std::string(imported) + "\"";
                    } else {
                        out += "@x-blocked-import \"\"";
                    }
                    at = close == std::string_view::npos ? css.size() : close + 1;
                } else {
                    out += "@import";
                    at = import + 7;
                }
            }
        }
        if (at < css.size()) out.append(css.substr(at));
        return out;
    }

    // The text of a style sheet file the page links, rewritten, for a <style> element; none where
    // it is not taken in.
    virtual std::optional<std::string> StyleSheet(std::string_view) const { return std::nullopt; }

    // What a link (<a href>, <area href>) becomes. Links are followed by whoever reads the page,
    // never fetched for it, so they go by rules of their own where the page is confined.
    virtual std::string Link(std::string_view raw) const { return Rewrite(raw); }
};

class Confiner final : public ReferenceRules {
public:
    // Each file's suffix as the page's references name it, none for a file they name with two;
    // nullptr where nobody puts the suffixes back.
    using Suffixes = std::map<std::string, std::optional<std::string>>;

    Confiner(const std::filesystem::path& folder, Suffixes* suffixes) : suffixes_(suffixes) {
        std::error_code ec;
        folder_ = std::filesystem::canonical(folder, ec);
        if (ec) folder_.clear();
    }

    bool Confines() const override { return true; }

    // What a reference may become: kept (a fragment, embedded data), emptied, or the file URL
    // of a regular file inside the folder (in local).
    Verdict Judge(std::string_view raw, std::string& local) const override {
        std::string path;
        std::string suffix;
        const Verdict named = ReferencedPath(raw, path, suffix);
        if (named != Verdict::Local) return named;
        if (folder_.empty()) return Verdict::Block;
        const std::filesystem::path target = path[0] == '/' ? std::filesystem::path(path) : folder_ / path;
        std::error_code ec;
        const auto real = std::filesystem::canonical(target, ec);
        if (ec) return Verdict::Block;
        const std::string inside = folder_.string() + (folder_.string().ends_with('/') ? "" : "/");
        struct stat info {};
        if (!real.string().starts_with(inside) || ::stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return Verdict::Block;
        // The office reads a file by its own URL alone: with a query or a fragment it finds none.
        local = FileUrlOf(real.string());
        Note(real.string(), suffix);
        return Verdict::Local;
    }

    // A link to a local file leads where it led from the page's own folder, wherever the office
    // reads the page from: the office never follows it, so it may lead out of the folder, or to
    // nothing yet. It keeps its fragment, which the office keeps too; its query goes with the
    // suffixes. Anything else stays as it is.
    std::string Link(std::string_view raw) const override {
        std::string path;
        std::string suffix;
        if (folder_.empty() || ReferencedPath(raw, path, suffix) != Verdict::Local) return std::string(raw);
        const std::string named = (path[0] == '/' ? std::filesystem::path(path) : folder_ / path).lexically_normal();
        if (suffixes_ == nullptr) return FileUrlOf(named) + suffix;
        const auto [query, fragment] = QueryAndFragment(suffix);
        Note(named, query);
        return FileUrlOf(named) + fragment;
    }

    // The confined text of a style sheet file inside the folder, for a <style> element.
    std::optional<std::string> StyleSheet(std::string_view href) const override {
        std::string local;
        if (Judge(href, local) != Verdict::Local) return std::nullopt;
        // The URL's path ends where its query or fragment starts: the file's own "?" and "#" are
        // percent-encoded in it.
        const std::string path = PercentDecode(local.substr(7, local.find_first_of("?#") - 7));
        std::error_code ec;
        if (std::filesystem::file_size(path, ec) > kStyleSheetLimit || ec) return std::nullopt;
        std::ifstream in(path, std::ios::binary);
        std::string css((std::istreambuf_iterator<char>(in)), {});
        css = RewriteCss(css);
        // The sheet must not end the element it is put in.
        for (auto end = AsciiLower(css).find("</style"); end != std::string::npos;
             end = AsciiLower(css).find("</style"))
            css.replace(end, 2, "< ");
        return css;
    }

private:
    void Note(const std::string& file, const std::string& suffix) const {
        if (suffixes_ == nullptr) return;
        const auto [at, added] = suffixes_->emplace(file, suffix);
        if (!added && at->second != suffix) at->second.reset();
    }

    std::filesystem::path folder_;
    Suffixes* suffixes_;
};

// A page written in one folder as it reads from another: a local reference is made relative to the
// new folder, one to a file moved along with the page names it by its new name.
class Relocator final : public ReferenceRules {
public:
    Relocator(const std::filesystem::path& from, const std::filesystem::path& to,
              const std::map<std::string, std::string>& moved, const ReferenceSuffixes& suffixes)
        : from_(from.lexically_normal()), to_(to.lexically_normal()), moved_(moved), suffixes_(suffixes) {}

    bool Confines() const override { return false; }

    Verdict Judge(std::string_view raw, std::string& local) const override {
        std::string path;
        std::string suffix;
        if (ReferencedPath(raw, path, suffix) != Verdict::Local) return Verdict::Keep;
        const std::filesystem::path named =
            (path[0] == '/' ? std::filesystem::path(path) : from_ / path).lexically_normal();
        const auto found = moved_.find(named.filename().string());
        if (named.parent_path() == from_ && found != moved_.end()) {
            local = PercentEncode(found->second) + suffix;
            return Verdict::Local;
        }
        const std::string relative = named.lexically_relative(to_).string();
        if (relative.empty()) return Verdict::Keep;
        // What the page the office read went without; a fragment the office kept follows.
        const auto lost = suffixes_.find(named.string());
        if (lost != suffixes_.end() && !suffix.starts_with('?')) suffix = lost->second + suffix;
        local = PercentEncode(relative) + suffix;
        return Verdict::Local;
    }

private:
    std::filesystem::path from_;
    std::filesystem::path to_;
    const std::map<std::string, std::string>& moved_;
    const ReferenceSuffixes& suffixes_;
};

struct Attribute {
    std::string name;
    std::optional<std::string> value;  // decoded
};

bool IsUrlAttribute(const std::string& name) {
    static const char* const names[] = {"src",     "href",       "background", "data",       "lowsrc",
                                        "dynsrc",  "code",       "codebase",   "archive",    "classid",
                                        "poster",  "longdesc",   "usemap",     "action",     "cite",
                                        "profile", "xlink:href", "manifest",   "formaction", "icon"};
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return name == n; });
}

// Elements that would load a whole document (or a plug-in) of their own.
bool LoadsADocument(const std::string& tag) {
    return tag == "iframe" || tag == "frame" || tag == "object" || tag == "embed" || tag == "applet" ||
           tag == "frameset";
}

// The page with its references rewritten by rules, as a browser reads its tags and attributes.
std::string RewriteReferences(std::string_view html, const ReferenceRules& rules) {
    std::string out;
    std::size_t at = 0;
    const std::string lower = AsciiLower(html);
    while (at < html.size()) {
        const auto open = html.find('<', at);
        if (open == std::string_view::npos) break;
        out.append(html.substr(at, open - at));
        if (lower.compare(open, 4, "<!--") == 0) {
            const auto close = lower.find("-->", open + 4);
            const auto end = close == std::string::npos ? html.size() : close + 3;
            out.append(html.substr(open, end - open));
            at = end;
            continue;
        }
        std::size_t p = open + 1;
        const bool closing = p < html.size() && html[p] == '/';
        if (closing) ++p;
        const std::size_t nameStart = p;
        while (p < html.size() && !IsSpace(html[p]) && html[p] != '>' && html[p] != '/') ++p;
        const std::string tag = lower.substr(nameStart, p - nameStart);
        if (tag.empty() || closing || !std::isalpha(static_cast<unsigned char>(tag[0]))) {
            const auto close = html.find('>', p);
            const auto end = close == std::string_view::npos ? html.size() : close + 1;
            out.append(html.substr(open, end - open));
            at = end;
            continue;
        }
        // The attributes, as a browser reads them.
        std::vector<Attribute> attributes;
        bool selfClosing = false;
        while (p < html.size() && html[p] != '>') {
            if (IsSpace(html[p])) {
                ++p;
                continue;
            }
            if (html[p] == '/') {
                selfClosing = true;
                ++p;
                continue;
            }
            selfClosing = false;
            const std::size_t n = p;
            while (p < html.size() && !IsSpace(html[p]) && html[p] != '>' && html[p] != '=' &&
                   !(html[p] == '/' && p + 1 < html.size() && html[p + 1] == '>'))
                ++p;
            if (p == n) ++p;  // a stray '=': taken as a name of its own
            Attribute attribute{lower.substr(n, p - n), std::nullopt};
            while (p < html.size() && IsSpace(html[p])) ++p;
            if (p < html.size() && html[p] == '=') {
                ++p;
                while (p < html.size() && IsSpace(html[p])) ++p;
                std::string raw;
                if (p < html.size() && (html[p] == '"' || html[p] == '\'')) {
                    const auto close = html.find(html[p], p + 1);
                    const auto end = close == std::string_view::npos ? html.size() : close;
                    raw = html.substr(p + 1, end - p - 1);
                    p = close == std::string_view::npos ? html.size() : close + 1;
                } else {
                    const std::size_t v = p;
                    while (p < html.size() && !IsSpace(html[p]) && html[p] != '>') ++p;
                    raw = html.substr(v, p - v);
                }
                attribute.value = DecodeEntities(raw);
            }
            attributes.push_back(std::move(attribute));
        }
        const std::size_t tagEnd = p < html.size() ? p + 1 : html.size();

        bool styleSheetLink = false;
        if (tag == "link" && rules.Confines()) {
            for (const auto& a : attributes) {
                if (a.name == "rel" && a.value && AsciiLower(*a.value).find("stylesheet") != std::string::npos)
                    styleSheetLink = true;
            }
        }
        std::optional<std::string> inlined;
        for (auto& a : attributes) {
            if (!a.value) continue;
            if (a.name == "style") {
                a.value = rules.RewriteCss(*a.value);
            } else if (a.name == "srcset") {
                if (rules.Confines()) a.value = "";
            } else if ((tag == "a" || tag == "area") && a.name == "href") {
                a.value = rules.Link(*a.value);
            } else if (IsUrlAttribute(a.name)) {
                if (styleSheetLink && a.name == "href") inlined = rules.StyleSheet(*a.value);
                a.value = rules.Confines() && (LoadsADocument(tag) || tag == "base") ? "" : rules.Rewrite(*a.value);
            }
        }
        if (inlined) {
            // A style sheet beside the page comes in as its text, confined like the page's own.
            out += "<style type=\"text/css\">" + *inlined + "</style>";
        } else {
            out += '<';
            out.append(html.substr(nameStart, tag.size()));
            for (const auto& a : attributes) {
                out += ' ' + a.name;
                if (a.value) out += "=\"" + EscapeAttribute(*a.value) + '"';
            }
            out += selfClosing ? "/>" : ">";
        }
        at = tagEnd;
        // Style sheets are confined; a script's text is kept as it is (scripts never run).
        if (tag == "style" || tag == "script" || tag == "textarea" || tag == "title" || tag == "xmp") {
            const auto close = lower.find("</" + tag, at);
            const auto end = close == std::string::npos ? html.size() : close;
            const std::string_view body = html.substr(at, end - at);
            out += tag == "style" ? rules.RewriteCss(body) : std::string(body);
            at = end;
        }
    }
    if (at < html.size()) out.append(html.substr(at));
    return out;
}

}  // namespace

std::string ConfineHtmlReferences(std::string_view html, const std::filesystem::path& folder,
                                  ReferenceSuffixes* suffixes) {
    std::string converted;
    std::string prefix;
    if (html.starts_with("\xFF\xFE") || html.starts_with("\xFE\xFF")) {
        converted = platform::text::Utf16ToUtf8(html.substr(2), html[0] == '\xFF');
        html = converted;
        prefix = "\xEF\xBB\xBF";
    }
    Confiner::Suffixes noted;
    std::string confined = prefix + RewriteReferences(html, Confiner(folder, suffixes ? &noted : nullptr));
    if (suffixes != nullptr) {
        suffixes->clear();
        for (const auto& [file, suffix] : noted) {
            if (suffix && !suffix->empty()) suffixes->emplace(file, *suffix);
        }
    }
    return confined;
}

std::string RelocateHtmlReferences(std::string_view html, const std::filesystem::path& from,
                                   const std::filesystem::path& to, const std::map<std::string, std::string>& moved,
                                   const ReferenceSuffixes& suffixes) {
    return RewriteReferences(html, Relocator(from, to, moved, suffixes));
}

}  // namespace platform::office
