/*
 * Tests the MHTML code from both sides: the two transfer encodings alone, then whole messages,
 * then damaged bytes. Encoder output passes through ExpectMailSafe before it is decoded, so text
 * that decodes well but breaks the rules for mail lines still fails. Most messages are written out
 * by hand, which keeps the reader from being tested only against what ComposeMhtml writes. In a
 * result, Root is an index into Parts, or -1 when there is no page to show, and a negative Root
 * comes with a non-empty Error.
 */
#include "shell/mhtml.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace corvid {
namespace {

// Text as a quoted-printable round trip gives it back: every line break as CR LF.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR LF already there stays as it is: "one\r\ntwo\rthree\n" gains one CR, before the
        // last LF, and its lone CR is kept. The test for i == 0 comes first because text[i - 1]
        // would lie outside the string.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

std::string AllBytes() {
    std::string bytes;
    // The counter is an int because a char could never reach 256 and the loop would not end.
    for (int c = 0; c < 256; ++c) bytes.push_back(static_cast<char>(c));
    return bytes;
}

// Every line at most 76 characters, printable ASCII only, lines ended by CR LF.
void ExpectMailSafe(const std::string& encoded) {
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '\n') {
            // An LF at index 0 has no byte before it, so this must stop the helper before
            // encoded[i - 1] is read. ASSERT leaves only this helper; the calling test goes on.
            ASSERT_GT(i, 0u);
            ASSERT_EQ(encoded[i - 1], '\r') << "bare LF at " << i;
            // i - 1 is the place of the CR, so the line end is not counted: with lineStart 0 and
            // the LF at 77, the length is 76. The CR check above also keeps the subtraction from
            // wrapping, since the byte before lineStart is an LF.
            EXPECT_LE(i - 1 - lineStart, 76u) << "line at " << lineStart;
            lineStart = i + 1;
        } else if (c != '\r') {
            // Bytes from 0x80 up fail whether char is signed (they are negative) or not (they are
            // above '~'). A tab fails as well, so the encoder has to escape it.
            ASSERT_TRUE(c >= ' ' && c <= '~') << "byte " << int(static_cast<unsigned char>(c)) << " at " << i;
        }
    }
    // The loop measures a line only when it meets an LF; this covers the last line, which may have
    // none.
    EXPECT_LE(encoded.size() - lineStart, 76u);
}

TEST(Mhtml, EncodingsRoundTrip) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The 151 equals signs take 453 characters as =3D, so soft breaks must fall between escapes
    // and not inside one.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"plain", "<p>Hello</p>"},
        {"equals signs", "a=b==c=3D"},
        {"blanks before line ends", "end  \nand\t\nlast "},
        {"a line longer than a mail line", std::string(300, 'x') + "\n" + std::string(151, '=')},
        {"CR LF and lone CR", "one\r\ntwo\rthree\n"},
        {"UTF-8", "Größe – 日本語 – отчёт"},
        {"every byte", AllBytes() + AllBytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string qp = EncodeQuotedPrintable(c.bytes);
        ExpectMailSafe(qp);
        // Quoted-printable turns line breaks into CR LF, so the expected text is adjusted; base64
        // below must return the very same bytes.
        EXPECT_EQ(DecodeQuotedPrintable(qp), WithCrLf(c.bytes));
        // In quoted-printable an equals sign is followed by two hex digits or a line break, so a
        // boundary containing "=_" cannot turn up in encoded text.
        EXPECT_EQ(qp.find("=_"), std::string::npos) << "could end a part early";
        const std::string b64 = EncodeBase64(c.bytes);
        ExpectMailSafe(b64);
        EXPECT_EQ(DecodeBase64(b64), c.bytes);
    }
}

