#pragma once

// What happened to a watched file, as the shell's event codes.
enum TFileChange : int {
    SHCNE_RENAMEITEM = 0x1,   // moved away from its name
    SHCNE_DELETE = 0x4,       // removed
    SHCNE_UPDATEITEM = 0x2000 // written, replaced by a rename onto its name, or created anew
};
