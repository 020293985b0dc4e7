// Find and Find Next in the active document.
#include "Mainform.h"

void TMainForm::Find1Click() {}

void TMainForm::FindNext1Click() {}
