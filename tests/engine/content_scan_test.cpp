#include "engine/content_scan.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "engine/content_options.h"
#include "platform/code_page.h"
#include "platform/utf8.h"
#include "tests/support/content_reference.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using test::TempTree;

constexpr TContentSearchOptions kNone = 0;
constexpr TContentSearchOptions kCase = csoCaseSensitive;
constexpr TContentSearchOptions kWord = csoWholeWord;
constexpr TContentSearchOptions kNegate = csoNegate;

// Small blocks put a boundary at every few bytes, inside phrases and between a match and its neighbours.
constexpr std::size_t kBlockSizes[] = {kScanBlockSize, 1, 2, 3, 7};

// The usual one, and none at all: the linear matcher decides from the first candidate on.
constexpr TScanBudget kLinearAtOnce{0, 0};
constexpr TScanBudget kBudgets[] = {TScanBudget{}, kLinearAtOnce};

const char* budgetName(const TScanBudget& budget) {
    return budget.PerByte == 0 && budget.Slack == 0 ? "linear matcher" : "candidates";
}

enum class TextForm { Ansi, Utf8Mark, Utf16Le, Utf16Be };
constexpr TextForm kForms[] = {TextForm::Ansi, TextForm::Utf8Mark, TextForm::Utf16Le, TextForm::Utf16Be};

const char* formName(TextForm form) {
    switch (form) {
        case TextForm::Ansi:
            return "ANSI";
        case TextForm::Utf8Mark:
            return "UTF-8 with mark";
        case TextForm::Utf16Le:
            return "UTF-16 LE";
        case TextForm::Utf16Be:
            return "UTF-16 BE";
    }
    return "?";
}

std::size_t unitBytes(TextForm form) {
    return form == TextForm::Utf16Le || form == TextForm::Utf16Be ? 2 : 1;
}

std::string markOf(TextForm form) {
    switch (form) {
        case TextForm::Ansi:
            return "";
        case TextForm::Utf8Mark:
            return "\xEF\xBB\xBF";
        case TextForm::Utf16Le:
            return "\xFF\xFE";
        case TextForm::Utf16Be:
            return "\xFE\xFF";
    }
    return "";
}

// The file bytes holding `text` (given in UTF-8) in the form asked for, the mark included.
std::string encode(std::string_view text, TextForm form) {
    std::string out = markOf(form);
    if (unitBytes(form) == 1) return out + std::string(text);
    for (char16_t u : Utf8ToUtf16(text)) {
        const auto lo = static_cast<char>(u & 0xFF);
        const auto hi = static_cast<char>(u >> 8);
        if (form == TextForm::Utf16Le) {
            out += lo;
            out += hi;
        } else {
            out += hi;
            out += lo;
        }
    }
    return out;
}

std::string hex(std::string_view bytes) {
    std::string out;
    char digits[4];
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", b);
        out += digits;
    }
    return out;
}

class ContentScan : public ::testing::Test {
  protected:
    std::optional<bool> scanBytes(std::string_view bytes, std::string_view phrase,
                                  TContentSearchOptions options, std::size_t blockSize = kScanBlockSize,
                                  TScanBudget budget = {}) {
        const std::string path = m_tree.File("f" + std::to_string(m_files++), bytes);
        return ScanFile(path, MakeStringVariants(phrase), options, blockSize, budget);
    }

    TempTree m_tree;
    int m_files = 0;
};

struct TextCase {
    const char* text;
    const char* phrase;
    TContentSearchOptions options;
    bool found;
};

