#include "base/ui/COmbrelRepReadBaseRevDlg.h"
#include "link/CommandCode.h"
#include "tests/support/BaseFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {
const QString NoBase = QStringLiteral("No communication, please check connection to base station!");
}

struct BaseRevisionFixture : BaseFixture {
    COmbrelRepReadBaseRevDlg dialog{context()};
    void read() { dialog.readButton()->click(); }
};

TEST_F(BaseRevisionFixture, ShowsBothTextsUpToTheirZeroOrTheirEnd)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Harvane - Read Base Station Revision"));
    EXPECT_TRUE(dialog.firmwareField()->text().isEmpty());
    base.setRevision("BS2a", "HWREV12345");
    bool busy = false;
    pump.after(150, [&] {
        busy = !dialog.readButton()->isEnabled() && !dialog.exitButton()->isEnabled() &&
               !dialog.okButton()->isEnabled();
    });
    read();
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_TRUE(busy);
    EXPECT_EQ(dialog.firmwareField()->text(), QStringLiteral("BS2a"));
    EXPECT_EQ(dialog.hardwareField()->text(), QStringLiteral("HWREV12345"));
    EXPECT_TRUE(dialog.readButton()->isEnabled());
    EXPECT_TRUE(dialog.exitButton()->isEnabled());
    EXPECT_EQ(link.writes().back().bytes, (std::vector<std::uint8_t>{CommandCode::BaseRevision}));
}

TEST_F(BaseRevisionFixture, AShortReplyOrNoBaseStationChangesNothingButTheMessage)
{
    read();
    ASSERT_EQ(dialog.firmwareField()->text(), QStringLiteral("BS2.07"));
    base.setRevision("NEWFW", "NEWHW");
    base.faults().replyLimit = 19;
    read();
    EXPECT_EQ(prompts.messages(), QStringList{NoBase});
    EXPECT_EQ(dialog.firmwareField()->text(), QStringLiteral("BS2.07"));
    EXPECT_EQ(dialog.hardwareField()->text(), QStringLiteral("BSHW1.2"));

    prompts.clear();
    base.faults() = {};
    base.faults().answersAsOtherDevice = true;
    read();
    EXPECT_EQ(prompts.messages(),
              QStringList{QStringLiteral("Please connect a base station to use this feature!")});
    EXPECT_EQ(dialog.firmwareField()->text(), QStringLiteral("BS2.07"));
    EXPECT_TRUE(dialog.readButton()->isEnabled());
}

// From the keyboard, as in the other dialogs: Tab goes from button to
// button and passes the two fields that only show the revisions (a click
// still selects them), and "Read revision" keeps the focus through its read.
TEST_F(BaseRevisionFixture, TabSkipsTheRevisionFieldsAndTheReadKeepsTheFocus)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.readButton()->setFocus();
    QTest::keyClick(dialog.readButton(), Qt::Key_Space);
    EXPECT_EQ(dialog.firmwareField()->text(), QStringLiteral("BS2.07"));
    EXPECT_TRUE(dialog.readButton()->hasFocus());
    std::vector<QWidget*> tabbed;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        tabbed.push_back(QApplication::focusWidget());
    }
    for (QLineEdit* field : {dialog.firmwareField(), dialog.hardwareField()}) {
        EXPECT_EQ(std::count(tabbed.begin(), tabbed.end(), field), 0);
        EXPECT_EQ(field->focusPolicy(), Qt::ClickFocus);
        EXPECT_TRUE(field->isReadOnly());
    }
    EXPECT_GT(std::count(tabbed.begin(), tabbed.end(), dialog.exitButton()), 0);
    EXPECT_GT(std::count(tabbed.begin(), tabbed.end(), dialog.readButton()), 0);
}
