/*
 * Reads and writes web archives: MIME messages that hold a page and what it refers to. Reading
 * splits a text into header fields and body, descends into multiparts by recursion and collects
 * the leaves, decoded, in one flat list in file order. The root is picked only afterwards, as the
 * part it names may stand anywhere. Bodies stay views into the caller's bytes until a finished
 * part copies them. Writing makes a single multipart with each part in base64 or quoted-printable;
 * base64 returns the same bytes, while quoted-printable turns a bare LF into CR LF.
 */
#include "shell/mhtml.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace corvid {
namespace {

// A multipart inside a multipart inside ...: real pages nest two levels at most.
constexpr int kMaxNesting = 8;
// Counts the characters of an encoded line without its CR LF; both encoders keep to it.
constexpr std::size_t kMaxLineLength = 76;
// Cannot occur inside an encoded part, so ComposeMhtml need not search the bodies for it:
// quoted-printable follows "=" only by hex digits or a line break, never by "_", and base64 has no
// "-" at all.
constexpr std::string_view kBoundary = "----=_NextPart_CorvidSeek_Help";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Touches only A to Z, so the result does not depend on the locale and bytes above 127 pass
// unchanged.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// Takes lower-case digits too, though our own encoder writes capitals; -1 for anything else.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One line of a text: [begin, end) without its line break, `next` where the following line starts.
struct TLine {
    std::size_t Begin = 0, End = 0, Next = 0;
};

// Accepts LF and CR LF. In "ab\r\ncd" the line at 0 has End 2 and Next 4, and the one at 4 has End
// and Next 6. Next is greater than `begin` whenever `begin` is inside the text, which is what ends
// the callers' loops.
TLine LineAt(std::string_view text, std::size_t begin) {
    TLine line{begin, text.size(), text.size()};
    const std::size_t lf = text.find('\n', begin);
    if (lf != std::string_view::npos) {
        line.End = lf;
        line.Next = lf + 1;
    }
    if (line.End > begin && text[line.End - 1] == '\r') --line.End;
    return line;
}

struct THeaderField {
    std::string Name;  // lower case
    std::string Value;
};

// Splits an entity into its header fields and its body. False when the text does not begin with a
// header block (a line that is neither a field, a continuation nor the empty line ending the block).
bool SplitEntity(std::string_view text, std::vector<THeaderField>& fields, std::string_view& body) {
    std::size_t at = 0;
    while (at < text.size()) {
        const TLine line = LineAt(text, at);
        const std::string_view content = text.substr(line.Begin, line.End - line.Begin);
        at = line.Next;
        // The first empty line ends the block. As the very first line it gives an entity with no
        // fields, which still counts as success.
        if (content.empty()) {
            body = text.substr(at);
            return true;
        }
        if (IsBlank(content.front())) {
            // A continuation needs a field to continue, so a text that starts with a blank is no
            // header block.
            if (fields.empty()) return false;
            fields.back().Value.append(content);  // a folded field: the blanks stay, the break goes
            continue;
        }
        const std::size_t colon = content.find(':');
        if (colon == 0 || colon == std::string_view::npos) return false;
        // A name is printable ASCII without spaces. This turns down prose and markup that happen
        // to hold a colon, such as a DOCTYPE line with a URL in it.
        for (char c : content.substr(0, colon))
            if (c <= ' ' || c > '~') return false;
        fields.push_back({Lowered(content.substr(0, colon)), std::string(content.substr(colon + 1))});
    }
    body = {};
    // The text ended before an empty line: fields alone make an entity with an empty body, while
    // an empty text is none.
    return !fields.empty();
}

// The first field of that name counts. `name` must be in lower case, and the view returned points
// into `fields`, so it must not outlive them.
std::string_view FieldValue(const std::vector<THeaderField>& fields, std::string_view name) {
    for (const THeaderField& f : fields)
        if (f.Name == name) return Trimmed(f.Value);
    return {};
}

struct TContentType {
    std::string Type;  // lower case, "type/subtype"
    std::vector<std::pair<std::string, std::string>> Parameters;

