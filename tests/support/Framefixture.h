#pragma once

#include "app/Mainform.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class TChildForm;
class TIniFile;

// A frame on a private INI file in a temporary folder. Files for a test are
// made in the same folder.
class FrameFixture : public ::testing::Test {
protected:
    QTemporaryDir Folder;
    QString IniPath = Folder.filePath("lectorn.ini");
    std::unique_ptr<TMainForm> Frame;

    void TearDown() override;

    // Writes `content` to the INI file before the frame starts.
    void WriteIni(const QByteArray& content);
    // Starts the frame and lets its posted start-up work run.
    TMainForm& StartFrame();
    // Writes a file in the test folder and returns its path.
    QString MakeFile(const QString& name, const QByteArray& content);
    QByteArray ReadFile(const QString& path) const;
    // Opens a file through the frame; the document, or null.
    TChildForm* Open(const QString& path, qint64 position = -1);
    // Runs posted events until nothing is left to do.
    static void Settle();
};