// ASCII texts: the answer must not depend on the encoding nor on the block size.
TEST_F(ContentScan, FindsTheSameInEveryEncodingAndBlockSize) {
    const TextCase cases[] = {
        {"abcxdef", "x", kNone, true},
        {"abcdef", "x", kNone, false},
        {"", "a", kNone, false},
        {"HELLO WORLD", "Hello", kNone, true},
        {"HELLO WORLD", "Hello", kCase, false},
        {"say Hello", "Hello", kCase, true},
        {"the cat.", "cat", kWord, true},
        {"cat sat", "cat", kWord, true},
        {"the cat", "cat", kWord, true},
        {"cat", "cat", kWord, true},
        {"the CAT.", "cat", kWord, true},
        {"concatenate", "cat", kWord, false},
        {"concatenate", "cat", kNone, true},
        {"cats", "cat", kWord, false},
        {"scat", "cat", kWord, false},
        {"2cat", "cat", kWord, false},
        {"cats cat", "cat", kWord, true},
        // An occurrence that begins inside a failed partial match.
        {"aaab", "aab", kNone, true},
        {"xaab", "aab", kNone, true},
        {"aab", "ab", kNone, true},
        {"abababc", "ababc", kNone, true},
        // A rejected whole-word occurrence must not hide one that overlaps it: "ab a" at 0 is followed
        // by "b", the one at 3 stands alone.
        {"ab ab a", "ab a", kWord, true},
        {"aaa", "aa", kWord, false},
        {"baa aa", "aa", kWord, true},
        {"HELLO", "hello", kNegate, false},
        {"HELLO", "bye", kNegate, true},
        {"cats", "cat", kWord | kNegate, true},
        {"abc", "", kNone, true},
    };
    for (const TextCase& c : cases) {
        for (TextForm form : kForms) {
            for (std::size_t blockSize : kBlockSizes) {
                for (const TScanBudget& budget : kBudgets) {
                    SCOPED_TRACE(::testing::Message()
                                 << "'" << c.phrase << "' in '" << c.text << "', options " << int(c.options)
                                 << ", " << formName(form) << ", blocks of " << blockSize << ", "
                                 << budgetName(budget));
                    EXPECT_EQ(scanBytes(encode(c.text, form), c.phrase, c.options, blockSize, budget),
                              c.found);
                }
            }
        }
    }
}

// Each character alone in a long line, where many bytes are compared at once: every ASCII letter
// matches its other case, and nothing else does ('@' and '`', '[' and '{', '_' and DEL differ in the
// same bit as 'A' and 'a').
TEST_F(ContentScan, FoldsExactlyTheAsciiLetters) {
    struct FoldPair {
        char text;
        char phrase;
        bool found;
    };
    std::vector<FoldPair> pairs;
    for (char c = 'A'; c <= 'Z'; ++c) {
        pairs.push_back({c, static_cast<char>(c + 32), true});
        pairs.push_back({static_cast<char>(c + 32), c, true});
    }
    for (char c : std::string_view("@[\\]^_")) {
        pairs.push_back({c, static_cast<char>(c + 32), false});
        pairs.push_back({static_cast<char>(c + 32), c, false});
    }
    const std::string filler(100, '.');
    for (const FoldPair& p : pairs) {
        const std::string text = filler + p.text + filler;
        for (TextForm form : kForms) {
            for (std::size_t blockSize : kBlockSizes) {
                for (const TScanBudget& budget : kBudgets) {
                    SCOPED_TRACE(::testing::Message()
                                 << "'" << p.phrase << "' in '" << p.text << "', " << formName(form)
                                 << ", blocks of " << blockSize << ", " << budgetName(budget));
                    EXPECT_EQ(
                        scanBytes(encode(text, form), std::string(1, p.phrase), kNone, blockSize, budget),
                        p.found);
                }
            }
        }
    }
}

struct FormCase {
    TextForm form;
    const char* bytes;  // the file's bytes after the mark; UTF-8 text for the UTF-16 forms
    const char* phrase;
    TContentSearchOptions options;
    bool found;
};

