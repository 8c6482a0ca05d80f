#include "platform/registry/reg_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

const std::string kHeader = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n";

TKeyId KeyAt(const TRegFile& f, std::initializer_list<std::string_view> path) {
    TKeyId k = f.Root();
    for (std::string_view name : path) {
        k = f.FindChild(k, name);
        if (k == kNoKey) return kNoKey;
    }
    return k;
}

std::vector<std::string> ChildNames(const TRegFile& f, TKeyId key) {
    std::vector<std::string> names;
    for (TKeyId c = f.FirstChild(key); c != kNoKey; c = f.NextSibling(c)) names.emplace_back(f.Name(c));
    return names;
}

struct Value {
    std::string Name;
    std::uint32_t Type = kRegNone;
    std::string Data;
};

// The key's values, read now; `skipped` gets the value lines that could not be read.
std::vector<Value> ValuesOf(const TRegFile& f, TKeyId key, std::size_t* skipped = nullptr) {
    TRegValues values;
    f.ReadValues(key, values);
    if (skipped) *skipped = values.SkippedLines();
    std::vector<Value> out;
    for (const TRegValue& v : values) out.push_back({std::string(v.Name), v.Type, std::string(v.Data)});
    return out;
}

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

TEST(RegFile, ValueFormsAndEscapes) {
    struct Case {
        const char* Line;  // one value line (with its continuation lines) of key [K]
        const char* Name;
        std::uint32_t Type;
        std::string Data;
    };
    const Case cases[] = {
        {.Line = R"("a"="plain")", .Name = "a", .Type = kRegSz, .Data = "plain"},
        {.Line = R"("a"="back\\slash \"quoted\"")",
         .Name = "a",
         .Type = kRegSz,
         .Data = "back\\slash \"quoted\""},
        {.Line = R"("a"="\x41\x4a")", .Name = "a", .Type = kRegSz, .Data = "AJ"},
        {.Line = R"("a"="caf\xe9!")", .Name = "a", .Type = kRegSz, .Data = "caf\u00e9!"},
        // Up to four hex digits: Wine pads to four when a hex digit follows.
        {.Line = R"("a"="\x00e9b\x263a")", .Name = "a", .Type = kRegSz, .Data = "\u00e9b\u263a"},
        {.Line = R"("a"="\xd83d\xde00")", .Name = "a", .Type = kRegSz, .Data = "\xF0\x9F\x98\x80"},
        {.Line = R"("a"="\xdc00")", .Name = "a", .Type = kRegSz, .Data = "\uFFFD"},  // a lone low surrogate
        {.Line = R"("a"="\101\1012")",
         .Name = "a",
         .Type = kRegSz,
         .Data = "AA2"},  // octal, three digits at most
        {.Line = R"("a"="ab\0cd")", .Name = "a", .Type = kRegSz, .Data = "ab"},  // cut at the first NUL
        {.Line = R"("a"="t\tn\nr\re\e")", .Name = "a", .Type = kRegSz, .Data = "t\tn\nr\re\x1b"},
        {.Line = R"("a"="\q\x")", .Name = "a", .Type = kRegSz, .Data = "qx"},
        {.Line = "\"a\"=\"caf\xc3\xa9\"", .Name = "a", .Type = kRegSz, .Data = "caf\u00e9"},  // raw UTF-8
        {.Line = "\"a\"=\"bad\xff\"", .Name = "a", .Type = kRegSz, .Data = "bad\uFFFD"},
        {.Line = R"("na\"me"="x")", .Name = "na\"me", .Type = kRegSz, .Data = "x"},
        {.Line = R"(@="default")", .Name = "", .Type = kRegSz, .Data = "default"},
        {.Line = R"("a"=str:"s")", .Name = "a", .Type = kRegSz, .Data = "s"},
        {.Line = R"("a"=str(2):"%PATH%;x")", .Name = "a", .Type = kRegExpandSz, .Data = "%PATH%;x"},
        {.Line = R"("a"=str(7):"A")", .Name = "a", .Type = kRegMultiSz, .Data = Bytes({'A', 0, 0, 0})},
        {.Line = R"("a"=hex(2):25,00,50,00,41,00,54,00,48,00,25,00,00,00)",
         .Name = "a",
         .Type = kRegExpandSz,
         .Data = "%PATH%"},
        {.Line = "\"a\"=hex(7):41,00,00,00,42,00,00,00,\\\n  00,00",
         .Name = "a",
         .Type = kRegMultiSz,
         .Data = Bytes({'A', 0, 0, 0, 'B', 0, 0, 0, 0, 0})},
        {.Line = "\"a\"=hex:01,02,\\\n  03,\\\r\n  ff",
         .Name = "a",
         .Type = kRegBinary,
         .Data = Bytes({1, 2, 3, 255})},
        {.Line = R"("a"=hex:)", .Name = "a", .Type = kRegBinary, .Data = ""},
        {.Line = R"("a"=hex(b):01,00,00,00,00,00,00,80)",
         .Name = "a",
         .Type = kRegQword,
         .Data = Bytes({1, 0, 0, 0, 0, 0, 0, 0x80})},
        {.Line = R"("a"=dword:0000012c)", .Name = "a", .Type = kRegDword, .Data = Bytes({0x2c, 1, 0, 0})},
        {.Line = R"("a"=dword:ffffffff)",
         .Name = "a",
         .Type = kRegDword,
         .Data = Bytes({255, 255, 255, 255})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        TRegFile f = ParseRegFile(kHeader + "[K] 100\n" + c.Line + "\n\"after\"=\"z\"\n");
        TKeyId k = KeyAt(f, {"K"});
        ASSERT_NE(k, kNoKey);
        EXPECT_EQ(f.SkippedLines(), 0u);
        std::size_t skipped = 0;
        const std::vector<Value> values = ValuesOf(f, k, &skipped);
        EXPECT_EQ(skipped, 0u);
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(values[0].Name, c.Name);
        EXPECT_EQ(values[0].Type, c.Type);
        EXPECT_EQ(values[0].Data, c.Data);
        EXPECT_EQ(values[1].Data, "z");  // the line after a continuation is read as its own
    }
}