TEST(Mhtml, DecodingForgivesMalformedInput) {
    struct Case {
        const char* in;
        const char* quotedPrintable;
        const char* base64;
    };
    // Both decoders read the same input. Base64 skips blanks and line breaks, stops at the first
    // '=' and drops bits that fill no whole byte: "ab=\r\ncd" leaves "ab", 12 bits, of which the
    // first 8 are 0x69, "i". Quoted-printable keeps an escape it cannot read as plain text, but
    // takes '=' at the very end as a soft break.
    const std::vector<Case> cases = {
        {"a=3Db", "a=b", ""},
        {"ab=\r\ncd", "abcd", "i"},  // soft line break, CR LF
        {"ab=\ncd", "abcd", "i"},    // soft line break, LF alone
        {"soft =  \r\nbreak", "soft break", "\xb2\x87\xed"},
        {"=3d lower", "= lower", ""},
        {"=ZZ not hex", "=ZZ not hex", ""},
        {"ends =4", "ends =4", "zwl"},
        {"trailing   \r\nx", "trailing\r\nx", "\xb6\xb6\xa2\x96)\xe0"},
        {"", "", ""},
        {"=", "", ""},
        {"QUJD\r\nREVG", "QUJD\r\nREVG", "ABCDEF"},
        {"QUJ=D", "QUJ=D", "AB"},  // decoding ends at the padding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(DecodeQuotedPrintable(c.in), c.quotedPrintable);
        EXPECT_EQ(DecodeBase64(c.in), c.base64);
    }
}

// The empty line after Content-Type ends the headers. The body is added as it is, so callers write
// their own boundaries and line ends.
std::string Message(const std::string& contentType, const std::string& body) {
    return "MIME-Version: 1.0\r\nContent-Type: " + contentType + "\r\n\r\n" + body;
}