    std::string Parameter(std::string_view name) const {
        for (const auto& [n, v] : Parameters)
            if (n == name) return v;
        return {};
    }
};

// "type/subtype; name=value; name="quoted \" value"". Anything unexpected ends the parameters.
TContentType ParseContentType(std::string_view value) {
    TContentType result;
    std::size_t at = value.find(';');
    // Without a ";" `at` is npos: the whole value is the type and the loop is not entered.
    result.Type = Lowered(Trimmed(value.substr(0, at)));
    while (at != std::string_view::npos && at < value.size()) {
        ++at;  // past ";"
        const std::size_t equals = value.find('=', at);
        if (equals == std::string_view::npos) break;
        // A parameter without a value ("; x;") is skipped.
        if (const std::size_t semicolon = value.find(';', at); semicolon < equals) {
            at = semicolon;
            continue;
        }
        // Only the name is lowered. The value keeps its case, because a boundary has to match its
        // delimiter lines exactly.
        std::string name = Lowered(Trimmed(value.substr(at, equals - at)));
        at = equals + 1;
        while (at < value.size() && IsBlank(value[at])) ++at;
        std::string parameter;
        if (at < value.size() && value[at] == '"') {
            ++at;
            while (at < value.size() && value[at] != '"') {
                // A backslash takes the next character literally, so \" does not end the quoted
                // value.
                if (value[at] == '\\' && at + 1 < value.size()) ++at;
                parameter.push_back(value[at++]);
            }
            // The search starts at the closing quote, so a ";" within the quotes does not split
            // the parameter. With no closing quote it finds nothing and the loop ends.
            at = value.find(';', at);
        } else {
            const std::size_t end = value.find(';', at);
            parameter = std::string(
                Trimmed(value.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at)));
            at = end;
        }
        result.Parameters.emplace_back(std::move(name), std::move(parameter));
    }
    return result;
}

std::string WithoutAngleBrackets(std::string_view id) {
    id = Trimmed(id);
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
    return std::string(id);
}

// Walks the entity tree depth first: Entity either stores a leaf or hands a multipart to
// Multipart, which cuts it up and calls Part, which returns to Entity one level deeper. `m_doc` is
// borrowed and must outlive the reader; Start() has its value only once the walk is over.
class TReader {
  public:
    explicit TReader(TMhtmlDocument& doc) : m_doc(doc) {}

    void Entity(std::string_view text, int depth) {
        std::vector<THeaderField> fields;
        std::string_view body;
        if (!SplitEntity(text, fields, body)) {
            // A part without a header block is plain text by the MIME rules.
            m_doc.Parts.push_back({.ContentType = "text/plain", .Body = std::string(text)});
            return;
        }
        Entity(fields, body, depth);
    }

    void Entity(const std::vector<THeaderField>& fields, std::string_view body, int depth) {
        const TContentType type = ParseContentType(FieldValue(fields, "content-type"));
        const std::string boundary = type.Parameter("boundary");
        // The outermost entity has depth 0, so multiparts at depths 0 to 7 are opened. A deeper
        // one, or one without a boundary, is stored as a single part with its body unsplit, which
        // bounds the recursion.
        if (type.Type.starts_with("multipart/") && !boundary.empty() && depth < kMaxNesting) {
            // An outer multipart is seen before those inside it, so its "start" takes precedence;
            // an inner one counts only while none has been found.
            if (m_start.empty()) m_start = WithoutAngleBrackets(type.Parameter("start"));
            Multipart(body, boundary, depth);
            return;
        }
        TMhtmlPart part;
        part.ContentType = type.Type.empty() ? std::string("text/plain") : type.Type;
        part.Charset = Lowered(type.Parameter("charset"));
        part.ContentLocation = std::string(FieldValue(fields, "content-location"));
        part.ContentId = WithoutAngleBrackets(FieldValue(fields, "content-id"));
        const std::string encoding = Lowered(FieldValue(fields, "content-transfer-encoding"));
        if (encoding == "quoted-printable")
            part.Body = DecodeQuotedPrintable(body);
        else if (encoding == "base64")
            part.Body = DecodeBase64(body);
        else
            part.Body = std::string(body);  // 7bit, 8bit, binary and what we do not know
        m_doc.Parts.push_back(std::move(part));
    }

    const std::string& Start() const { return m_start; }

