/*
 * Decodes the registry's escaped strings and UTF-16LE data into UTF-8, and encodes UTF-8 back into
 * UTF-16LE. Both decoders feed a TUtf8Builder, which holds a high surrogate back until the next
 * unit shows whether it completes a pair. Text that bypasses Unit therefore needs a Flush first,
 * and each decoder flushes when it ends. Output is appended to what the string already holds.
 */
#include "platform/registry/reg_text.h"

#include "platform/utf8.h"

namespace corvid {
namespace {

// Turns UTF-16 units and raw bytes into UTF-8, pairing surrogates that come as two \x escapes.
class TUtf8Builder {
  public:
    explicit TUtf8Builder(std::string& out) : m_out(out) {}
    // With \xd83d\xde00 the first unit is held, and the second gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600, one character.
    void Unit(std::uint32_t u) {
        if (m_high) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                AppendUtf8(m_out, 0x10000 + ((m_high - 0xD800) << 10) + (u - 0xDC00));
                m_high = 0;
                return;
            }
            // The held unit found no partner. The current one is still judged below, so of two
            // high surrogates in a row the first becomes U+FFFD and the second waits.
            AppendUtf8(m_out, kReplacementChar);
            m_high = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
            m_high = u;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            AppendUtf8(m_out, kReplacementChar);
        } else {
            AppendUtf8(m_out, u);
        }
    }
    void Flush() {
        if (m_high) AppendUtf8(m_out, kReplacementChar);
        m_high = 0;
    }
    // Plain ASCII bytes, appended as they are.
    void Ascii(const char* p, std::size_t n) {
        Flush();
        m_out.append(p, n);
    }

  private:
    std::string& m_out;
    std::uint32_t m_high = 0;
};

}  // namespace

// On false, `p` stands at `end` and `out` keeps what was decoded up to there.
bool UnescapeRegText(const char*& p, const char* end, char endChar, std::string& out) {
    TUtf8Builder b(out);
    while (p < end) {
        // Runs of plain ASCII are copied at once: nearly every name and string is one such run.
        const char* run = p;
        while (p < end && *p != endChar && *p != '\\' && static_cast<unsigned char>(*p) < 0x80) ++p;
        if (p != run) b.Ascii(run, static_cast<std::size_t>(p - run));
        if (p >= end) break;
        char c = *p;
        if (c == endChar) {
            b.Flush();
            ++p;
            return true;
        }
        if (c == '\\') {
            // A lone backslash as the last byte escapes nothing: it is dropped and the text counts
            // as unfinished.
            if (p + 1 >= end) {
                ++p;
                break;
            }
            char e = p[1];
            p += 2;
            switch (e) {
                case 'a':
                    b.Unit('\a');
                    continue;
                case 'b':
                    b.Unit('\b');
                    continue;
                case 'e':
                    b.Unit(0x1B);
                    continue;
                case 'f':
                    b.Unit('\f');
                    continue;
                case 'n':
                    b.Unit('\n');
                    continue;
                case 'r':
                    b.Unit('\r');
                    continue;
                case 't':
                    b.Unit('\t');
                    continue;
                case 'v':
                    b.Unit('\v');
                    continue;
                case 'x': {
                    if (p >= end || !IsRegHexDigit(*p)) {
                        b.Unit('x');
                        continue;
                    }
                    std::uint32_t u = 0;
                    // Stops after four digits, so \x00412 is the unit 0x0041 followed by a plain
                    // "2".
                    for (int i = 0; i < 4 && p < end && IsRegHexDigit(*p); ++i)
                        u = u * 16 + RegHexValue(*p++);
                    b.Unit(u);
                    continue;
                }
                default:
                    break;
            }
            // Up to three octal digits: \101 is 1 * 64 + 0 * 8 + 1 = 65, "A". The largest, \777,
            // is 511 and still fits one unit.
            if (e >= '0' && e <= '7') {
                std::uint32_t u = static_cast<std::uint32_t>(e - '0');
                for (int i = 0; i < 2 && p < end && *p >= '0' && *p <= '7'; ++i)
                    u = u * 8 + static_cast<std::uint32_t>(*p++ - '0');
                b.Unit(u);
                continue;
            }
            // Any other escaped character stands for itself (\\ \" \] ...).
            if (static_cast<unsigned char>(e) < 0x80) {
                // An escaped `endChar` comes through here, which is why it does not end the text.
                b.Unit(static_cast<unsigned char>(e));
                continue;
            }
            --p;  // an escaped UTF-8 lead byte: decode it below
        }
        char32_t cp = 0;
        std::size_t n = DecodeUtf8Char(p, static_cast<std::size_t>(end - p), cp);
        if (n == 0) {
            // Only one byte is passed over, so the loop moves on and decoding resumes at the very
            // next byte.
            b.Unit(kReplacementChar);
            ++p;
        } else {
            b.Flush();
            AppendUtf8(out, cp);
            p += n;
        }
    }
    b.Flush();
    return false;
}

void AppendUtf16LeText(std::string_view bytes, std::string& out) {
    TUtf8Builder b(out);
    // An odd last byte has no partner and is ignored: 41 00 42 gives "A".
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t u =
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (u == 0) break;
        b.Unit(u);
    }
    b.Flush();
}

void AppendUtf16Le(std::string_view utf8, std::string& out) {
    for (char16_t u : Utf8ToUtf16(utf8)) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
}

}  // namespace corvid