TEST(Mhtml, FindsThePageToShow) {
    struct Case {
        const char* name;
        std::string bytes;
        int root;
        std::size_t parts;
        std::string html;  // the root's decoded body
    };
    // One whole part that is not HTML, with its opening boundary but no closing one. Messages
    // using it must declare the boundary B.
    const std::string css = "--B\r\nContent-Type: text/css\r\nContent-Location: s.css\r\n\r\nh1{}\r\n";
    // The composed message must stay first, because the checks after the loop read cases[0]. Only
    // leaves count as parts: the nested message has two, plain text and HTML, and its
    // multipart/alternative container is not among them. A part without headers is counted but is
    // not taken for HTML.
    const std::vector<Case> cases = {
        {"composed",
         ComposeMhtml("T", {{.ContentType = "text/html; charset=\"utf-8\"",
                             .ContentLocation = "file:///p.htm",
                             .Body = "<p>é</p>"},
                            {.ContentType = "text/css", .Body = "h1{}", .Base64 = true}}),
         0, 2, "<p>é</p>"},
        {"start names a later part",
         Message("multipart/related; boundary=B; start=\"<main>\"",
                 "--B\r\nContent-Type: text/html\r\n\r\n<p>first</p>\r\n--B\r\nContent-Type: text/html\r\n"
                 "Content-ID: <main>\r\n\r\n<p>main</p>\r\n--B--\r\n"),
         1, 2, "<p>main</p>"},
        {"first HTML part after an image",
         Message("multipart/related; boundary=\"B\"",
                 "--B\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw==\r\n"
                 "--B\r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n--B--"),
         1, 2, "<p>x</p>"},
        {"header folded, LF line ends, base64 body",
         "Content-Type: multipart/related;\n\ttype=\"text/html\";\n\tboundary=\"B\"\n\n--B\n"
         "Content-Type: text/html\nContent-Transfer-Encoding: BASE64\n\nPHA+YjwvcD4=\n--B--\n",
         0, 1, "<p>b</p>"},
        {"nested alternative",
         Message("multipart/related; boundary=OUT",
                 "--OUT\r\nContent-Type: multipart/alternative; boundary=IN\r\n\r\n--IN\r\nContent-Type: "
                 "text/plain\r\n\r\nplain\r\n--IN\r\nContent-Type: text/html\r\n\r\n<b>in</b>\r\n--IN--\r\n"
                 "--OUT--\r\n"),
         1, 2, "<b>in</b>"},
        {"closing boundary missing", Message("multipart/related; boundary=B", css + "--B\r\n\r\n") + "", -1,
         2, ""},
        {"no closing boundary, HTML last",
         Message("multipart/related; boundary=B", css + "--B\r\nContent-Type: text/html\r\n\r\n<i>end</i>"),
         1, 2, "<i>end</i>"},
        {"a single HTML message", Message("text/html; charset=utf-8", "<h1>one</h1>"), 0, 1, "<h1>one</h1>"},
        {"plain HTML, no headers", "\xEF\xBB\xBF  <html><a href=\"http://x\">a</a></html>", 0, 1,
         "\xEF\xBB\xBF  <html><a href=\"http://x\">a</a></html>"},
        {"no HTML part", Message("multipart/related; boundary=B", css + "--B--"), -1, 1, ""},
        {"not MIME at all", "\x01\x02binary\xff", -1, 0, ""},
        {"empty", "", -1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMhtmlDocument doc = ReadMhtml(c.bytes);
        EXPECT_EQ(doc.Root, c.root);
        EXPECT_EQ(doc.Parts.size(), c.parts);
        EXPECT_EQ(doc.Root < 0, !doc.Error.empty()) << doc.Error;
        // The checks above do not stop the test, so a wrong Root must not be used as an index
        // here.
        if (doc.Root >= 0 && doc.Root < static_cast<int>(doc.Parts.size())) {
            EXPECT_EQ(doc.Parts[static_cast<std::size_t>(doc.Root)].Body, c.html);
        }
    }
    const TMhtmlDocument composed = ReadMhtml(cases[0].bytes);
    ASSERT_EQ(composed.Parts.size(), 2u);
    EXPECT_EQ(composed.Parts[0].Charset, "utf-8");
    EXPECT_EQ(composed.Parts[0].ContentLocation, "file:///p.htm");
    EXPECT_EQ(composed.Parts[1].ContentType, "text/css");
    EXPECT_EQ(composed.Parts[1].Body, "h1{}");
}

// Any bytes: a page file the user changed, cut short or filled with noise never crashes the reader,
// and what it finds stays within what it was given.
TEST(Mhtml, AnyBytesAreReadWithoutHarm) {
    const std::string page = ComposeMhtml(
        "Page", {{.ContentType = "text/html; charset=\"utf-8\"",
                  .ContentLocation = "file:///h/1.htm",
                  .Body = "<html><body><h1>Title</h1><p>" + std::string(500, 'x') + "</p></body></html>"},
                 {.ContentType = "text/css",
                  .ContentLocation = "file:///h/help.css",
                  .Body = "h1 { }",
                  .Base64 = true}});
    // What must hold for any input: Root is -1 or a valid index, which leaves only -1 when Parts
    // is empty, and the decoded bodies together are no longer than the input.
    const auto check = [](const std::string& bytes) {
        const TMhtmlDocument doc = ReadMhtml(bytes);
        ASSERT_GE(doc.Root, -1);
        ASSERT_LT(doc.Root, static_cast<int>(doc.Parts.size()));
        std::size_t total = 0;
        for (const TMhtmlPart& p : doc.Parts) total += p.Body.size();
        ASSERT_LE(total, bytes.size());
    };
    // The bound is inclusive, so both the empty string and the uncut page are checked.
    for (std::size_t cut = 0; cut <= page.size(); ++cut) check(page.substr(0, cut));
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes = page;
        for (int k = 0; k < 8; ++k) bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
        check(bytes);
        std::string noise(random() % 600, '\0');
        for (char& c : noise) c = static_cast<char>(random() % 256);
        // A valid header and opening boundary stand before the noise, so that it reaches the code
        // that reads parts.
        check("Content-Type: multipart/related; boundary=B\r\n\r\n--B\r\n" + noise);
    }
    // Multiparts nested ten thousand deep: the reader stops descending, and does not run out of stack.
    std::string deep;
    // Each level has a boundary of its own, which lets the levels nest instead of ending one
    // another.
    for (int i = 0; i < 10000; ++i)
        deep += "Content-Type: multipart/mixed; boundary=B" + std::to_string(i) + "\r\n\r\n--B" +
                std::to_string(i) + "\r\n";
    deep += "Content-Type: text/html\r\n\r\n<p>deepest</p>";
    const TMhtmlDocument doc = ReadMhtml(deep);
    ASSERT_EQ(doc.Parts.size(), 1u);
    EXPECT_EQ(doc.Parts[0].ContentType, "multipart/mixed") << "kept as a leaf below the nesting limit";
    check(deep);
}

}  // namespace
}  // namespace corvid