  private:
    // The parts between the "--boundary" lines; the line break before a delimiter belongs to it.
    // A missing closing delimiter ends the last part at the end of the text.
    void Multipart(std::string_view body, const std::string& boundary, int depth) {
        const std::string delimiter = "--" + boundary;
        std::size_t partBegin = std::string_view::npos;
        std::size_t at = 0;
        while (at < body.size()) {
            const TLine line = LineAt(body, at);
            std::string_view content = body.substr(line.Begin, line.End - line.Begin);
            while (!content.empty() && IsBlank(content.back())) content.remove_suffix(1);
            if (content.starts_with(delimiter)) {
                const std::string_view rest = content.substr(delimiter.size());
                // The rest must be empty or "--": with the boundary "b", the line "--b2" may be
                // the delimiter of a nested multipart and is left as content.
                if (rest.empty() || rest == "--") {
                    // Before the first delimiter no part is open, so the introductory text is
                    // dropped; what follows the closing delimiter is not read either.
                    if (partBegin != std::string_view::npos) Part(body, partBegin, line.Begin, depth);
                    if (rest == "--") return;
                    partBegin = line.Next;
                }
            }
            at = line.Next;
        }
        if (partBegin != std::string_view::npos && partBegin < body.size())
            Part(body, partBegin, body.size(), depth);
    }

    void Part(std::string_view body, std::size_t begin, std::size_t end, int depth) {
        // Takes off one line break at most, so a body's own trailing empty line stays. The checks
        // against `begin` cover two delimiters in a row, where the part is empty.
        if (end > begin && body[end - 1] == '\n') --end;
        if (end > begin && body[end - 1] == '\r') --end;
        Entity(body.substr(begin, end - begin), depth + 1);
    }

    TMhtmlDocument& m_doc;
    std::string m_start;
};

// Skips a UTF-8 byte order mark and leading white space, which editors may put before the first
// tag.
bool BeginsLikeHtml(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    bytes = Trimmed(bytes);
    return !bytes.empty() && bytes.front() == '<';
}

}  // namespace

TMhtmlDocument ReadMhtml(std::string_view bytes) {
    TMhtmlDocument doc;
    TReader reader(doc);
    std::vector<THeaderField> fields;
    std::string_view body;
    if (SplitEntity(bytes, fields, body)) {
        reader.Entity(fields, body, 0);
    } else if (BeginsLikeHtml(bytes)) {
        // A page saved over ours as plain HTML is still a page.
        doc.Parts.push_back({.ContentType = "text/html", .Body = std::string(bytes)});
    } else {
        doc.Error = "The file is not a web archive (MHTML).";
        return doc;
    }
    const std::string& start = reader.Start();
    // An empty start must not be compared, or it would match the first part that has no
    // Content-ID.
    for (std::size_t i = 0; i < doc.Parts.size() && doc.Root < 0; ++i)
        if (!start.empty() && doc.Parts[i].ContentId == start) doc.Root = static_cast<int>(i);
    // Reached when no start was given or no part carries that id: the first HTML part in file
    // order becomes the root. If there is none either, Root stays negative and the parts read are
    // still returned.
    for (std::size_t i = 0; i < doc.Parts.size() && doc.Root < 0; ++i)
        if (doc.Parts[i].ContentType == "text/html") doc.Root = static_cast<int>(i);
    if (doc.Root < 0) doc.Error = "The web archive holds no HTML page.";
    return doc;
}

std::string ComposeMhtml(std::string_view subject, const std::vector<TMhtmlSource>& parts) {
    // Only the type without its parameters goes into the outer header: `text/html;
    // charset="utf-8"` gives "text/html".
    const std::string rootType =
        parts.empty() ? std::string("text/html") : ParseContentType(parts.front().ContentType).Type;
    std::string out;
    out += "MIME-Version: 1.0\r\n";
    out += "Subject: ";
    for (char c : subject) out.push_back(c >= ' ' && c <= '~' ? c : '?');  // a header is ASCII
    out += "\r\n";
    out += "Content-Type: multipart/related;\r\n\ttype=\"" + rootType + "\";\r\n\tboundary=\"";
    out += kBoundary;
    out += "\"\r\n\r\nThis is a multi-part message in MIME format.\r\n";
    for (const TMhtmlSource& part : parts) {
        // The CR LF in front belongs to the delimiter and is taken off again by the reader, so a
        // body needs no line break of its own at its end.
        out += "\r\n--";
        out += kBoundary;
        out += "\r\nContent-Type: " + part.ContentType + "\r\n";
        out += part.Base64 ? "Content-Transfer-Encoding: base64\r\n"
                           : "Content-Transfer-Encoding: quoted-printable\r\n";
        if (!part.ContentLocation.empty()) out += "Content-Location: " + part.ContentLocation + "\r\n";
        out += "\r\n";
        out += part.Base64 ? EncodeBase64(part.Body) : EncodeQuotedPrintable(part.Body);
    }
    out += "\r\n--";
    out += kBoundary;
    out += "--\r\n";
    return out;
}

