#pragma once

#include "Configbase.h"

#include <functional>

// The documents open when the program last closed (PREVIOUS section). Saved
// once at exit, only while "LoadPrevious" is on; loaded once at start by
// handing each path to OnOpenFile in the stored order.
class TLectornPreviousFiles : public TConfigBase {
public:
    TLectornPreviousFiles();

    std::function<void(const QString& path)> OnOpenFile;
    // The open documents' paths, most recently activated first.
    std::function<QStringList()> OnListOpenFiles;

    void LoadStrings(const QStringList& values) override;
    void Save() override;
};
