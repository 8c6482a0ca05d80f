// Packs the help pages at build time: each page's HTML with the shared stylesheet becomes one MHTML
// message, and all of them a C++ source the program is built with.
//
//   pack_help_pages OUTPUT.cpp STYLE.css PAGE1.html ... PAGEn.html
//
// Page i is written out as "i.mht"; its HTML links the stylesheet as "help.css", which resolves to
// the stylesheet part's location.

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "shell/mhtml.h"

namespace {

constexpr const char* kLocationFolder = "file:///corvid-seek/help/";

bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string Title(const std::string& html) {
    const std::size_t open = html.find("<title>");
    const std::size_t close = html.find("</title>");
    if (open == std::string::npos || close == std::string::npos || close < open) return "Corvid Seek Help";
    return html.substr(open + 7, close - open - 7);
}

// The bytes as a C++ string literal, one source line per MHTML line. MHTML is ASCII; anything else
// is written as an octal escape all the same.
std::string Literal(const std::string& bytes) {
    std::string out = "    \"";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n\"";
                if (i + 1 < bytes.size()) out += "\n    \"";
                continue;
            default:
                if (c >= ' ' && c <= '~' && c != '?') {
                    out.push_back(static_cast<char>(c));
                } else {
                    const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)),
                                          static_cast<char>('0' + ((c >> 3) & 7)),
                                          static_cast<char>('0' + (c & 7)), 0};
                    out += octal;
                }
        }
    }
    if (bytes.empty() || bytes.back() != '\n') out += "\"";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: pack_help_pages OUTPUT.cpp STYLE.css PAGE.html...\n";
        return 2;
    }
    std::string css;
    if (!ReadFile(argv[2], css)) {
        std::cerr << "pack_help_pages: cannot read " << argv[2] << "\n";
        return 1;
    }
    std::ostringstream source;
    source << "// Made by pack_help_pages from shell/help/ at build time: the help pages as MHTML.\n"
           << "#include <string_view>\n\nnamespace corvid {\nnamespace {\n\n";
    const int pages = argc - 3;
    for (int page = 1; page <= pages; ++page) {
        std::string html;
        if (!ReadFile(argv[page + 2], html)) {
            std::cerr << "pack_help_pages: cannot read " << argv[page + 2] << "\n";
            return 1;
        }
        const std::string location = kLocationFolder + std::to_string(page) + ".htm";
        const std::string mhtml = corvid::ComposeMhtml(
            Title(html),
            {{.ContentType = "text/html; charset=\"utf-8\"", .ContentLocation = location, .Body = html},
             {.ContentType = "text/css; charset=\"utf-8\"",
              .ContentLocation = std::string(kLocationFolder) + "help.css",
              .Body = css,
              .Base64 = true}});
        // The page must read back as written, or the program would carry a page it cannot show.
        const corvid::TMhtmlDocument check = corvid::ReadMhtml(mhtml);
        if (check.Root != 0 || check.Parts.size() != 2 || check.Parts[1].Body != css) {
            std::cerr << "pack_help_pages: page " << page << " does not read back\n";
            return 1;
        }
        source << "constexpr char kPage" << page << "[] =\n" << Literal(mhtml) << ";\n\n";
    }
    source << "}  // namespace\n\n"
           << "// Page 1 to " << pages << " as the program carries it; empty for any other number.\n"
           << "std::string_view EmbeddedHelpPageData(int page) {\n    switch (page) {\n";
    for (int page = 1; page <= pages; ++page)
        source << "        case " << page << ":\n            return {kPage" << page << ", sizeof kPage"
               << page << " - 1};\n";
    source << "    }\n    return {};\n}\n\n}  // namespace corvid\n";

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << source.str();
    out.close();
    if (!out) {
        std::cerr << "pack_help_pages: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
