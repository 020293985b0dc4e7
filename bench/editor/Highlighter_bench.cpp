// Times the highlighters. First the C/C++ highlighter driven through the
// QScintilla adapter against QScintilla's own C++ lexer, each colouring the
// whole of one generated C++ file (SCI_COLOURISE over the whole document)
// in an editor on the offscreen platform; then the raw tokenising speed of
// every highlighter the factory makes, on its sample source repeated.
//
// Usage: bench-highlighters [megabytes]   (or LECTORN_BENCH_MB; default 10)
// Prints "FIGURE cpp_colouring_ratio_vs_builtin_lexer <ours/theirs>" (below 1:
// ours is faster), both absolute times, "FIGURE tokenize_mbps_<Name> <MB/s>",
// and the HTML export of the generated file to /dev/null (read twice, coloured
// and written, as `lectorn --export-html` does) beside tokenising the same
// text alone: "FIGURE export_html_mb_per_second", "FIGURE
// export_html_tokenize_mb_per_second" and their ratio.
//
// Then each language the editor component's own lexers colour, on input of
// that language (its sample source repeated, with the numbers and names of
// each copy changed): "FIGURE lexer_colouring_mbps_<Name>" for colouring a
// whole document, and "FIGURE lexer_first_screen_ms_<Name>" for showing the
// first screen of a 10 MB document in the program's editor (the highlighter
// attached and the screen painted), with the same for the C/C++ highlighter
// beside them ("first_screen_ms_Cpp").

#include "Benchsupport.h"
#include "editor/highlighters/Synexporterhtml.h"
#include "editor/highlighters/Synhighlighters.h"
#include "editor/Synmemo.h"
#include "editor/highlighters/Synlexeradapter.h"
#include "editor/highlighters/Synlexerfactory.h"
#include "editor/highlighters/Synlexersyn.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {


constexpr int Repeats = 3;
constexpr std::size_t TokenizeBytes = 4 << 20;

// C++ source of about `bytes` bytes in the usual mix: includes and macros,
// documentation and block comments, classes, functions with loops, strings,
// characters and numbers of every base.
std::string GenerateCpp(std::size_t bytes)
{
    std::mt19937 random(12345u);
    static const char* const names[] = {"count", "index", "buffer", "length", "result", "value", "offset", "node",
                                        "parent", "options", "cache", "reader", "writer", "limit", "total"};
    static const char* const types[] = {"int", "long", "double", "std::string", "std::size_t", "bool", "char",
                                        "std::vector<int>", "const char*", "unsigned"};
    const auto name = [&] { return std::string(names[random() % std::size(names)]); };
    const auto type = [&] { return std::string(types[random() % std::size(types)]); };
    std::ostringstream out;
    out << "// Generated source for the highlighter benchmark\n#include <string>\n#include <vector>\n#include \"local.h\"\n\n";
    for (int unit = 0; static_cast<std::size_t>(out.tellp()) < bytes; ++unit) {
        out << "#define LIMIT_" << unit << " (" << random() % 1000 << " * \\\n    sizeof(int))\n";
        out << "#if defined(FEATURE_" << unit << ") && !defined(NDEBUG)\n#  pragma message(\"feature " << unit << "\")\n#endif\n\n";
        out << "/**\n * Class number " << unit << ": keeps a " << name() << " and its " << name() << ".\n"
            << " * Thread safety: none; callers hold the lock.\n */\n";
        out << "class Holder" << unit << " : public Base<" << type() << "> {\npublic:\n";
        out << "    explicit Holder" << unit << "(" << type() << " " << name() << ") noexcept;\n";
        out << "    ~Holder" << unit << "() override = default;\n";
        out << "    " << type() << " Get() const { return F" << name() << "; }\nprivate:\n";
        out << "    " << type() << " F" << name() << " = " << random() % 100 << ";\n};\n\n";
        for (int function = 0; function < 4; ++function) {
            out << "/* Computes the " << name() << " from the " << name() << ";\n   returns -1 on failure. */\n";
            out << "static " << type() << " Compute" << unit << "_" << function << "(const " << type() << "& " << name()
                << ", int " << name() << ")\n{\n";
            out << "    " << type() << " " << name() << " = 0x" << std::hex << random() % 0xFFFF << std::dec << "u;\n";
            out << "    double ratio = " << random() % 100 << "." << random() % 100 << "e-3;\n";
            out << "    const char* message = \"value of " << name() << " is %d\\n\";\n";
            out << "    char separator = '" << static_cast<char>('a' + random() % 26) << "', tab = '\\t';\n";
            out << "    for (int i = 0; i < " << random() % 64 << "; ++i) { // walk the " << name() << "\n";
            out << "        if (" << name() << "[i] == separator && i % 2 == 0)\n";
            out << "            " << name() << " += static_cast<long>(ratio * 0" << random() % 512 << ");\n";
            out << "        else\n            continue;\n    }\n";
            out << "    return " << name() << " > LIMIT_" << unit << " ? -1 : " << name() << ";\n}\n\n";
        }
    }
    return out.str();
}

