// Feeds arbitrary bytes to the INI file as its content, makes one change
// chosen by the input, and checks, besides "no crash, no hang, no sanitizer
// report":
// - the two ways of reading agree: every "key=value" that ReadSectionValues
//   lists reads back the same through ReadString, within the length limit;
// - what was written reads back exactly (line feeds turned into blanks, cut
//   at the length limit), through the writing object and through a fresh one;
// - a change touches nothing else: every other section lists the same values,
//   every other key of the changed section reads the same, a byte-order mark
//   stays, and WriteString replaces at most one line and adds at most three;
// - the same change inside a Batch gives the very same file.
// Input: the file's content, then up to five bytes (from the end) that choose
// the change, the section, the key and the value (a slice of the content).
#include "platform/Exception.h"
#include "platform/Filenames.h"
#include "platform/Inifile.h"
#include "support/Scratchfile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QHash>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Broken(const char* what, const QString& section, const QString& key)
{
    std::fprintf(stderr, "%s: [%s] %s\n", what, section.toUtf8().constData(), key.toUtf8().constData());
    std::abort();
}

QByteArray Trimmed(QByteArray bytes)
{
    while (!bytes.isEmpty() && (bytes.front() == ' ' || bytes.front() == '\t' || bytes.front() == '\r'))
        bytes.remove(0, 1);
    while (!bytes.isEmpty() && (bytes.back() == ' ' || bytes.back() == '\t' || bytes.back() == '\r'))
        bytes.chop(1);
    return bytes;
}

// The sections of the content by their first spelling, one per name ignoring
// case, as a reader of the format finds them.
QStringList Sections(const QByteArray& content)
{
    QStringList names;
    QHash<QString, bool> seen;
    const QByteArray text = content.startsWith("\xEF\xBB\xBF") ? content.sliced(3) : content;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = Trimmed(line);
        const qsizetype close = trimmed.indexOf(']');
        if (!trimmed.startsWith('[') || close < 0)
            continue;
        const QString name = DecodeFileName(Trimmed(trimmed.sliced(1, close - 1)));
        if (!seen.contains(name.toCaseFolded())) {
            seen.insert(name.toCaseFolded(), true);
            names << name;
        }
    }
    return names;
}

bool Same(const QString& a, const QString& b)
{
    return a.toCaseFolded() == b.toCaseFolded();
}

// Names the program could write: they survive the trip through the file's
// bytes, stay on their line and keep their meaning there.
bool Writable(const QString& name, bool isKey)
{
    if (name.isEmpty() || name != DecodeFileName(EncodeFileName(name)) || name.contains(u'\r') || name.contains(u'\n'))
        return false;
    if (name.front().isSpace() || name.back().isSpace() || name.front() == u'\t' || name.back() == u'\t')
        return false;
    return isKey ? !name.contains(u'=') && !name.startsWith(u'[') : !name.contains(u']');
}

QString Expected(QString value)
{
    value.replace(u'\n', u' ');
    return value.left(TIniFile::MaxValueLength);
}

QString KeyOf(const QString& entry)
{
    return entry.left(entry.indexOf(u'='));
}

void CheckReadersAgree(const TIniFile& ini, const QStringList& sections)
{
    for (const QString& section : sections) {
        if (!ini.SectionExists(section))
            Broken("a section of the file does not exist", section, {});
        QStringList values;
        ini.ReadSectionValues(section, values);
        for (const QString& entry : values) {
            const QString key = KeyOf(entry);
            const QString value = entry.mid(key.size() + 1);
            if (value.size() > TIniFile::MaxValueLength || value.isEmpty())
                Broken("a listed value is empty or too long", section, key);
            if (ini.ReadString(section, key, QStringLiteral("\x01")) != value || !ini.ValueExists(section, key))
                Broken("ReadString disagrees with ReadSectionValues", section, key);
        }
    }
}

enum TChange { WriteString, DeleteKey, EraseSection, WriteSectionValues, ChangeCount };

struct TRequest {
    TChange Change;
    QString Section;
    QString Key;
    QString Value;
    QStringList Values;
};

void Apply(TIniFile& ini, const TRequest& request)
{
    switch (request.Change) {
    case WriteString: ini.WriteString(request.Section, request.Key, request.Value); break;
    case DeleteKey: ini.DeleteKey(request.Section, request.Key); break;
    case EraseSection: ini.EraseSection(request.Section); break;
    case WriteSectionValues: ini.WriteSectionValues(request.Section, request.Values); break;
    case ChangeCount: break;
    }
}

void CheckChange(const TIniFile& ini, const TRequest& request)
{
    const TIniFile fresh(ini.FileName());
    for (const TIniFile* reader : {&ini, &fresh}) {
        switch (request.Change) {
        case WriteString:
            if (reader->ReadString(request.Section, request.Key, QStringLiteral("\x01")) != Expected(request.Value))
                Broken("a written value does not read back", request.Section, request.Key);
            break;
        case DeleteKey:
            if (reader->ValueExists(request.Section, request.Key))
                Broken("a deleted key is still there", request.Section, request.Key);
            break;
        case EraseSection:
            if (reader->SectionExists(request.Section))
                Broken("an erased section is still there", request.Section, {});
            break;
        case WriteSectionValues: {
            QStringList expected;
            for (qsizetype i = 0; i < request.Values.size(); ++i)
                if (!Expected(request.Values[i]).isEmpty())
                    expected << QString::number(i + 1) + u'=' + Expected(request.Values[i]);
            QStringList values;
            reader->ReadSectionValues(request.Section, values);
            if (values != expected || reader->SectionExists(request.Section) != !request.Values.isEmpty())
                Broken("a written list does not read back", request.Section, {});
            break;
        }
        case ChangeCount: break;
        }
    }
}

