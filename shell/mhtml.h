#pragma once
// MHTML: a web page and its resources in one MIME message (multipart/related). The help pages are
// kept in this form; the reader takes any bytes (a page file the user changed or damaged) and never
// fails worse than with an error text: it is linear in the input, bounds its nesting and allocates
// no more than the input's size again. Plain C++, so the build's page packer can use it too.

#include <string>
#include <string_view>
#include <vector>

namespace corvid {

// One leaf part of a message, its body decoded from its transfer encoding.
struct TMhtmlPart {
    std::string ContentType;      // lower case, without parameters ("text/html")
    std::string Charset;          // lower case; empty when the part names none
    std::string ContentLocation;  // as written
    std::string ContentId;        // without the angle brackets
    std::string Body;
};

struct TMhtmlDocument {
    std::vector<TMhtmlPart> Parts;
    // The page to show: the part the "start" parameter names, else the first text/html part; -1
    // when there is none, and Error says why.
    int Root = -1;
    std::string Error;
};

TMhtmlDocument ReadMhtml(std::string_view bytes);

// A part to compose: its body is encoded as quoted-printable (text) or base64.
struct TMhtmlSource {
    std::string ContentType;  // with its parameters, e.g. "text/html; charset=\"utf-8\""
    std::string ContentLocation;
    std::string Body;
    bool Base64 = false;
};

// A multipart/related message of the parts, the first being the root, with CR LF line ends. The
// boundary holds "=_", which neither encoding can produce, so no body can end a part early.
std::string ComposeMhtml(std::string_view subject, const std::vector<TMhtmlSource>& parts);

// Quoted-printable (lines of at most 76 characters; line breaks of the input become CR LF).
std::string EncodeQuotedPrintable(std::string_view bytes);
// "=XX" becomes its byte, "=" at a line end joins the lines, blanks before a line end go; anything
// else malformed is kept as it stands.
std::string DecodeQuotedPrintable(std::string_view text);
// Base64 in lines of 76 characters with CR LF.
std::string EncodeBase64(std::string_view bytes);
// Characters outside the alphabet are skipped; decoding ends at the first "=".
std::string DecodeBase64(std::string_view text);

}  // namespace corvid
