/*
 * Tests the HTML export of highlighted text. Page runs ExportHtml on an in-memory string into a
 * QBuffer, and Body cuts out the text between <pre> and </pre>, so most checks compare that slice.
 * The table-driven tests cover the span classes each named highlighter emits, the generated style
 * block, escaping, encoding and line-end handling, and state carried across lines. The fixture
 * tests run ExportHtmlFile on files written into a temporary folder and compare its body with Page
 * on the same bytes. The last test feeds random bytes to every highlighter and checks that the
 * page stays well formed.
 */
#include "editor/highlighters/Synexporterhtml.h"
#include "editor/highlighters/Synhighlighters.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds the highlighter list once, on the first call, as a function-local static, so every test
// shares the same instances; the test that changes attributes works on a Clone instead.
const std::vector<std::unique_ptr<TSynCustomHighlighter>>& Highlighters()
{
    static const auto highlighters = CreateHighlighters();
    return highlighters;
}

// Linear search by Name(); an unknown name gives nullptr, which EachHighlighterShowsItsClasses
// reports through its ASSERT_NE.
TSynCustomHighlighter* Named(const std::string& name)
{
    for (const auto& highlighter : Highlighters())
        if (highlighter->Name().toStdString() == name)
            return highlighter.get();
    return nullptr;
}

// Exports text through ExportHtml into an in-memory buffer and returns the whole page; with utf8
// false each byte is read as one Latin-1 character, as the escaping table expects. The fixed title
// holds a space, '<' and '>', so every page also exercises title escaping.
std::string Page(const std::string& text, const TSynCustomHighlighter* highlighter, bool utf8 = true)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The size is passed explicitly so that embedded NUL bytes reach the exporter; a failed export
    // is recorded, and the partial page is still returned.
    EXPECT_TRUE(ExportHtml(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())), utf8, highlighter,
                           QStringLiteral("a <b>.txt"), buffer));
    return bytes.toStdString();
}

// What stands between <pre> and </pre>: the coloured text.
std::string Body(const std::string& page)
{
    const std::size_t start = page.find("<pre>\n");
    const std::size_t end = page.rfind("</pre>");
    // A missing or misordered tag yields a marker string instead of an out-of-range substr, so a
    // failing comparison prints something readable.
    if (start == std::string::npos || end == std::string::npos || end < start)
        return "(no pre)";
    // The offset 6 is the length of "<pre>\n", so the slice starts just past the newline after the
    // tag; e.g. "<pre>\nx</pre>" has start 0 and end 7, giving substr(6, 1) = "x".
    return page.substr(start + 6, end - start - 6);
}

// One row of the class table: a highlighter name as Name() returns it, a small source text, and
// HTML fragments that must each appear in the body.
struct ClassCase {
    const char* highlighter;
    const char* text;
    std::vector<const char*> fragments; // each must stand in the body
};

