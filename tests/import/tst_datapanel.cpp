/*
 * Tests DataPanel, a strip with an editable data-source box, save and update buttons, a start and
 * end date, and a close button, along with ImportProgress's cancel callback. init gives each test
 * a fresh temporary directory with an IniSettingsStore and a Registry over it, plus an 800 by 600
 * window that is the panel's parent. Buttons are found by name through button() and clicked 5
 * pixels in from their corner.
 */
#include "import/ui/DataPanel.h"
#include "import/ui/ImportProgress.h"
#include "pictures/PictureButton.h"
#include "platform/IniSettingsStore.h"
#include "settings/Registry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

class TestDataPanel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsHiddenAndOpensOnTheFirstEntry();
    void savesTheTrimmedName_data();
    void savesTheTrimmedName();
    void buttonsRunTheirActions();
    void controlsSitWhereTheFormPutsThem();
    void periodShowsAndReportsEdits();
    void closeButtonPictures();
    void progressStopsWhenCancelled();

private:
    void click(const QString& button);
    // Reads back, through the same Registry, the value that the save button writes.
    QString storedDataSource() const
    {
        return m_registry->GetRegString(Registry::Hive::LocalMachine, u"SOFTWARE\\Norvik"_s, u"dataSource"_s);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<IniSettingsStore> m_settings;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through the parent link; deleting the window deletes the panel, and this
    // pointer is then left dangling.
    DataPanel* m_panel = nullptr;
};

void TestDataPanel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Settings live in the temporary directory, so registry writes end with the test.
    m_settings = std::make_unique<IniSettingsStore>(m_dir->path(), nullptr);
    m_registry = std::make_unique<Registry>(*m_settings);
    m_window = std::make_unique<QWidget>();
    m_window->resize(800, 600);
    m_panel = new DataPanel(*m_registry, m_window.get());
    m_window->show();
    // Waits until the window is on screen, so that mouse clicks reach the buttons.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestDataPanel::cleanup()
{
    // The window goes first, taking the panel with it, because the panel refers to m_registry.
    m_window.reset();
    m_registry.reset();
    m_settings.reset();
    m_dir.reset();
}

void TestDataPanel::click(const QString& button)
{
    PictureButton* b = m_panel->button(button);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
}

void TestDataPanel::startsHiddenAndOpensOnTheFirstEntry()
{
    QVERIFY(!m_panel->isVisible());
    QVERIFY(!m_panel->isEnabled());
    QComboBox* box = m_panel->dataSourceBox();
    QVERIFY(box->isEditable());
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(0), u"jdcxs_invoice21"_s);
    QCOMPARE(box->itemText(1), u"jdcxs_invoice10"_s);

    // Whatever was chosen or typed before, opening shows the first entry.
    m_registry->SetRegString(Registry::Hive::LocalMachine, u"SOFTWARE\\Norvik"_s, u"dataSource"_s,
                             u"jdcxs_invoice10"_s);
    // The second entry is selected and other text is typed, yet openPanel still shows the first
    // entry.
    box->setCurrentIndex(1);
    box->setEditText(u"mine"_s);
    m_panel->openPanel();
    QVERIFY(m_panel->isVisible());
    QVERIFY(m_panel->isEnabled());
    QCOMPARE(box->currentText(), u"jdcxs_invoice21"_s);

    // Image1000 is the close button; closing hides and disables the panel.
    click(u"Image1000"_s);
    QVERIFY(!m_panel->isVisible());
    QVERIFY(!m_panel->isEnabled());
    QCOMPARE(storedDataSource(), u"jdcxs_invoice10"_s); // opening and closing save nothing
}

void TestDataPanel::savesTheTrimmedName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("blanks around") << u"  jdcxs_invoice10  "_s << u"jdcxs_invoice10"_s;
    QTest::newRow("any name") << u"invoices 2026"_s << u"invoices 2026"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestDataPanel::savesTheTrimmedName()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    m_registry->SetRegString(Registry::Hive::LocalMachine, u"SOFTWARE\\Norvik"_s, u"dataSource"_s, u"old"_s);
    m_panel->openPanel();
    m_panel->dataSourceBox()->setEditText(typed);
    QSignalSpy spy(m_panel, &DataPanel::dataSourceSaved);
    // Image1001 saves: it emits dataSourceSaved once with the trimmed text, writes the same value
    // to the registry, and leaves the panel open.
    click(u"Image1001"_s);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().first().toString(), saved);
    QCOMPARE(storedDataSource(), saved);
    QVERIFY(m_panel->isVisible());
}

