#include "app/Mainform.h"
#include "support/Framefixture.h"
#include "support/QtPrinters.h"

#include <QAction>

namespace {

class MainFormTest : public FrameFixture {};

TEST_F(MainFormTest, StartsWithDocumentItemsHidden)
{
    TMainForm& frame = StartFrame();
    for (QAction* item : {frame.Close1, frame.CloseAll1, frame.Save1, frame.SaveAs1, frame.Find1, frame.FindNext1})
        EXPECT_FALSE(item->isVisible()) << item->objectName().toStdString();
    EXPECT_TRUE(frame.Open1->isVisible());
    EXPECT_TRUE(frame.FindInFiles1->isVisible());
}

} // namespace