// One small file per highlighter and the runs it must show.
const std::vector<ClassCase>& ClassCases()
{
    // Fragments check the class name and the escaping inside spans together: "<x>" must show as
    // "&lt;x&gt;", and "&amp;" in XML or HTML source as "&amp;amp;".
    static const std::vector<ClassCase> cases = {
        {"Cpp", "#include <x>\nint n = 0x1F; // note\n",
         {"<span class=\"hl-preprocessor\">#include &lt;x&gt;</span>", "<span class=\"hl-reserved-word\">int</span> n",
          "<span class=\"hl-hexadecimal\">0x1F</span>", "<span class=\"hl-comment\">// note</span>"}},
        {"Pas", "begin { c } x := 'a'; end.",
         {"<span class=\"hl-reserved-word\">begin</span>", "<span class=\"hl-comment\">{ c }</span>",
          "<span class=\"hl-string\">'a'</span>"}},
        {"Dfm", "object Form1: TForm1\n  Caption = 'Hi'\nend",
         {"<span class=\"hl-key\">object</span>", "<span class=\"hl-string\">'Hi'</span>"}},
        {"Ini", "[Main]\nKey=1 ; c", {"[<span class=\"hl-section\">Main</span>]", "<span class=\"hl-key\">Key</span>"}},
        {"Java", "/** doc */ class A {}",
         {"<span class=\"hl-documentation\">/** doc */</span>", "<span class=\"hl-reserved-word\">class</span>"}},
        {"Perl", "my $x = \"s\";", {"<span class=\"hl-variable\">$x</span>", "<span class=\"hl-string\">\"s\"</span>"}},
        {"PHP", "<?php $a = 1; ?>", {"<span class=\"hl-variable\">$a</span>", "<span class=\"hl-number\">1</span>"}},
        {"Asm", "mov eax, 1 ; c", {"<span class=\"hl-reserved-word\">mov</span>", "<span class=\"hl-comment\">; c</span>"}},
        {"Xml", "<a b=\"c\">&amp;</a>",
         {"<span class=\"hl-element-name\">a</span>", "<span class=\"hl-attribute-name\">b</span>",
          "<span class=\"hl-attribute-value\">\"c\"</span>", "<span class=\"hl-entity-reference\">&amp;amp;</span>"}},
        {"CSharp", "using System; // c",
         {"<span class=\"hl-reserved-word\">using</span>", "<span class=\"hl-comment\">// c</span>"}},
        {"Css", "a { color: #fff; }", {"<span class=\"hl-color-value\">#fff</span>"}},
        {"HTML", "<p>&amp;</p>",
         {"<span class=\"hl-reserved-word\">p</span>", "<span class=\"hl-escape-ampersand\">&amp;amp;</span>"}},
        {"JScript", "var x = 'a'; // c",
         {"<span class=\"hl-reserved-word\">var</span>", "<span class=\"hl-string\">'a'</span>"}},
        {"VBScript", "Dim x ' c", {"<span class=\"hl-reserved-word\">Dim</span>", "<span class=\"hl-comment\">' c</span>"}},
        {"Python", "def f(): return len('x')",
         {"<span class=\"hl-reserved-word\">def</span>", "<span class=\"hl-system-functions-and-variables\">len</span>",
          "<span class=\"hl-string\">'x'</span>"}},
        {"Ruby", "puts 'x' # c", {"<span class=\"hl-second-reserved-word\">puts</span>", "<span class=\"hl-comment\"># c</span>"}},
        {"VB", "Dim x As Integer", {"<span class=\"hl-reserved-word\">Dim</span>"}},
    };
    return cases;
}

TEST(HtmlExport, EachHighlighterShowsItsClasses)
{
    for (const ClassCase& row : ClassCases()) {
        const TSynCustomHighlighter* highlighter = Named(row.highlighter);
        // ASSERT ends the test at the first name that no highlighter has, and names it in the
        // message.
        ASSERT_NE(highlighter, nullptr) << row.highlighter;
        const std::string page = Page(row.text, highlighter);
        for (const char* fragment : row.fragments)
            EXPECT_NE(Body(page).find(fragment), std::string::npos) << row.highlighter << ": " << fragment << "\n" << Body(page);
    }
}

