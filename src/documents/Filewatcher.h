#pragma once

#include <QObject>

// Watches one file for changes made by other programs.
class TFileWatcher : public QObject {
    Q_OBJECT
public:
    explicit TFileWatcher(const QString& path, QObject* parent = nullptr);
    ~TFileWatcher() override;
};