TEST(RegFile, MalformedLinesAreSkippedAndCounted) {
    const char* const bad[] = {
        "garbage",
        "\"a\"=bogus:12",
        "\"a\"=hex:zz",
        "\"a\"=hex:01 02",
        "\"a\"=hex(:01",
        "\"a\"=hex(2)01",
        "\"a\"=dword:",
        "\"unterminated=\"x\"",
        "\"a\"=\"unterminated",
        "\"a\" \"b\"",
        "@",
        "\"a\"=hex:01,\\\n  zz",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        TRegFile f = ParseRegFile(kHeader + "[K] 1\n\"good\"=\"1\"\n" + line + "\n\"good2\"=\"2\"\n[L] 2\n");
        TKeyId k = KeyAt(f, {"K"});
        ASSERT_NE(k, kNoKey);
        std::size_t skipped = 0;
        const std::vector<Value> values = ValuesOf(f, k, &skipped);
        EXPECT_GE(f.SkippedLines() + skipped, 1u);
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(values[1].Name, "good2");
        EXPECT_NE(KeyAt(f, {"L"}), kNoKey);
    }
}

TEST(RegFile, BadKeyLinesDropTheirValues) {
    const char* const bad[] = {
        "[Unterminated\\\\Key",
        "[\\\\Leading\\\\Backslash]",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        TRegFile f = ParseRegFile(kHeader + "\"orphan\"=\"0\"\n" + line +
                                  "\n\"lost\"=\"1\"\n[Good] 5\n\"kept\"=\"2\"\n");
        EXPECT_EQ(f.SkippedLines(), 3u);  // the value before any key, the key line, its value
        EXPECT_EQ(ChildNames(f, f.Root()), std::vector<std::string>{"Good"});
        EXPECT_EQ(ValuesOf(f, KeyAt(f, {"Good"})).size(), 1u);
    }
    std::string deep = "[";
    for (std::size_t i = 0; i <= kMaxKeyDepth; ++i) deep += "k\\\\";
    TRegFile f = ParseRegFile(kHeader + deep + "]\n");
    EXPECT_EQ(f.KeyCount(), 1u);
    EXPECT_EQ(f.SkippedLines(), 1u);
}