TEST(HtmlExport, StyleBlockFollowsTheSchemeAndPlainRunsHaveNoSpan)
{
    // A clone leaves the shared instance from Highlighters() unchanged for the other tests; Symbol
    // gets a background and two decorations, so its style rule must combine them.
    std::unique_ptr<TSynCustomHighlighter> cpp(Named("Cpp")->Clone());
    cpp->AttributeByName(QStringLiteral("Symbol"))->SetBackground(RgbColor(1, 2, 3));
    cpp->AttributeByName(QStringLiteral("Symbol"))->SetStyle(fsUnderline | fsStrikeOut);
    const std::string page = Page("x;", cpp.get());
    // Colours are written as six lower-case hex digits, e.g. RgbColor(1, 2, 3) becomes #010203,
    // and the font style follows the colour in the same rule.
    EXPECT_NE(page.find(".hl-comment { color: #0000ff; font-style: italic; }"), std::string::npos) << page;
    EXPECT_NE(page.find(".hl-reserved-word { color: #000080; font-weight: bold; }"), std::string::npos) << page;
    EXPECT_NE(page.find(".hl-symbol { background-color: #010203; text-decoration: underline line-through; }"),
              std::string::npos) << page;
    // Identifier and Space draw in the editor's own colours: no class, no span.
    EXPECT_EQ(page.find("hl-identifier"), std::string::npos);
    EXPECT_EQ(page.find("hl-space"), std::string::npos);
    EXPECT_EQ(Body(page), "x<span class=\"hl-symbol\">;</span>");

    // With the highlighter disabled, or with none at all, the body is the escaped text with no
    // spans.
    cpp->SetEnabled(false);
    EXPECT_EQ(Body(Page("int x; // c", cpp.get())), "int x; // c");
    EXPECT_EQ(Body(Page("int x;", nullptr)), "int x;");
}

TEST(HtmlExport, TextIsEscapedAndWrittenAsTheEditorShowsIt)
{
    struct Case {
        std::string text;
        bool utf8;
        std::string body;
    };
    // Each row gives source bytes, the utf8 flag and the exact body expected; per these bodies,
    // each ill-formed byte gives one &#xFFFD;, e.g. the cut two-byte sequence gives two of them.
    const std::vector<Case> cases = {
        {"a < b && c > \"d\"", true, "a &lt; b &amp;&amp; c &gt; \"d\""},
        {"&lt;", true, "&amp;lt;"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        // Latin-1: each byte is its character.
        {"caf\xE9 \x80\xFF", false, "caf\xC3\xA9 \xC2\x80\xC3\xBF"},
        // Never valid UTF-8: a stray continuation, an overlong form, a surrogate, a cut sequence.
        {"\x80|\xC0\xAF|\xED\xA0\x80|\xE2\x82", true, "&#xFFFD;|&#xFFFD;&#xFFFD;|&#xFFFD;&#xFFFD;&#xFFFD;|&#xFFFD;&#xFFFD;"},
        // Control characters become visible pictures; a tab stays a tab.
        {std::string("a\0b\x01\x1B\x7F\tc", 8), true, "a\xE2\x90\x80" "b\xE2\x90\x81\xE2\x90\x9B\xE2\x90\xA1\tc"},
        // A form feed is HTML white space: kept, so a copy from the page gives the file back.
        {"a\fb\n\f", true, "a\fb\n\f"},
        // Every line end becomes "\n", the last one too.
        {"a\r\nb\rc\n", true, "a\nb\nc\n"},
        {"\n\nx", true, "\n\nx"},
        {"", true, ""},
    };
    // No highlighter is used, so the body holds only escaped text.
    for (const Case& row : cases)
        EXPECT_EQ(Body(Page(row.text, nullptr, row.utf8)), row.body) << row.text;
    // The page declares UTF-8, the title is escaped, and the page ends right after </pre> with the
    // closing body and html tags.
    const std::string page = Page("x", nullptr);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("<title>a &lt;b&gt;.txt</title>"), std::string::npos);
    EXPECT_TRUE(page.ends_with("</pre>\n</body>\n</html>\n"));
}

TEST(HtmlExport, StateCarriesAcrossLines)
{
    // The comment opened on the first line keeps the second line a comment; each line gets its own
    // span, closed before the newline, so no span crosses a line end.
    EXPECT_EQ(Body(Page("/* a\nb */ x", Named("Cpp"))),
              "<span class=\"hl-comment\">/* a</span>\n<span class=\"hl-comment\">b */</span> x");
}

