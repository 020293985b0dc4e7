#include "Framefixture.h"

#include "documents/Childform.h"

#include <QApplication>
#include <QFile>
#include <QTest>

void FrameFixture::TearDown()
{
    Frame.reset();
    Settle();
}

void FrameFixture::WriteIni(const QByteArray& content)
{
    QFile file(IniPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TMainForm& FrameFixture::StartFrame()
{
    Frame = std::make_unique<TMainForm>(IniPath);
    Frame->show();
    Settle();
    return *Frame;
}

QString FrameFixture::MakeFile(const QString& name, const QByteArray& content)
{
    const QString path = Folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
    return path;
}

QByteArray FrameFixture::ReadFile(const QString& path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TChildForm* FrameFixture::Open(const QString& path, qint64 position)
{
    Frame->OpenFile(path, position);
    Settle();
    for (TChildForm* document : Frame->Documents())
        if (document->FileName == path)
            return document;
    return nullptr;
}

void FrameFixture::Settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