// Lines replaced and added: what lies between the common start and end.
void CheckLinesTouched(const QByteArray& before, const QByteArray& after, const TRequest& request)
{
    const QList<QByteArray> old = before.split('\n');
    const QList<QByteArray> now = after.split('\n');
    qsizetype prefix = 0;
    while (prefix < old.size() && prefix < now.size() && old[prefix] == now[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < old.size() - prefix && suffix < now.size() - prefix
           && old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
        ++suffix;
    if (old.size() - prefix - suffix > 1 || now.size() - prefix - suffix > 3) {
        std::fprintf(stderr, "before:\n%s\n----\nafter:\n%s\n----\n", before.toPercentEncoding(" =[]\n").constData(),
                     after.toPercentEncoding(" =[]\n").constData());
        Broken("WriteString changed more than its line", request.Section, request.Key);
    }
}

TRequest Choose(FuzzedDataProvider& input, QByteArray& content)
{
    TRequest request;
    request.Change = static_cast<TChange>(input.ConsumeIntegralInRange<int>(0, ChangeCount - 1));
    const int sectionChoice = input.ConsumeIntegral<std::uint8_t>();
    const int keyChoice = input.ConsumeIntegral<std::uint8_t>();
    const int valueStart = input.ConsumeIntegral<std::uint8_t>();
    const int valueLength = input.ConsumeIntegral<std::uint8_t>();
    const std::string rest = input.ConsumeRemainingBytesAsString();
    content = QByteArray(rest.data(), static_cast<qsizetype>(rest.size()));

    static const QStringList newSections = {"Settings", "SYNTAX:Cpp", QString::fromUtf8("Stra\xC3\x9F" "e"),
                                            QString::fromUtf8("\xC4\xB0nfo"), "[odd"};
    static const QStringList newKeys = {"Key", "1", "Filter", "STRASSE", QString::fromUtf8("\xCF\x82"), "a b"};
    QStringList sections = Sections(content);
    sections.removeIf([](const QString& name) { return !Writable(name, false); });
    sections += newSections;
    request.Section = sections[sectionChoice % sections.size()];

    QStringList keys;
    {
        // Keys of the chosen section as the file has them.
        const QString path = ScratchFolder() + QStringLiteral("/keys.ini");
        WriteScratchFile(path, content);
        QStringList values;
        TIniFile(path).ReadSectionValues(request.Section, values);
        for (const QString& entry : values)
            if (Writable(KeyOf(entry), true))
                keys << KeyOf(entry);
    }
    keys += newKeys;
    request.Key = keys[keyChoice % keys.size()];

    const qsizetype start = content.isEmpty() ? 0 : valueStart % content.size();
    // Long values too, past the limit of what reads back.
    const qsizetype length = std::min<qsizetype>(content.size() - start, valueLength < 250 ? valueLength : 3000);
    const QByteArray slice = content.sliced(start, length);
    request.Value = DecodeFileName(slice);
    for (const QByteArray& part : slice.split(','))
        if (request.Values.size() < 5)
            request.Values << DecodeFileName(part);
    if (slice.isEmpty())
        request.Values.clear();
    return request;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    QByteArray content;
    const TRequest request = Choose(input, content);
    const QString path = ScratchFolder() + QStringLiteral("/lectorn.ini");
    const QString batchPath = ScratchFolder() + QStringLiteral("/batch.ini");
    WriteScratchFile(path, content);
    WriteScratchFile(batchPath, content);

    TIniFile ini(path);
    const QStringList sections = Sections(content);
    CheckReadersAgree(ini, sections);
    QHash<QString, QStringList> before;
    for (const QString& section : sections)
        ini.ReadSectionValues(section, before[section]);

    try {
        Apply(ini, request);
        TIniFile batched(batchPath);
        TIniFile::Batch batch(batched);
        Apply(batched, request);
    } catch (const Exception& error) {
        Broken("a change failed", request.Section, error.Message());
    }
    const QByteArray after = ReadScratchFile(path);
    if (ReadScratchFile(batchPath) != after)
        Broken("the change in a batch wrote another file", request.Section, request.Key);
    if (content.startsWith("\xEF\xBB\xBF") && !after.startsWith("\xEF\xBB\xBF"))
        Broken("the byte-order mark was lost", request.Section, {});
    CheckChange(ini, request);
    if (request.Change == WriteString)
        CheckLinesTouched(content, after, request);

    CheckReadersAgree(ini, Sections(after));
    for (const QString& section : sections) {
        QStringList values;
        ini.ReadSectionValues(section, values);
        if (!Same(section, request.Section)) {
            if (values != before[section])
                Broken("a change touched another section", section, request.Section);
            continue;
        }
        if (request.Change != WriteString && request.Change != DeleteKey)
            continue;
        for (const QString& entry : before[section]) {
            const QString key = KeyOf(entry);
            if (!Same(key, request.Key) && ini.ReadString(section, key, QStringLiteral("\x01")) != entry.mid(key.size() + 1))
                Broken("a change touched another key of its section", section, key);
        }
    }
    return 0;
}