// Each test writes its input files into a temporary folder, which QTemporaryDir removes together
// with its files when the fixture is destroyed.
class HtmlFileExport : public ::testing::Test {
protected:
    // Writes raw bytes to a file in the folder and returns its path; a failure to open is
    // recorded, and the path is still returned.
    QString Write(const QString& name, const std::string& bytes)
    {
        const QString path = Folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }
    // Runs ExportHtmlFile into an in-memory buffer and copies the page out whether or not the
    // export succeeded, so a test can check that nothing was written on failure; the message is
    // left in error.
    bool Export(const QString& path, std::string& page, QString& error, const TSynCustomHighlighter* highlighter = nullptr)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const bool done = ExportHtmlFile(path, highlighter, buffer, error);
        page = bytes.toStdString();
        return done;
    }
    QTemporaryDir Folder;
};

TEST_F(HtmlFileExport, SameAsTheTextAcrossReadPieces)
{
    // Lines cross the 1 MB read pieces, one CR LF is cut by a piece end, and
    // one invalid byte at the very end of a file with many good characters
    // beyond ASCII leaves it UTF-8, the bad byte shown as such.
    std::string text;
    // The fixed seed makes the text the same on every run.
    std::mt19937 random(7);
    // Lines of about thirty bytes, each with a multi-byte character and a CR LF, fill the text to
    // one byte short of 1 << 20. The resize cuts the last line, and the appended "\r\n" then puts
    // its CR at byte (1 << 20) - 1 and its LF at byte 1 << 20, on either side of the piece end.
    while (text.size() < (1 << 20) - 1)
        text += "int v" + std::to_string(random() % 1000) + " = \"caf\xC3\xA9\"; /* c\r\n";
    text.resize((1 << 20) - 1);
    text += "\r\n/* tail */ x\r";
    // The second pass appends one byte that is not valid UTF-8, yet the expected page is still
    // built with utf8 true, so the file must still be read as UTF-8.
    for (const bool latin1 : {false, true}) {
        const std::string content = latin1 ? text + "\xE9" : text;
        std::string page;
        QString error;
        ASSERT_TRUE(Export(Write(QStringLiteral("big.c"), content), page, error, Named("Cpp"))) << error.toStdString();
        const std::string expected = Page(content, Named("Cpp"), true);
        EXPECT_EQ(Body(page), Body(expected));
        // The title is the file's name, without the folder path passed to the export.
        EXPECT_EQ(page.find("<title>big.c</title>") != std::string::npos, true);
    }
}

TEST_F(HtmlFileExport, AByteOrderMarkIsLeftOutAsTheEditorLeavesItOutOfTheText)
{
    // After the mark of a UTF-8 file the directive starts its line; the mark
    // decides, so bytes that are not UTF-8 after it stay bad bytes of UTF-8
    // text.
    struct Case {
        const char* what;
        std::string file;
        std::string text;
        bool utf8;
    };
    const std::vector<Case> cases = {
        {"UTF-8", "\xEF\xBB\xBF#include <a.h>\nint x;\n", "#include <a.h>\nint x;\n", true},
        {"mark alone", "\xEF\xBB\xBF", "", true},
        {"not UTF-8 after it", "\xEF\xBB\xBF#include <caf\xE9.h>\n", "#include <caf\xE9.h>\n", true},
    };
    for (const Case& test : cases) {
        std::string page;
        QString error;
        ASSERT_TRUE(Export(Write(QStringLiteral("mark.c"), test.file), page, error, Named("Cpp"))) << test.what;
        // The expected body comes from Page on the text with the mark removed, so the mark adds
        // nothing to the body; the file holding only the mark gives an empty body.
        EXPECT_EQ(Body(page), Body(Page(test.text, Named("Cpp"), test.utf8))) << test.what;
    }
}

