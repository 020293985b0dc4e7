// Times the configuration file's writes on large files, as the frame makes
// them at exit: one batch of its own keys, then the recent and previous lists
// written anew.
//
// Prints "FIGURE ini_exit_10000_entries_ms <t>" (10,000 recent and 10,000
// previous entries), and for a file of one million keys (about 36 MB)
// "FIGURE ini_1m_keys_write_key_ms <t>", "FIGURE ini_1m_keys_exit_ms <t>";
// each also as "<name>_cpu", the processor time it took.

#include "Benchsupport.h"
#include "platform/Inifile.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <ctime>

namespace {

QString PathOf(const TemporaryFolder& folder)
{
    return QString::fromStdString((folder.Path() / "lectorn.ini").string());
}

void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("cannot write the INI file");
}

QStringList Paths(int count, const char* stem)
{
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i)
        paths << QStringLiteral("/home/user/projects/%1/src/file%2.cpp").arg(QLatin1String(stem)).arg(i);
    return paths;
}

QByteArray Section(const char* name, const QStringList& values)
{
    QByteArray text = QByteArray("[") + name + "]\n";
    for (qsizetype i = 0; i < values.size(); ++i)
        text += QByteArray::number(i + 1) + '=' + values[i].toUtf8() + '\n';
    return text;
}

// What the frame writes when it closes.
void Exit(TIniFile& ini, const QStringList& recent, const QStringList& previous)
{
    {
        TIniFile::Batch batch(ini);
        ini.DeleteKey("SETTINGS", "MainWindowSize");
        ini.WriteBool("SETTINGS", "ShowFoldersFiles", true);
        ini.WriteInteger("SETTINGS", "VertDivider", 230);
        ini.WriteInteger("SETTINGS", "HorzDivider", 160);
        ini.WriteInteger("SETTINGS", "ActivePageIndex", 1);
    }
    ini.UpdateFile();
    ini.WriteSectionValues("RECENT", recent);
    ini.WriteSectionValues("PREVIOUS", previous);
}

// Wall time and the process's processor time, which tells the work from the
// waiting on a loaded machine.
class Timer {
public:
    void Print(const char* name) const
    {
        std::printf("FIGURE %s %.1f\nFIGURE %s_cpu %.1f\n", name, SecondsSince(FStart) * 1000.0, name,
                    (std::clock() - FCpuStart) * 1000.0 / CLOCKS_PER_SEC);
    }

private:
    Clock::time_point FStart = Clock::now();
    std::clock_t FCpuStart = std::clock();
};

} // namespace

int main()
{
    const QByteArray settings = "[SETTINGS]\nShowFoldersFiles=1\nVertDivider=225\nHorzDivider=153\n";
    {
        TemporaryFolder folder("ini-lists");
        const QString path = PathOf(folder);
        const QStringList recent = Paths(10000, "recent");
        const QStringList previous = Paths(10000, "previous");
        WriteFile(path, settings + Section("RECENT", recent) + Section("PREVIOUS", previous));
        TIniFile ini(path);
        QStringList reordered = recent;
        reordered.move(5000, 0);
        const Timer timer;
        Exit(ini, reordered, previous);
        timer.Print("ini_exit_10000_entries_ms");
    }
    {
        TemporaryFolder folder("ini-large");
        const QString path = PathOf(folder);
        QByteArray content = settings;
        content.reserve(60 * 1024 * 1024);
        for (int section = 0; section < 1000; ++section) {
            content += "[GENERATED" + QByteArray::number(section) + "]\n";
            for (int key = 0; key < 1000; ++key)
                content += "Key" + QByteArray::number(key) + "=some value of a key number " + QByteArray::number(key)
                           + '\n';
        }
        content += Section("RECENT", Paths(100, "recent"));
        WriteFile(path, content);
        std::printf("FIGURE ini_1m_keys_file_mb %.1f\n", content.size() / 1048576.0);
        TIniFile ini(path);
        const Timer write;
        ini.WriteString("SETTINGS", "LastFolder", "/home/user/projects");
        write.Print("ini_1m_keys_write_key_ms");
        const Timer exit;
        Exit(ini, Paths(100, "other"), Paths(20, "previous"));
        exit.Print("ini_1m_keys_exit_ms");
    }
    return 0;
}