void TestDataPanel::buttonsRunTheirActions()
{
    m_panel->openPanel();
    QSignalSpy update(m_panel, &DataPanel::updateRequested);
    QSignalSpy saved(m_panel, &DataPanel::dataSourceSaved);
    // Image1002 asks for an update and does not save.
    click(u"Image1002"_s);
    QCOMPARE(update.size(), 1);
    QCOMPARE(saved.size(), 0);

    // A press released outside the button starts nothing.
    PictureButton* b = m_panel->button(u"Image1002"_s);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(b->state(), ButtonPictures::State::Pressed);
    // Releasing 20 pixels past the right edge returns the button to Normal and emits nothing.
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(b->width() + 20, 5));
    QCOMPARE(b->state(), ButtonPictures::State::Normal);
    QCOMPARE(update.size(), 1);
}

void TestDataPanel::controlsSitWhereTheFormPutsThem()
{
    // The positions are fixed pixel values, compared exactly.
    QCOMPARE(m_panel->geometry(), QRect(0, 424, 1200, 182));
    QCOMPARE(m_panel->dataSourceBox()->pos(), QPoint(48, 64));
    QCOMPARE(m_panel->dataSourceBox()->width(), 153);
    QCOMPARE(m_panel->button(u"Image1001"_s)->geometry(), QRect(208, 56, 102, 38));
    QCOMPARE(m_panel->startDateEdit()->geometry(), QRect(400, 64, 97, 20));
    // Wider than its 89 pixels, as the start date is, so the whole date shows.
    QCOMPARE(m_panel->endDateEdit()->geometry(), QRect(528, 64, 97, 20));
    QCOMPARE(m_panel->button(u"Image1002"_s)->geometry(), QRect(624, 56, 102, 38));
    QCOMPARE(m_panel->button(u"Image1000"_s)->geometry(), QRect(764, 0, 24, 29));
    QStringList labels;
    for (const QLabel* l : m_panel->findChildren<QLabel*>())
        labels.append(l->text() + u'@' + QString::number(l->x()));
    labels.sort();
    QCOMPARE(labels, (QStringList{u"从@376"_s, u"到@504"_s}));
}

void TestDataPanel::periodShowsAndReportsEdits()
{
    QSignalSpy edited(m_panel, &DataPanel::periodEdited);
    m_panel->setPeriod(QDate(2026, 9, 14), QDate(2026, 12, 14));
    QCOMPARE(m_panel->startDateEdit()->date(), QDate(2026, 9, 14));
    QCOMPARE(m_panel->endDateEdit()->date(), QDate(2026, 12, 14));
    QCOMPARE(edited.size(), 0); // the import's own change is no edit

    m_panel->openPanel();
    m_panel->startDateEdit()->setFocus();
    m_panel->startDateEdit()->setSelectedSection(QDateTimeEdit::DaySection);
    // Up on the day section moves the start forward one day; the signal carries both dates, with
    // the end unchanged.
    QTest::keyClick(m_panel->startDateEdit(), Qt::Key_Up);
    QCOMPARE(edited.size(), 1);
    QCOMPARE(edited.first().at(0).toDate(), QDate(2026, 9, 15));
    QCOMPARE(edited.first().at(1).toDate(), QDate(2026, 12, 14));
}

void TestDataPanel::closeButtonPictures()
{
    m_panel->openPanel();
    PictureButton* close = m_panel->button(u"Image1000"_s);
    // The hover is forced by emitting the signal; a mouse move elsewhere over the panel then
    // clears it.
    emit close->hovered();
    QCOMPARE(close->state(), ButtonPictures::State::Hover);
    QMouseEvent move(QEvent::MouseMove, QPointF(400, 150), m_panel->mapToGlobal(QPointF(400, 150)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_panel, &move);
    QCOMPARE(close->state(), ButtonPictures::State::Normal);

    // The save and update buttons have no hover picture.
    PictureButton* save = m_panel->button(u"Image1001"_s);
    // Hover is ignored for save because it has no hover picture.
    save->setState(ButtonPictures::State::Hover);
    QCOMPARE(save->state(), ButtonPictures::State::Normal);
}

void TestDataPanel::progressStopsWhenCancelled()
{
    ImportProgress progress(m_window.get());
    // The callback sets the dialog's maximum and value and returns true until the dialog is
    // cancelled, then returns false.
    BackupImport::Progress report = progress.callback();
    QVERIFY(report(1, 10));
    QCOMPARE(progress.dialog().maximum(), 10);
    QCOMPARE(progress.dialog().value(), 1);
    progress.dialog().cancel();
    QVERIFY(!report(2, 10));
}

QTEST_MAIN(TestDataPanel)
#include "tst_datapanel.moc"