TEST_F(ContentScan, FollowsTheRulesOfEachEncoding) {
    using enum TextForm;
    const FormCase cases[] = {
        // In a UTF-8 or UTF-16 file a word ends at the next character that is neither letter nor digit.
        {Utf8Mark, "éabc", "abc", kNone, true},
        {Utf8Mark, "é abc", "abc", kWord, true},
        {Utf8Mark, "éabc", "abc", kWord, false},
        {Utf16Le, "éabc", "abc", kWord, false},
        {Utf16Be, "é abc", "abc", kWord, true},
        {Utf8Mark, "abcЖ", "abc", kWord, false},
        {Utf8Mark, "abc€", "abc", kWord, true},
        {Utf16Le, "abc€", "abc", kWord, true},
        {Utf8Mark, "abc😀", "abc", kWord, true},  // beyond 16 bits: a delimiter
        // The bytes of "ab" (61 00 62 00) lie across two units here, or in the other byte order.
        {Utf16Le, "愀戀一", "ab", kNone, false},
        {Utf16Be, "愀戀一", "ab", kNone, false},
        // The 8-bit code page is UTF-8, where every byte from 0x80 up belongs to a word.
        {Ansi, "é abc", "abc", kWord, true},
        {Ansi, "éabc", "abc", kWord, false},
        {Ansi, "abc€", "abc", kWord, false},
        {Ansi, "naïve café", "café", kNone, true},
        // Letter case beyond ASCII is folded only in 16-bit units.
        {Utf16Le, "CAFÉ", "café", kNone, true},
        {Utf16Be, "ЖУК", "жук", kNone, true},
        {Utf16Le, "CAFÉ", "café", kCase, false},
        {Utf8Mark, "CAFÉ", "café", kNone, false},
        {Ansi, "CAFÉ", "café", kNone, false},
        // Malformed UTF-8 around a word separates it, but a lead byte with extra continuation bytes
        // still decodes to its letter.
        {Utf8Mark, "abc\xC3", "abc", kWord, true},
        {Utf8Mark,
         "\xA9"
         "abc",
         "abc", kWord, true},
        {Utf8Mark,
         "\xC3"
         "abc",
         "abc", kWord, true},
        {Utf8Mark,
         "\xC3\xA9\xA9"
         "abc",
         "abc", kWord, false},
        {Utf8Mark,
         "\xC3\xA9\x80\x80\x80\x80\x80\x80"
         "abc",
         "abc", kWord, false},
        {Utf8Mark,
         "\xF0\x9F\x98\x80\x80\x80\x80\x80\x80"
         "abc",
         "abc", kWord, true},
        {Ansi,
         "\xA9"
         "abc",
         "abc", kWord, false},
    };
    for (const FormCase& c : cases) {
        const std::string bytes = unitBytes(c.form) == 1 ? markOf(c.form) + c.bytes : encode(c.bytes, c.form);
        for (std::size_t blockSize : kBlockSizes) {
            for (const TScanBudget& budget : kBudgets) {
                SCOPED_TRACE(::testing::Message()
                             << "'" << c.phrase << "' in " << formName(c.form) << " '" << c.bytes
                             << "', options " << int(c.options) << ", blocks of " << blockSize << ", "
                             << budgetName(budget));
                EXPECT_EQ(scanBytes(bytes, c.phrase, c.options, blockSize, budget), c.found);
            }
        }
    }
}

TEST_F(ContentScan, TheMarkChoosesTheEncodingAndIsNotText) {
    struct MarkCase {
        std::string bytes;
        const char* phrase;
        TContentSearchOptions options;
        bool found;
    };
    const MarkCase cases[] = {
        {"a", "a", kNone, true},  // too short for a mark
        {"\xFF", "\xFF", kNone, true},
        {std::string("\xFF\xFE"
                     "a\0",
                     4),
         "a", kNone, true},
        {"\xFF\xFE"
         "ab",
         "a", kNone, false},  // one unit, U+6261
        {std::string("\xFE\xFF\0a", 4), "a", kNone, true},
        {std::string("\xFE\xFF"
                     "a\0",
                     4),
         "a", kNone, false},  // U+6100
        {"\xFF\xFE", "a", kNegate, true},
        // Without the mark the bytes before "x" would be part of its word.
        {"\xEF\xBB\xBF"
         "x",
         "x", kWord, true},
        {"\xEF\xBB"
         "x",
         "x", kWord, false},
        // A trailing odd byte is not a unit: not "c", and not a letter after "ab".
        {std::string("\xFF\xFE"
                     "a\0b\0c",
                     7),
         "abc", kNone, false},
        {std::string("\xFF\xFE"
                     "a\0b\0c",
                     7),
         "ab", kWord, true},
        {std::string("\xFE\xFF\0a\0b"
                     "c",
                     7),
         "ab", kWord, true},
        {std::string("\xFE\xFF\0a\0b"
                     "c",
                     7),
         "abc", kNone, false},
    };
    for (const MarkCase& c : cases) {
        for (std::size_t blockSize : kBlockSizes) {
            for (const TScanBudget& budget : kBudgets) {
                SCOPED_TRACE(::testing::Message()
                             << "'" << c.phrase << "' in " << hex(c.bytes) << ", options " << int(c.options)
                             << ", blocks of " << blockSize << ", " << budgetName(budget));
                EXPECT_EQ(scanBytes(c.bytes, c.phrase, c.options, blockSize, budget), c.found);
            }
        }
    }
}