std::string EncodeQuotedPrintable(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    std::size_t lineLength = 0;
    std::array<char, 3> token{};
    // A piece is added whole, so a soft break never splits an escape. Lines reach 75 characters at
    // most, and the "=" of a soft break makes 76.
    const auto append = [&](std::string_view piece) {
        // Room for the "=" of a soft line break.
        if (lineLength + piece.size() > kMaxLineLength - 1) {
            out += "=\r\n";
            lineLength = 0;
        }
        out += piece;
        lineLength += piece.size();
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // LF and CR LF both become a real CR LF; a CR on its own falls through and is written as
        // "=0D".
        if (c == '\n' || (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
            if (c == '\r') ++i;
            out += "\r\n";
            lineLength = 0;
            continue;
        }
        // A blank at a line end has to be escaped, since decoders drop trailing blanks as added on
        // the way.
        const bool lineEnds = i + 1 == bytes.size() || bytes[i + 1] == '\n' || bytes[i + 1] == '\r';
        const bool literal =
            (c > ' ' && c <= '~' && c != '=') || (IsBlank(static_cast<char>(c)) && !lineEnds);
        if (literal) {
            token[0] = static_cast<char>(c);
            append(std::string_view(token.data(), 1));
        } else {
            // The byte 0xE9 becomes "=E9": the high four bits give "E", the low four "9".
            token = {'=', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
            append(std::string_view(token.data(), 3));
        }
    }
    return out;
}

std::string DecodeQuotedPrintable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const TLine line = LineAt(text, at);
        std::string_view content = text.substr(line.Begin, line.End - line.Begin);
        // Blanks at a line end were added on the way, never encoded.
        while (!content.empty() && IsBlank(content.back())) content.remove_suffix(1);
        bool soft = false;
        for (std::size_t i = 0; i < content.size(); ++i) {
            const char c = content[i];
            if (c != '=') {
                out.push_back(c);
                continue;
            }
            // An "=" as the last character is a soft break: the line joins the next one without a
            // break.
            if (i + 1 == content.size()) {
                soft = true;
                break;
            }
            const int high = i + 2 < content.size() ? HexValue(content[i + 1]) : -1;
            const int low = i + 2 < content.size() ? HexValue(content[i + 2]) : -1;
            if (high < 0 || low < 0) {
                out.push_back(c);  // not an escape: kept as written
                continue;
            }
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        }
        // `End` stops before the break, so the break is copied as it was, LF or CR LF. A last line
        // without one gains none.
        const bool hadBreak = line.Next > line.End;
        if (!soft && hadBreak) out += text.substr(line.End, line.Next - line.End);
        at = line.Next;
    }
    return out;
}

std::string EncodeBase64(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 4 / 3 + bytes.size() / 38 + 8);
    std::size_t lineLength = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        if (n > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (n > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        // n bytes give n + 1 characters and the rest is padding. The single byte "M" (77) gives 77
        // >> 2 = 19, "T", then its low two bits shifted up, 16, "Q": "TQ==".
        for (std::size_t k = 0; k < 4; ++k)
            out.push_back(k <= n ? kBase64Alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=');
        lineLength += 4;
        // 19 groups, 57 bytes, fill a line. After the last group no break is added here, as the
        // one below ends the text.
        if (lineLength >= kMaxLineLength && i + 3 < bytes.size()) {
            out += "\r\n";
            lineLength = 0;
        }
    }
    if (!bytes.empty()) out += "\r\n";
    return out;
}

std::string DecodeBase64(std::string_view text) {
    std::array<int, 256> value{};
    value.fill(-1);
    for (std::size_t i = 0; i < kBase64Alphabet.size(); ++i)
        value[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<int>(i);
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        // Padding ends the data, so anything after the first "=" is ignored. Other characters
        // outside the alphabet, line breaks among them, are skipped.
        if (c == '=') break;
        const int v = value[static_cast<unsigned char>(c)];
        if (v < 0) continue;
        group = (group << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        // A byte goes out as soon as 8 bits are waiting. For "TQ==" the group is 19 * 64 + 16 =
        // 1232 with 12 bits, and 1232 >> 4 = 77, "M"; the 4 bits left over are dropped. Older bits
        // may run off the top of `group`, since only the lowest few are still needed.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((group >> bits) & 0xFF));
        }
    }
    return out;
}

}  // namespace corvid
