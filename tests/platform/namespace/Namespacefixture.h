/*
 * Gives each namespace test a private temporary home, with a Desktop folder, and a mount table
 * naming only the root volume. SetUp saves the mount table path and the environment variables
 * before changing them, and TearDown restores them, so tests do not leak settings into each other.
 */
#pragma once

#include "platform/namespace/Mounttable.h"
#include "support/Ordinaryuser.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

// A private home (with a Desktop folder) and a mount table naming only the
// root volume, so the namespace sees nothing of the machine's user.
class NamespaceFixture : public ::testing::Test {
protected:
    QTemporaryDir Folder;
    // Initialised after Folder and before Desktop in declaration order, which these paths depend
    // on.
    QString Home = Folder.filePath(QStringLiteral("home"));
    QString Desktop = Home + QStringLiteral("/Desktop");

    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before any later step runs.
        ASSERT_TRUE(Folder.isValid());
        // Other users (the ordinary user of the permission tests) may enter.
        ::chmod(QFile::encodeName(Folder.path()).constData(), 0755);
        QDir().mkpath(Desktop);
        // Saved before WriteMountTable replaces it; TearDown puts it back.
        FSavedMountTable = MountTableFile();
        WriteMountTable("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
        Setenv("HOME", Home);
        Setenv("XDG_CONFIG_HOME", Home + QStringLiteral("/.config"));
        Setenv("XDG_DATA_HOME", Home + QStringLiteral("/.local/share"));
    }
    void TearDown() override
    {
        SetMountTableFile(FSavedMountTable);
        // A null saved value means the variable was unset, so it is unset again rather than set to
        // an empty string.
        for (const auto& [name, value] : FSavedEnvironment)
            value.isNull() ? ::unsetenv(name.constData()) : ::setenv(name.constData(), value.constData(), 1);
    }

    QString MakeFolder(const QString& relative)
    {
        const QString path = Folder.filePath(relative);
        QDir().mkpath(path);
        return path;
    }
    void WriteMountTable(const QByteArray& table)
    {
        const QString path = Folder.filePath(QStringLiteral("mountinfo"));
        QFile file(path);
        // In this void helper, a failed ASSERT returns from the helper only, so the caller carries
        // on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(table);
        file.close();
        // Each call overwrites the same file and points the library at it again.
        SetMountTableFile(path);
    }
private:
    void Setenv(const char* name, const QString& value)
    {
        const char* old = ::getenv(name);
        // QByteArray() stays null while QByteArray(old) does not, so an unset variable is told
        // apart from one set to an empty string.
        FSavedEnvironment.emplace_back(QByteArray(name), old ? QByteArray(old) : QByteArray());
        ::setenv(name, QFile::encodeName(value).constData(), 1);
    }
    QString FSavedMountTable;
    std::vector<std::pair<QByteArray, QByteArray>> FSavedEnvironment;
};