std::unique_ptr<QsciScintilla> EditorWithText(const std::string& text)
{
    auto editor = std::make_unique<QsciScintilla>();
    editor->resize(800, 600);
    editor->setUtf8(true);
    editor->SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, text.c_str());
    return editor;
}

// Best of several full colourings; `attach` sets the lexer on a fresh editor.
template <typename Attach> double ColouringSeconds(const std::string& text, Attach attach)
{
    double best = 1e9;
    for (int run = 0; run < Repeats; ++run) {
        auto editor = EditorWithText(text);
        attach(*editor);
        const auto start = Clock::now();
        editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
        best = std::min(best, SecondsSince(start));
        if (editor->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) != static_cast<long>(text.size()))
            throw std::runtime_error("the document was not coloured to its end");
    }
    return best;
}

double TokenizeMegabytesPerSecond(const TSynCustomHighlighter& highlighter)
{
    const std::string sample = highlighter.GetSampleSource().toStdString();
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    while (bytes < TokenizeBytes) {
        std::istringstream stream(sample);
        for (std::string line; std::getline(stream, line);) {
            bytes += line.size() + 1;
            lines.push_back(std::move(line));
        }
    }
    std::vector<TSynToken> tokens;
    double best = 1e9;
    for (int run = 0; run < Repeats; ++run) {
        const auto start = Clock::now();
        TSynRangeState state = 0;
        for (const std::string& line : lines) {
            tokens.clear();
            state = highlighter.TokenizeLine(line, state, tokens);
        }
        best = std::min(best, SecondsSince(start));
    }
    return static_cast<double>(bytes) / (1 << 20) / best;
}

// Best of several exports of the file to /dev/null.
double ExportSeconds(const std::filesystem::path& file, const TSynCustomHighlighter& highlighter)
{
    double best = 1e9;
    for (int run = 0; run < Repeats; ++run) {
        QFile sink(QStringLiteral("/dev/null"));
        if (!sink.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw std::runtime_error("cannot open /dev/null");
        QString error;
        const auto start = Clock::now();
        if (!ExportHtmlFile(QString::fromStdString(file.string()), &highlighter, sink, error))
            throw std::runtime_error("export failed: " + error.toStdString());
        best = std::min(best, SecondsSince(start));
    }
    return best;
}

// Best of several tokenisings of the text's lines, with no output.
double TokenizeTextSeconds(const std::string& text, const TSynCustomHighlighter& highlighter)
{
    std::vector<TSynToken> tokens;
    double best = 1e9;
    for (int run = 0; run < Repeats; ++run) {
        const auto start = Clock::now();
        TSynRangeState state = 0;
        std::size_t lineStart = 0;
        while (lineStart <= text.size()) {
            std::size_t lineEnd = text.find('\n', lineStart);
            if (lineEnd == std::string::npos)
                lineEnd = text.size();
            tokens.clear();
            state = highlighter.TokenizeLine(std::string_view(text).substr(lineStart, lineEnd - lineStart), state, tokens);
            lineStart = lineEnd + 1;
        }
        best = std::min(best, SecondsSince(start));
    }
    return best;
}

// Text of the highlighter's language of about `bytes` bytes: its sample
// repeated, the digits of each copy changed so that no two copies are alike.
std::string GenerateLanguage(const TSynCustomHighlighter& highlighter, std::size_t bytes)
{
    const std::string sample = highlighter.GetSampleSource().toStdString();
    std::string text;
    text.reserve(bytes + sample.size());
    for (unsigned copy = 0; text.size() < bytes; ++copy) {
        std::string piece = sample;
        for (char& c : piece)
            if (c >= '0' && c <= '9')
                c = static_cast<char>('0' + (c - '0' + copy) % 10);
        text += piece;
    }
    return text;
}

// The best time from attaching the highlighter to an editor of the program
// that holds the whole text to its first screen painted.
double FirstScreenSeconds(const std::string& text, TSynCustomHighlighter& highlighter)
{
    double best = 1e9;
    for (int run = 0; run < Repeats; ++run) {
        TSynMemo memo;
        memo.resize(1000, 800);
        memo.LoadFromBytes(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
        memo.show();
        QApplication::processEvents();
        const auto start = Clock::now();
        memo.SetHighlighter(&highlighter);
        memo.viewport()->repaint();
        best = std::min(best, SecondsSince(start));
        const long firstLineEnd = memo.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, 20UL);
        if (memo.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) < firstLineEnd)
            throw std::runtime_error("the first screen was not coloured");
    }
    return best;
}

