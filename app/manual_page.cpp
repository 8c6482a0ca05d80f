#include "app/manual_page.h"

#include <span>
#include <vector>

namespace corvid {
namespace {

// What the page says beyond the help: where the program keeps its files and what it reads from the
// environment.
struct TTerm {
    std::string_view Term;
    std::string_view Text;
};

constexpr TTerm kFiles[] = {
    {"~/.config/Tarnwick/rookery.conf", "The window's settings and its search history."},
    {"$XDG_DATA_HOME/Corvid+/",
     "The registry bookmarks (fdata.dat) and the help pages; by default ~/.local/share/Corvid+/."},
};

constexpr TTerm kEnvironment[] = {
    {"WINEPREFIX", "The Wine prefix whose registry reg searches when --prefix is not given (else ~/.wine)."},
    {"DISPLAY, WAYLAND_DISPLAY", "The display the window opens on; the commands need none."},
    {"XDG_DATA_HOME, XDG_CONFIG_HOME", "Where the per-user files above are kept."},
};

// A text line as roff reads it literally: backslashes and hyphens escaped (a "\-" stays a minus
// sign, so an option copied from the page still works), and a line that would begin with a
// control character made plain.
std::string Escaped(std::string_view text) {
    std::string out;
    if (text.starts_with('.') || text.starts_with('\'')) out += "\\&";
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

std::string Bold(std::string_view text) {
    return "\\fB" + Escaped(text) + "\\fR";
}

std::string Italic(std::string_view text) {
    return "\\fI" + Escaped(text) + "\\fR";
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// A help text: its lines flow into paragraphs, a blank line ends a paragraph, and lines that begin
// with a space (examples, a record's layout) are kept as they are.
std::string TextBlock(std::string_view text) {
    std::string out;
    bool literal = false;
    for (const std::string_view line : Lines(text)) {
        const bool indented = line.starts_with(' ');
        if (indented != literal) out += indented ? ".nf\n" : ".fi\n";
        literal = indented;
        out += line.empty() ? ".PP" : Escaped(line);
        out += "\n";
    }
    if (literal) out += ".fi\n";
    return out;
}

// A heading of the help, whose line breaks were made for a terminal's width.
std::string HeadingLine(std::string_view heading) {
    std::string joined(heading);
    for (char& c : joined)
        if (c == '\n') c = ' ';
    return Bold(joined) + "\n";
}

std::string RoffOptionNames(const TOptionInfo& option) {
    std::string names;
    auto add = [&names](const std::string& name) {
        if (!names.empty()) names += ", ";
        names += Bold(name);
    };
    if (option.Short != 0) add(std::string("-") + option.Short);
    if (!option.Long.empty()) add("--" + std::string(option.Long));
    for (const std::string_view alias : option.Aliases) add("--" + std::string(alias));
    if (!option.Value.empty()) names += " " + Italic(option.Value);
    return names;
}

std::string TermList(std::span<const TTerm> terms) {
    std::string out;
    for (const TTerm& term : terms) out += ".TP\n" + Bold(term.Term) + "\n" + Escaped(term.Text) + "\n";
    return out;
}

// The usage lines of a command, one per form.
std::string Synopsis(const TCommandDescription& command) {
    std::string program = "corvid-seek";
    if (!command.Name.empty()) program += " " + std::string(command.Name);
    std::string out;
    for (const std::string_view usage : command.Syntax.Usage)
        out += Bold(program) + " " + Escaped(usage) + "\n.br\n";
    return out;
}

// The help of the program or of a command: what it does, its sections with their options, the
// closing words.
std::string Body(const TCommandSyntax& syntax) {
    std::string out = TextBlock(syntax.About);
    for (const THelpSection& section : syntax.Sections) {
        out += ".PP\n" + HeadingLine(section.Heading);
        if (!section.Text.empty()) out += ".br\n" + TextBlock(section.Text);
        if (!section.Group) continue;
        for (const TOptionInfo& option : syntax.Options)
            if (option.Group == *section.Group)
                out += ".TP\n" + RoffOptionNames(option) + "\n" + TextBlock(option.Help);
    }
    if (!syntax.Epilogue.empty()) out += ".PP\n" + TextBlock(syntax.Epilogue);
    return out;
}

}  // namespace

std::string ManualPage(const TCommandLine& line, const TManualRelease& release) {
    std::string page = ".\\\" Made by the build from the program's option tables and help texts.\n";
    page += ".TH CORVID\\-SEEK 1 " + Escaped(release.Date) + " \"Corvid Seek " + Escaped(release.Version) +
            "\" \"User Commands\"\n";
    // Ragged right and no hyphenation: option names and values are never split.
    page += ".nh\n.ad l\n";
    page += ".SH NAME\ncorvid\\-seek \\- find files, duplicate files and keys of a Wine registry\n";
    page += ".SH SYNOPSIS\n" + Synopsis(line.Program);
    for (const TCommandDescription& command : line.Commands) page += Synopsis(command);
    page += ".SH DESCRIPTION\n" + Body(line.Program.Syntax);
    page += ".SH COMMANDS\n";
    for (const TCommandDescription& command : line.Commands) {
        page += ".SS " + Escaped("corvid-seek " + std::string(command.Name)) + "\n";
        page += Synopsis(command) + ".PP\n" + Body(command.Syntax);
    }
    page += ".SH FILES\n" + TermList(kFiles);
    page += ".SH ENVIRONMENT\n" + TermList(kEnvironment);
    page += ".SH SEE ALSO\n" + Bold("find") + "(1), " + Bold("wine") + "(1)\n";
    return page;
}

}  // namespace corvid
