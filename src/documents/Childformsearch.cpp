// Find in the document and Go To Line.
#include "Childform.h"

void TChildForm::GoToLine1Click() {}