// Scans reuse their buffers: the end of a short file must not meet the bytes of a longer one scanned
// before it.
TEST_F(ContentScan, NeverSeesTheBytesOfAnEarlierFile) {
    for (std::size_t length = 0; length <= 40; ++length) {
        for (TextForm form : kForms) {
            for (std::size_t blockSize : kBlockSizes) {
                SCOPED_TRACE(::testing::Message()
                             << length << " bytes before, " << formName(form) << ", blocks of " << blockSize);
                const std::string before(length, 'x');
                EXPECT_EQ(scanBytes(encode(before + "ab", form), "ab", kNone, blockSize), true);
                EXPECT_EQ(scanBytes(encode(before + "a", form), "ab", kNone, blockSize), false);
                EXPECT_EQ(scanBytes(encode(before + "ab", form), "a", kWord, blockSize), false);
                EXPECT_EQ(scanBytes(encode(before + " a", form), "a", kWord, blockSize), true);
            }
        }
    }
}

// A phrase can never begin with a continuation byte in a UTF-8 file, only in 8-bit text.
TEST_F(ContentScan, Utf8MatchStartsOnlyAtTheFirstByteOfACharacter) {
    const std::string path = m_tree.File("e", "x\xC3\xA9y");
    for (std::size_t blockSize : kBlockSizes) {
        SCOPED_TRACE(blockSize);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        for (const TScanBudget& budget : kBudgets) {
            SCOPED_TRACE(budgetName(budget));
            ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
            EXPECT_EQ(ScanUtf8(fd, "\xA9y", kNone, blockSize, budget), false);
            ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
            EXPECT_EQ(ScanAnsi(fd, "\xA9y", kNone, blockSize, budget), true);
            ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
            EXPECT_EQ(ScanUtf8(fd, "\xC3\xA9y", kNone, blockSize, budget), true);
        }
        close(fd);
    }
}

// With the real block size: the phrase starts a few units before the first block ends, to just after.
TEST_F(ContentScan, FindsAPhraseAcrossTheFirstBlockBoundary) {
    for (TextForm form : kForms) {
        const std::size_t unitsPerBlock = kScanBlockSize / unitBytes(form);
        for (std::size_t start = unitsPerBlock - 6; start <= unitsPerBlock + 1; ++start) {
            SCOPED_TRACE(::testing::Message() << formName(form) << ", phrase at unit " << start);
            const std::string text = std::string(start, 'x') + "NEEDLE" + std::string(8, 'x');
            for (const TScanBudget& budget : kBudgets) {
                SCOPED_TRACE(budgetName(budget));
                EXPECT_EQ(scanBytes(encode(text, form), "needle", kNone, kScanBlockSize, budget), true);
                EXPECT_EQ(scanBytes(encode(text, form), "needles", kNone, kScanBlockSize, budget), false);
            }
        }
    }
}