TEST_F(HtmlFileExport, RefusesWhatIsNotARegularReadableFile)
{
    std::string page;
    QString error;
    // Each refusal returns false and leaves a message in error, compared here word for word.
    EXPECT_FALSE(Export(Folder.filePath(QStringLiteral("missing.c")), page, error));
    EXPECT_EQ(error, QStringLiteral("No such file or directory"));
    // The folder itself is a path that exists but is a directory.
    EXPECT_FALSE(Export(Folder.path(), page, error));
    EXPECT_EQ(error, QStringLiteral("Is a directory"));
    const QString fifo = Folder.filePath(QStringLiteral("pipe"));
    // Opening a FIFO for reading blocks until a writer appears, so this call only returns if the
    // export refuses the FIFO without reading it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(Export(fifo, page, error)); // returns at once: nobody writes to it
    EXPECT_EQ(error, QStringLiteral("Not a regular file"));
    // Nothing is written to the page for a refused file.
    EXPECT_TRUE(page.empty());

    // Mode 0 takes every permission from the file, while the folder keeps 0755, so that another
    // user can still reach the path.
    const QString locked = Write(QStringLiteral("locked.c"), "x");
    ::chmod(QFile::encodeName(locked).constData(), 0);
    ::chmod(QFile::encodeName(Folder.path()).constData(), 0755);
    // root reads every file, so the check runs as an ordinary user.
    const bool wasRoot = ::geteuid() == 0;
    // The effective user is changed only around the export call and put back before the results
    // are checked.
    if (wasRoot) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    const bool done = Export(locked, page, error);
    if (wasRoot) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    EXPECT_FALSE(done);
    EXPECT_EQ(error, QStringLiteral("Permission denied"));
}

TEST(HtmlExport, AnyBytesGiveAWellFormedPage)
{
    // A fixed seed keeps the random texts the same on every run.
    std::mt19937 random(20261215u);
    // Characters that open or close tokens in the various languages, line ends, and bytes beyond
    // ASCII; mixed half and half with random bytes, they give every tokenizer unbalanced quotes,
    // comments and tags.
    static const std::string specials = "\"'`/*\\{}()[]<>#$@%&;:=?!-+.,|^~ \t\r\n\x80\xff\xc3\xa9";
    for (const auto& highlighter : Highlighters()) {
        for (int round = 0; round < 20; ++round) {
            std::string text;
            const std::size_t length = random() % 2000;
            for (std::size_t i = 0; i < length; ++i)
                text += (random() % 2) ? static_cast<char>(random() & 0xFF) : specials[random() % specials.size()];
            for (const bool utf8 : {true, false}) {
                const std::string page = Page(text, highlighter.get(), utf8);
                // Reading as UTF-8 and reading as Latin-1 must both give a valid UTF-8 page,
                // whatever the bytes.
                ASSERT_TRUE(QByteArray::fromStdString(page).isValidUtf8()) << highlighter->Name().toStdString();
                const std::string body = Body(page);
                std::size_t opened = 0, closed = 0;
                // Counting opening and closing tags finds a span left open or closed twice;
                // searching again from at + 1 counts each occurrence once.
                for (std::size_t at = body.find("<span"); at != std::string::npos; at = body.find("<span", at + 1))
                    ++opened;
                for (std::size_t at = body.find("</span>"); at != std::string::npos; at = body.find("</span>", at + 1))
                    ++closed;
                ASSERT_EQ(opened, closed) << highlighter->Name().toStdString();
                // The only markup in the body is the spans; the only control
                // characters are line ends, tabs and form feeds.
                for (const char c : body)
                    ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t' || c == '\f');
                std::string stripped = body;
                // Removing every span tag leaves only the escaped text, which must contain no raw
                // angle bracket; e.g. "<span class=\"hl-string\">&lt;</span>" becomes "&lt;".
                for (std::size_t at; (at = stripped.find("<span class=\"")) != std::string::npos;)
                    stripped.erase(at, stripped.find("\">", at) + 2 - at);
                for (std::size_t at; (at = stripped.find("</span>")) != std::string::npos;)
                    stripped.erase(at, 7);
                ASSERT_EQ(stripped.find_first_of("<>"), std::string::npos) << highlighter->Name().toStdString();
            }
        }
    }
}

} // namespace