TEST(RegFile, KeyPathsTimesAndOrder) {
    const std::string text = kHeader +
                             "[Zeta\\\\Child] 1000\r\n"
                             "#time=1d1e2f3a4b5c6d7\r\n"
                             "[Alpha\\\\B\\x005cC] 2000\r\n"      // \x005c is a backslash: one more level
                             "[Alpha\\\\Close\\]Bracket] 2500\n"  // an escaped "]" belongs to the name
                             "[ALPHA\\\\b] 3000\n"                // the same key as Alpha\B, other case
                             "\"v\"=\"1\"\n"
                             "[Alpha] 4000\n"              // stored after its descendants
                             "[Mid\\\\\\\\Double] 5000\n"  // a run of backslashes is one
                             "[Hash####Key] 6000\n";
    TRegFile f = ParseRegFile(text);
    EXPECT_EQ(f.SkippedLines(), 0u);
    EXPECT_EQ(ChildNames(f, f.Root()), (std::vector<std::string>{"Zeta", "Alpha", "Mid", "Hash####Key"}));
    TKeyId alpha = KeyAt(f, {"alpha"});
    EXPECT_EQ(ChildNames(f, alpha), (std::vector<std::string>{"B", "Close]Bracket"}));
    EXPECT_EQ(ChildNames(f, KeyAt(f, {"Alpha", "B"})), std::vector<std::string>{"C"});
    EXPECT_EQ(ChildNames(f, KeyAt(f, {"Mid"})), std::vector<std::string>{"Double"});

    // "#time=" wins over the seconds; implied keys take the time of their first stored
    // descendant; a key stored later keeps its own time; a key line repeated in other case sets it again.
    EXPECT_EQ(f.LastWrite(KeyAt(f, {"Zeta", "Child"})), 0x1d1e2f3a4b5c6d7u);
    EXPECT_EQ(f.LastWrite(KeyAt(f, {"Zeta"})), 0x1d1e2f3a4b5c6d7u);
    EXPECT_EQ(f.LastWrite(f.Root()), 0x1d1e2f3a4b5c6d7u);
    EXPECT_EQ(f.LastWrite(KeyAt(f, {"Alpha", "B", "C"})), UnixSecondsToRegTime(2000));
    EXPECT_EQ(f.LastWrite(KeyAt(f, {"Alpha", "B"})), UnixSecondsToRegTime(3000));
    EXPECT_EQ(f.LastWrite(alpha), UnixSecondsToRegTime(4000));
    EXPECT_EQ(ValuesOf(f, KeyAt(f, {"Alpha", "B"})).size(), 1u);

    TFileTime t = RegTimeToFileTime(UnixSecondsToRegTime(1323864900));
    EXPECT_EQ(t.Sec, 1323864900);
    EXPECT_EQ(RegTimeToFileTime(0).Sec, -11644473600LL);
}

// Each key line is read taking from the line before it what they share; what differs only in a
// name's end, an escape or a run of separators must still make the right keys.
TEST(RegFile, KeyLinesSharingTheirStartWithTheLineBefore) {
    TRegFile f = ParseRegFile(kHeader +
                              "[A\\\\B\\\\C] 1\n"
                              "[A\\\\B\\\\D] 1\n"      // a sibling
                              "[A\\\\Bx\\\\G] 1\n"     // "B" shared, but not as a whole name
                              "[A\\\\B\\x005cE] 1\n"   // an escaped separator
                              "[A\\\\B\\\\\\\\F] 1\n"  // a run of separators
                              "[A\\\\B\\\\caf\\xe9] 1\n"
                              "[A\\\\B\\\\caf\\xe9\\\\H] 1\n"
                              "[A\\\\B] 1\n"
                              "[A] 1\n"
                              "[\\\\A\\\\Z] 1\n"  // a leading separator: refused
                              "[A\\\\B\\\\C\\\\K] 1\n");
    EXPECT_EQ(f.SkippedLines(), 1u);
    EXPECT_EQ(ChildNames(f, f.Root()), std::vector<std::string>{"A"});
    EXPECT_EQ(ChildNames(f, KeyAt(f, {"A"})), (std::vector<std::string>{"B", "Bx"}));
    EXPECT_EQ(ChildNames(f, KeyAt(f, {"A", "B"})),
              (std::vector<std::string>{"C", "D", "E", "F", "caf\u00e9"}));
    EXPECT_EQ(ChildNames(f, KeyAt(f, {"A", "Bx"})), std::vector<std::string>{"G"});
    EXPECT_EQ(ChildNames(f, KeyAt(f, {"A", "B", "caf\u00e9"})), std::vector<std::string>{"H"});
    EXPECT_EQ(ChildNames(f, KeyAt(f, {"A", "B", "C"})), std::vector<std::string>{"K"});
}