// A whole-word match whose last unit ends the first block: the verdict waits for what follows.
TEST_F(ContentScan, DecidesAWholeWordEndingAtTheBlockBoundaryByWhatFollows) {
    struct After {
        const char* text;
        bool foundInAnsi;
        bool foundInUnicode;
    };
    const After cases[] = {
        {"", true, true},         {".", true, true},   {"s", false, false}, {"s cat", true, true},
        {"s cats", false, false}, {"é", false, false}, {"€", false, true},  {"😀", false, true},
    };
    for (TextForm form : kForms) {
        const std::size_t unitsPerBlock = kScanBlockSize / unitBytes(form);
        for (const After& c : cases) {
            SCOPED_TRACE(::testing::Message() << formName(form) << ", followed by '" << c.text << "'");
            const std::string text = std::string(unitsPerBlock - 3, ' ') + "cat" + c.text;
            for (const TScanBudget& budget : kBudgets) {
                SCOPED_TRACE(budgetName(budget));
                EXPECT_EQ(scanBytes(encode(text, form), "cat", kWord, kScanBlockSize, budget),
                          form == TextForm::Ansi ? c.foundInAnsi : c.foundInUnicode);
            }
        }
    }
}

TEST_F(ContentScan, FailsWhenTheFileCannotBeRead) {
    const std::string file = m_tree.File("dir/file.txt", "some text");
    const std::string missing = m_tree.Path("missing.txt");
    const std::string dir = m_tree.Path("dir");
    const std::string dangling = m_tree.Symlink("dangling", missing);
    const std::string link = m_tree.Symlink("link", file);
    for (TContentSearchOptions options : {kNone, kNegate}) {
        SCOPED_TRACE(int(options));
        EXPECT_EQ(ScanFile(missing, MakeStringVariants("text"), options), std::nullopt);
        EXPECT_EQ(ScanFile(dir, MakeStringVariants("text"), options), std::nullopt);
        EXPECT_EQ(ScanFile(dangling, MakeStringVariants("text"), options), std::nullopt);
        EXPECT_EQ(ScanFile(link, MakeStringVariants("text"), options), options == kNone);
    }
}

TEST_F(ContentScan, FailsOnAFileWithoutReadPermission) {
    const std::string readable = m_tree.File("readable.txt", "some text");
    const std::string unreadable = m_tree.File("unreadable.txt", "some text");
    m_tree.Unreadable("unreadable.txt");
    // 1: as expected; the readable file shows the child can scan at all.
    const int result = test::RunUnprivileged([&] {
        const TStringVariants phrase = MakeStringVariants("text");
        const bool ok = ScanFile(readable, phrase, kNone) == true &&
                        ScanFile(unreadable, phrase, kNone) == std::nullopt &&
                        ScanFile(unreadable, phrase, kNegate) == std::nullopt;
        return ok ? 1 : 0;
    });
    EXPECT_EQ(result, 1);
}

// Opening a FIFO for reading waits for a writer, and opening a device can act on it: the scan must
// refuse such a path without opening it at all.
TEST_F(ContentScan, RefusesAFifoWithoutOpeningIt) {
    const std::string fifo = m_tree.Fifo("pipe");
    const std::string link = m_tree.Symlink("link-to-pipe", fifo);
    // Every open of the FIFO, also one that would not block, shows up here as an event.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
    for (const std::string& path : {fifo, link}) {
        SCOPED_TRACE(path);
        auto scan = std::async(std::launch::async,
                               [&path] { return ScanFile(path, MakeStringVariants("a"), kNegate); });
        if (scan.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the scan blocked on the FIFO";
            // A writer coming and going releases the scan, so the test can end.
            const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) close(fd);
        }
        EXPECT_EQ(scan.get(), std::nullopt);
    }
    char events[4096];
    EXPECT_LT(read(watch, events, sizeof events), 0) << "the FIFO was opened";
    close(watch);
}