void MeasureComponentLexers(const std::vector<std::unique_ptr<TSynCustomHighlighter>>& highlighters, double megabytes)
{
    const std::size_t screenBytes = 10u << 20;
    for (const auto& highlighter : highlighters) {
        auto* lexer = dynamic_cast<TSynLexerSyn*>(highlighter.get());
        const bool cpp = highlighter->Name() == QLatin1String("Cpp");
        if (!lexer && !cpp)
            continue;
        const QByteArray name = highlighter->Name().toUtf8();
        if (lexer) {
            const std::string text = GenerateLanguage(*lexer, static_cast<std::size_t>(megabytes * (1 << 20)));
            const double seconds = ColouringSeconds(text, [lexer](QsciScintilla& editor) {
                editor.setLexer(CreateComponentLexer(lexer, &editor));
            });
            std::printf("FIGURE lexer_colouring_mbps_%s %.1f\n", name.constData(),
                        static_cast<double>(text.size()) / (1 << 20) / seconds);
        }
        const std::string screenText = cpp ? GenerateCpp(screenBytes) : GenerateLanguage(*highlighter, screenBytes);
        std::printf("FIGURE %sfirst_screen_ms_%s %.1f\n", lexer ? "lexer_" : "", name.constData(),
                    1000 * FirstScreenSeconds(screenText, *highlighter));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    double megabytes = 10;
    if (argc > 1)
        megabytes = std::atof(argv[1]);
    else if (const char* fromEnvironment = std::getenv("LECTORN_BENCH_MB"))
        megabytes = std::atof(fromEnvironment);
    if (megabytes <= 0)
        megabytes = 10;

    try {
        TemporaryFolder folder("highlighters");
        const std::filesystem::path file = folder.Path() / "generated.cpp";
        {
            std::ofstream out(file, std::ios::binary);
            out << GenerateCpp(static_cast<std::size_t>(megabytes * (1 << 20)));
        }
        std::string text;
        {
            std::ifstream in(file, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::printf("input: %s, %.1f MB, %ld lines\n", file.filename().c_str(), static_cast<double>(text.size()) / (1 << 20),
                    static_cast<long>(std::count(text.begin(), text.end(), '\n')));

        const auto highlighters = CreateHighlighters();
        TSynCustomHighlighter* cpp = highlighters.front().get();
        const double ours = ColouringSeconds(text, [cpp](QsciScintilla& editor) {
            editor.setLexer(new TSynLexerAdapter(cpp, &editor));
        });
        const double theirs = ColouringSeconds(text, [](QsciScintilla& editor) {
            editor.setLexer(new QsciLexerCPP(&editor));
        });
        std::printf("cpp colouring: ours %.3f s, built-in lexer %.3f s\n", ours, theirs);
        std::printf("FIGURE cpp_colouring_seconds_ours %.4f\n", ours);
        std::printf("FIGURE cpp_colouring_seconds_builtin_lexer %.4f\n", theirs);
        std::printf("FIGURE cpp_colouring_ratio_vs_builtin_lexer %.3f\n", ours / theirs);

        for (const auto& highlighter : highlighters)
            if (!dynamic_cast<const TSynLexerSyn*>(highlighter.get())) // those tokenise nothing themselves
                std::printf("FIGURE tokenize_mbps_%s %.1f\n", highlighter->Name().toUtf8().constData(),
                            TokenizeMegabytesPerSecond(*highlighter));

        const double megabytesOfText = static_cast<double>(text.size()) / (1 << 20);
        const double exportSeconds = ExportSeconds(file, *cpp);
        const double tokenizeSeconds = TokenizeTextSeconds(text, *cpp);
        std::printf("html export: %.3f s, tokenising alone %.3f s\n", exportSeconds, tokenizeSeconds);
        std::printf("FIGURE export_html_mb_per_second %.1f\n", megabytesOfText / exportSeconds);
        std::printf("FIGURE export_html_tokenize_mb_per_second %.1f\n", megabytesOfText / tokenizeSeconds);
        std::printf("FIGURE export_html_time_ratio_vs_tokenize %.2f\n", exportSeconds / tokenizeSeconds);

        MeasureComponentLexers(highlighters, megabytes);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-highlighters: %s\n", error.what());
        return 1;
    }
    return 0;
}