TEST(RegFile, ValuesOfARepeatedKeyAndRepeatedNames) {
    TRegFile f = ParseRegFile(kHeader +
                              "[A] 1\n\"one\"=\"1\"\n\"Two\"=\"2\"\n"
                              "[B] 1\n\"b\"=\"x\"\n"
                              "[a] 1\n\"three\"=\"3\"\n\"TWO\"=dword:2\n");
    const std::vector<Value> a = ValuesOf(f, KeyAt(f, {"A"}));
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].Name, "one");
    EXPECT_EQ(a[1].Name, "Two");  // first place and spelling, last data
    EXPECT_EQ(a[1].Type, kRegDword);
    EXPECT_EQ(a[2].Name, "three");
    EXPECT_EQ(ValuesOf(f, KeyAt(f, {"B"})).size(), 1u);

    // Many repeated names take the other way through the merge.
    std::string many = kHeader + "[M] 1\n";
    for (int i = 0; i < 40; ++i)
        many += "\"v" + std::to_string(i % 20) + "\"=\"" + std::to_string(i) + "\"\n";
    TRegFile m = ParseRegFile(many);
    const std::vector<Value> mv = ValuesOf(m, KeyAt(m, {"M"}));
    ASSERT_EQ(mv.size(), 20u);
    EXPECT_EQ(mv[3].Data, "23");
}

TEST(RegFile, KeysInAnyOrderAreOneKeyPerNameIgnoringCase) {
    // In order, out of order, and each name again in upper case: the lookup table is built when
    // the order breaks and grows past its first size.
    std::string text = kHeader;
    for (int i = 0; i < 1500; ++i) text += "[P\\\\k" + std::to_string(1000 + i) + "] 1\n";
    for (int i = 2999; i >= 1500; --i) text += "[P\\\\k" + std::to_string(1000 + i) + "] 1\n";
    for (int i = 0; i < 3000; i += 7) text += "[p\\\\K" + std::to_string(1000 + i) + "\\\\sub] 2\n";
    text += "[P\\\\k_1] 1\n[P\\\\K_1] 1\n[P\\\\k^] 1\n";  // characters between the cases of the letters
    TRegFile f = ParseRegFile(text);
    TKeyId p = KeyAt(f, {"P"});
    ASSERT_NE(p, kNoKey);
    EXPECT_EQ(f.ChildCount(p), 3002u);
    ASSERT_NE(KeyAt(f, {"P", "k1007"}), kNoKey);
    EXPECT_EQ(f.ChildCount(KeyAt(f, {"P", "k1007"})), 1u);
    EXPECT_EQ(f.KeyCount(), 1 + 1 + 3002 + 429u);
}