// An entry the listing typed as a file is opened without a stat first, and on a block device's file
// system not looked at unless its first block comes back full. What has taken its place since (a
// link, a FIFO whose writer keeps it full) must still not be read, and a plain file is read whole,
// in every encoding and across blocks.
TEST_F(ContentScan, ReadsAnEntryListedAsAFileOnlyWhileItIsOne) {
    const std::string target = m_tree.File("target.txt", "the phrase");
    m_tree.Symlink("link.txt", target);
    const std::string fifo = m_tree.Fifo("pipe.txt");
    const std::string big = std::string(kScanBlockSize - 5, 'x') + "the phrase";
    m_tree.File("ansi.txt", big);
    m_tree.File("utf8.txt", encode(big, TextForm::Utf8Mark));
    m_tree.File("utf16.txt", encode(big, TextForm::Utf16Be));
    m_tree.File("small-utf16.txt", encode("the phrase", TextForm::Utf16Le));
    m_tree.File("block.txt", std::string(kScanBlockSize, 'x'));
    m_tree.File("empty.txt", "");
    m_tree.File("mark-only.txt", markOf(TextForm::Utf16Le));

    const int folder = open(m_tree.Path("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // Opening for writing without blocking needs a reader: this one only keeps the FIFO going.
    const int keeper = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string phrases(4096, 'p');
    while (write(writer, phrases.data(), phrases.size()) > 0) {
    }

    const TStringVariants phrase = MakeStringVariants("p");
    const struct {
        const char* name;
        std::optional<bool> found;
    } cases[] = {
        {"target.txt", true}, {"link.txt", std::nullopt}, {"pipe.txt", std::nullopt}, {"ansi.txt", true},
        {"utf8.txt", true},   {"utf16.txt", true},        {"small-utf16.txt", true},  {"block.txt", false},
        {"empty.txt", false}, {"mark-only.txt", false},
    };
    // Whatever the folder's real device, the scan takes the walk's word for it.
    const TListedEntry listings[] = {{.RegularFile = true},
                                     {.CheckedDevice = makedev(8, 1), .RegularFile = true}};
    for (const TListedEntry& listed : listings) {
        SCOPED_TRACE(listed.CheckedDevice ? "on a block device" : "device not known");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(ScanFileAt(folder, c.name, phrase, kNone, kScanBlockSize, {}, listed), c.found);
        }
    }
    close(writer);
    close(keeper);
    close(folder);
}

// What the scan must answer, by the definition (tests/support/content_reference.h).
bool referenceFound(TextForm form, std::string_view file, const TStringVariants& phrase,
                    TContentSearchOptions options) {
    const std::string_view text = file.substr(markOf(form).size());
    const test::TReferenceForm reference = form == TextForm::Ansi       ? test::TReferenceForm::Ansi
                                           : form == TextForm::Utf8Mark ? test::TReferenceForm::Utf8
                                           : form == TextForm::Utf16Le  ? test::TReferenceForm::Utf16Le
                                                                        : test::TReferenceForm::Utf16Be;
    return test::ReferenceFound(reference, text, phrase, options);
}

// Random small texts from pieces that matter (letters in both cases, delimiters, multi-byte and
// astral characters, stray UTF-8 bytes, a unit that is "a" byte-swapped, an odd UTF-16 tail): every
// block size must give the answer of the reference, comparing at candidates, with the linear matcher
// from the first candidate on, and turning to it after a random number of bytes compared.
TEST_F(ContentScan, AgreesWithTheReferenceAtEveryBlockSize) {
    const std::vector<std::string> pieces = {
        "a", "b", "A", "B",  " ",    ".",    "ab",   "é",
        "É", "€", "😀", "愀", "\x80", "\xC3", "\xA9", "\x80\x80\x80\x80\x80"};
    std::mt19937 random(20240611);
    auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> textPieces(pick(24));
        for (std::string& piece : textPieces) piece = pieces[pick(pieces.size())];
        std::string text;
        for (const std::string& piece : textPieces) text += piece;
        // Half the phrases are taken from the text, so that many of them occur.
        std::string phrase;
        if (!textPieces.empty() && pick(2) == 0) {
            const std::size_t first = pick(textPieces.size());
            const std::size_t count = 1 + pick(std::min<std::size_t>(4, textPieces.size() - first));
            for (std::size_t i = first; i < first + count; ++i) phrase += textPieces[i];
        } else {
            for (std::size_t i = 0, count = 1 + pick(3); i < count; ++i)
                phrase += pieces[pick(pieces.size())];
        }
        const TStringVariants variants = MakeStringVariants(phrase);
        for (TextForm form : kForms) {
            std::string bytes = encode(text, form);
            if (unitBytes(form) == 2 && pick(3) == 0) bytes += 'z';
            const std::string path = m_tree.File("r" + std::to_string(m_files++), bytes);
            for (TContentSearchOptions options = 0; options < 8; ++options) {
                const bool expected = referenceFound(form, bytes, variants, options);
                for (std::size_t blockSize :
                     {kScanBlockSize, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4},
                      std::size_t{5}, std::size_t{6}, std::size_t{7}, std::size_t{8}}) {
                    const TScanBudget midway{0, pick(3 * bytes.size() + 2)};
                    for (const TScanBudget& budget : {TScanBudget{}, kLinearAtOnce, midway}) {
                        ASSERT_EQ(ScanFile(path, variants, options, blockSize, budget), expected)
                            << "'" << hex(phrase) << "' in " << formName(form) << " " << hex(bytes)
                            << ", options " << int(options) << ", blocks of " << blockSize << ", budget "
                            << budget.PerByte << " per byte + " << budget.Slack;
                    }
                }
            }
        }
    }
}