TEST(RegFile, LinksHeaderAndRelativeLine) {
    TRegFile f = ParseRegFile(
        "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-7\n\n"
        "[CurrentControlSet] 1\n#link\n"
        "\"SymbolicLinkValue\"=hex(6):5c,00,52,00,45,00,47,00,49,00,53,00,54,00,52,00,59,00,5c,00,\\\n"
        "  4d,00,61,00,63,00,68,00,69,00,6e,00,65,00\n"
        "[Plain] 1\n\"SymbolicLinkValue\"=\"\\\\x\"\n");
    EXPECT_TRUE(f.HasHeader());
    EXPECT_EQ(f.RelativeTo(), "REGISTRY\\User\\S-1-5-21-7");
    TKeyId link = KeyAt(f, {"CurrentControlSet"});
    EXPECT_TRUE(f.IsLink(link));
    EXPECT_EQ(f.LinkTarget(link), "\\REGISTRY\\Machine");
    EXPECT_FALSE(f.IsLink(KeyAt(f, {"Plain"})));
    EXPECT_EQ(f.LinkTarget(KeyAt(f, {"Plain"})), "");

    for (const char* notReg :
         {"", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n", "WINE REGISTRY Version 1\n[A]\n"}) {
        SCOPED_TRACE(notReg);
        TRegFile n = ParseRegFile(notReg);
        EXPECT_FALSE(n.HasHeader());
        EXPECT_EQ(n.KeyCount(), 1u);
    }
    EXPECT_TRUE(ParseRegFile("\xEF\xBB\xBFWINE REGISTRY Version 2\r\n[A] 1\r\n").HasHeader());
}

TEST(RegFile, NamesCompareIgnoringCaseBeyondAscii) {
    EXPECT_TRUE(RegNamesEqual("Software", "SOFTWARE"));
    EXPECT_TRUE(RegNamesEqual("\u00dcberblick", "\u00fcBERBLICK"));
    EXPECT_FALSE(RegNamesEqual("Run", "RunOnce"));
    // Unicode's simple case folding: the final sigma, the long s and the micro sign too.
    EXPECT_TRUE(RegNamesEqual("\u03a3\u03af\u03c3\u03c5\u03c6\u03bf\u03c2",
                              "\u03c3\u038a\u03a3\u03a5\u03a6\u039f\u03a3"));
    EXPECT_TRUE(RegNamesEqual("\u017fun", "SUN"));
    EXPECT_TRUE(RegNamesEqual("\u00b5", "\u039c"));
    EXPECT_FALSE(RegNamesEqual("\u0131", "i"));
    TRegFile f = ParseRegFile(kHeader + "[\u00c4pfel] 1\n[\u00e4PFEL\\\\Kern] 2\n");
    EXPECT_EQ(ChildNames(f, f.Root()), std::vector<std::string>{"\u00c4pfel"});
}

// A file read from disk is read in pieces and its values later from the file itself: it must give what
// the same bytes give from memory, whatever line a piece ends in (lines longer than a piece too).
TEST(RegFile, AFileOnDiskReadsAsFromMemory) {
    std::string text = kHeader;
    std::string big(3u << 20, 'x');
    for (int i = 0; i < 40000; ++i) {
        const std::string n = std::to_string(i);
        text += "[Software\\\\K" + std::string(i % 7, 'p') + n + "] " + n + "\n#time=1d" + n + "\n";
        if (i % 3 == 0)
            text += "\"v" + n + "\"=\"" + std::string(static_cast<std::size_t>(i % 97), 'd') + "\"\n";
        if (i % 5 == 0) text += "\"h\"=hex:01,02,\\\n  03,04\n";
        if (i == 20000) text += "\"big\"=\"" + big + "\"\n\"after\"=dword:2\n";
        if (i == 30000) text += "[" + std::string(3u << 20, 'L') + "] 1\n\"long\"=\"key\"\n";
    }
    test::TempTree tree;
    const std::string path = tree.File("system.reg", text);
    TRegFile disk;
    std::string error;
    ASSERT_TRUE(ReadRegFile(path, disk, error)) << error;
    const TRegFile memory = ParseRegFile(text);
    ASSERT_EQ(disk.KeyCount(), memory.KeyCount());
    EXPECT_EQ(disk.SkippedLines(), memory.SkippedLines());
    // In walk order, and again backwards (no window left to reuse).
    std::vector<TKeyId> order;
    for (TKeyId k = 0; k < disk.KeyCount(); ++k) order.push_back(k);
    for (TKeyId k = static_cast<TKeyId>(disk.KeyCount()); k-- > 0;) order.push_back(k);
    TRegValues fromDisk, fromMemory;
    std::size_t checked = 0;
    for (TKeyId k : order) {
        ASSERT_EQ(disk.Name(k), memory.Name(k));
        ASSERT_EQ(disk.LastWrite(k), memory.LastWrite(k));
        disk.ReadValues(k, fromDisk);
        memory.ReadValues(k, fromMemory);
        ASSERT_EQ(fromDisk.Size(), fromMemory.Size()) << disk.Name(k);
        for (std::size_t i = 0; i < fromDisk.Size(); ++i) {
            ASSERT_EQ(fromDisk[i].Name, fromMemory[i].Name);
            ASSERT_EQ(fromDisk[i].Data, fromMemory[i].Data);
            ++checked;
        }
    }
    EXPECT_GT(checked, 40000u);
    const std::vector<Value> bigKey =
        ValuesOf(disk, KeyAt(disk, {"Software", "K" + std::string(20000 % 7, 'p') + "20000"}));
    ASSERT_EQ(bigKey.size(), 3u);
    EXPECT_EQ(bigKey[1].Data.size(), big.size());
    EXPECT_EQ(ValuesOf(disk, KeyAt(disk, {std::string(3u << 20, 'L')})).size(), 1u);
}

// The values are read from the file when asked for: a file cut short since gives what it still holds.
TEST(RegFile, AFileThatShrankGivesTheValuesItStillHas) {
    test::TempTree tree;
    const std::string path = tree.File("system.reg", kHeader + "[A] 1\n\"a\"=\"1\"\n[B] 2\n\"b\"=\"2\"\n");
    TRegFile f;
    std::string error;
    ASSERT_TRUE(ReadRegFile(path, f, error)) << error;
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kHeader.size() + 14)), 0);
    EXPECT_EQ(ValuesOf(f, KeyAt(f, {"A"})).size(), 1u);
    EXPECT_EQ(ValuesOf(f, KeyAt(f, {"B"})).size(), 0u);
}

TEST(RegFile, ReadsFilesAndRefusesWhatIsNoFile) {
    TRegFile f;
    std::string error;
    EXPECT_FALSE(ReadRegFile("/nonexistent/system.reg", f, error));
    EXPECT_NE(error.find("/nonexistent/system.reg"), std::string::npos);
    error.clear();
    EXPECT_FALSE(ReadRegFile("/", f, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace corvid