// A phrase that nearly occurs at every position: each start is a candidate, and comparing it runs
// most of the phrase before it fails. Comparing every candidate in full takes seconds on these few
// MB (hours on a large file); the scan must turn to its linear matcher and still find what is there,
// at the very end of the file too.
TEST_F(ContentScan, StaysFastWhenThePhraseNearlyOccursEverywhere) {
    constexpr std::size_t kUnits = 1u << 20;
    constexpr std::size_t kRun = 3000;
    const std::string run(kRun, 'b');
    const std::string phrase = run + "a";
    struct Text {
        std::string text;
        struct Search {
            std::string phrase;
            TContentSearchOptions options;
            bool found;
        };
        std::vector<Search> searches;
    };
    const Text texts[] = {
        // Also every start an occurrence, none of them a whole word.
        {std::string(kUnits, 'b'), {{phrase, kNone, false}, {phrase, kCase, false}, {run, kWord, false}}},
        {std::string(kUnits, 'B') + "a",
         {{phrase, kNone, true}, {phrase, kCase, false}, {phrase, kWord, false}}},
        {std::string(kUnits, 'b') + " " + phrase, {{phrase, kWord, true}, {phrase, kWord | kNegate, false}}},
        // A period of two units: every other start a candidate, also for the probes of 16-bit units.
        [] {
            std::string periodic;
            for (std::size_t i = 0; i < kUnits / 2; ++i) periodic += "ab";
            std::string shortPeriodic;
            for (std::size_t i = 0; i < kRun / 2; ++i) shortPeriodic += "ab";
            std::string upper = shortPeriodic;
            for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
            return Text{periodic + "c",
                        {{upper + "C", kNone, true},
                         {shortPeriodic + "d", kNone, false},
                         {shortPeriodic + "d", kCase, false}}};
        }(),
        {std::string(kUnits, 'a'), {{std::string(kRun, 'a') + "b", kNone, false}}},
    };
    for (TextForm form : kForms) {
        for (const Text& t : texts) {
            const std::string path = m_tree.File("p" + std::to_string(m_files++), encode(t.text, form));
            for (const Text::Search& search : t.searches) {
                SCOPED_TRACE(::testing::Message()
                             << formName(form) << ", " << t.text.size() << " units from '"
                             << t.text.substr(0, 2) << "', phrase of " << search.phrase.size() << " ending '"
                             << search.phrase.substr(search.phrase.size() - 2) << "', options "
                             << int(search.options));
                EXPECT_EQ(ScanFile(path, MakeStringVariants(search.phrase), search.options), search.found);
            }
        }
    }
}

}  // namespace
}  // namespace corvid
