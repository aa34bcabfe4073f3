#include "app/main_window.h"
#include "app/shortcuts_window.h"
#include "app/splash_form.h"
#include "fixtures.h"
#include "data/tdm.h"
#include "message_recorder.h"
#include "sql_test_database.h"
#include "unprivileged.h"
#include "util/app_paths.h"
#include "services/ttools.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// The pictures are compiled into the widget library; the program registers them in main().
static void registerPictures() { Q_INIT_RESOURCE(zartav_assets); }

using namespace zartav;

namespace {

const QString kHerd = QStringLiteral("كد گله");
const QString kClosedStore = QStringLiteral("فايل اطلاعات باز نيست؛ ركوردي را نمي توان افزود.");

// A path as a right-to-left message must carry it: isolated, so it keeps its own order.
QString isolatedPath(const QString& path) { return QChar(0x2068) + path + QChar(0x2069); }

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(programDir.isValid());
        registerPictures();
        paths::setProgramFolderForTesting(programDir.path());
        paths::setUserDataFolderForTesting(userDir.path());
    }
    void TearDown() override {
        paths::setProgramFolderForTesting(std::nullopt);
        paths::setUserDataFolderForTesting(std::nullopt);
    }

    void addRecord(const QString& herd) {
        RecordTable& t = dm->TVascor;
        ASSERT_TRUE(t.insert());
        t.setValue(kHerd, herd);
        ASSERT_TRUE(t.post()) << t.errorText().toStdString();
    }

    QStringList tabs() const {
        QStringList result;
        for (int i = 0; i < form->TabControl1->count(); ++i) result << form->TabControl1->tabText(i);
        return result;
    }

    // The captions as the strip draws them (what a screen reader reads too).
    QStringList shownTabs() const {
        QStringList result;
        QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(form->TabControl1);
        for (int i = 0; i < form->TabControl1->count(); ++i) result << strip->child(i)->text(QAccessible::Name);
        return result;
    }

    void clickTab(const QString& caption) {
        const int index = tabs().indexOf(caption);
        ASSERT_GE(index, 0) << caption.toStdString();
        QTest::mouseClick(form->TabControl1, Qt::LeftButton, {}, form->TabControl1->tabRect(index).center());
    }

    int listRows() const { return form->DBGrid1->model() ? form->DBGrid1->model()->rowCount() : 0; }

    // The objects in their start-up order.
    void create() {
        dm = std::make_unique<TDM>();
        form = std::make_unique<TForm1>(*dm);
        tools = std::make_unique<TTools>();
        splash = std::make_unique<TForm3>();
        form->setSplash(splash.get());
    }

    QTemporaryDir programDir;
    QTemporaryDir userDir;
    test::MessageRecorder messages;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TTools> tools;
    std::unique_ptr<TForm3> splash;
};

}  // namespace

TEST_F(MainWindowTest, FirstStartCreatesTheDatabaseAndShowsAnEmptyList) {
    create();
    EXPECT_FALSE(dm->Maincon.isOpen());  // creating the objects touches no file
    ASSERT_TRUE(form->FormShow());
    EXPECT_TRUE(QFile::exists(programDir.filePath("Data.db")));
    EXPECT_TRUE(messages.boxes().isEmpty());
    EXPECT_EQ(tabs(), QStringList{QStringLiteral("همه")});
    EXPECT_EQ(listRows(), 0);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->Timer1->interval(), 2000);
    EXPECT_TRUE(splash->Timer1->isActive());
    splash->Timer1Timer();
    EXPECT_FALSE(splash->isVisible());
    EXPECT_EQ(tools->FarsiToday().size(), 10);
    // The title and the line under the list name the file.
    const QString path = programDir.filePath("Data.db");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("زرتاو - ") + isolatedPath(path));
    EXPECT_EQ(form->StoreLine->text(), QStringLiteral("فايل اطلاعات ") + isolatedPath(path));
    EXPECT_EQ(form->layoutDirection(), Qt::RightToLeft);
}

TEST_F(MainWindowTest, DamagedDatabaseIsReportedOnceAndLeftUntouched) {
    const QString path = programDir.filePath("Data.db");
    // A good store with records, then damaged after its first page (a half-copied file).
    QByteArray good;
    {
        TDM earlier;
        ASSERT_TRUE(earlier.Maincon.open(path));
        ASSERT_TRUE(earlier.TVascor.open());
        for (int n = 0; n < 40; ++n) {
            ASSERT_TRUE(earlier.TVascor.insert());
            earlier.TVascor.setValue(kHerd, QString::number(n));
            ASSERT_TRUE(earlier.TVascor.post());
        }
    }
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        good = f.readAll();
    }
    const struct {
        const char* damage;
        QByteArray bytes;
    } cases[] = {
        {"not a database", QByteArray("not a database at all ").repeated(100)},
        {"pages after the first zeroed", good.left(4096) + QByteArray(good.size() - 4096, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        messages.clear();
        create();
        EXPECT_FALSE(form->FormShow());
        ASSERT_EQ(messages.boxes().size(), 1);
        EXPECT_TRUE(messages.boxes()[0].text.contains(isolatedPath(path))) << messages.boxes()[0].text.toStdString();
        EXPECT_EQ(listRows(), 0);
        EXPECT_EQ(form->TabControl1->count(), 0);
        EXPECT_FALSE(splash->isVisible());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes);

        // The commands stay harmless on the empty window; New says why it cannot start.
        messages.clear();
        bool newRan = false;
        form->NewCommand = [&] { newRan = true; };
        form->dxWinXPBar1Items0Click();
        EXPECT_FALSE(newRan);
        EXPECT_EQ(messages.texts(), QStringList{kClosedStore});
        messages.clear();
        form->FillTabIt();
        form->dxWinXPBar1Items1Click();
        form->dxWinXPBar1Items2Click();
        form->TabControl1Change(0);
        EXPECT_TRUE(messages.boxes().isEmpty());
        form.reset();
        dm.reset();
        tools.reset();
        splash.reset();
    }
}

// Records beside the program in a folder that has become read-only: they still show, and the
// user is told once, at start, that nothing new can be saved there.
TEST_F(MainWindowTest, AReadOnlyProgramFolderShowsItsRecordsAndWarnsOnce) {
    ZARTAV_RUN_UNPRIVILEGED();
    const QString path = programDir.filePath("Data.db");
    {
        TDM earlier;
        ASSERT_TRUE(earlier.Maincon.open(path));
        ASSERT_TRUE(earlier.TVascor.open());
        for (const char* herd : {"12", "13"}) {
            ASSERT_TRUE(earlier.TVascor.insert());
            earlier.TVascor.setValue(kHerd, herd);
            ASSERT_TRUE(earlier.TVascor.post());
        }
    }
    ASSERT_TRUE(QFile::setPermissions(programDir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    create();
    EXPECT_TRUE(form->FormShow());
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_TRUE(messages.boxes()[0].text.contains(isolatedPath(path))) << messages.boxes()[0].text.toStdString();
    EXPECT_EQ(listRows(), 2);
    EXPECT_EQ(tabs(), (QStringList{QStringLiteral("همه"), QStringLiteral("12"), QStringLiteral("13")}));
    EXPECT_FALSE(QFile::exists(userDir.filePath("Data.db")));

    // A refused delete: the Farsi sentence first, the engine's words isolated on a line of their own.
    messages.clear();
    messages.answerNext(0);
    form->dxWinXPBar1Items2Click();
    ASSERT_EQ(messages.boxes().size(), 2);
    const QStringList lines = messages.boxes()[1].text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << messages.boxes()[1].text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("حذف انجام نشد؛ ركورد در فايل اطلاعات باقي ماند."));
    EXPECT_TRUE(lines[1].startsWith(QChar(0x2068)) && lines[1].endsWith(QChar(0x2069))) << lines[1].toStdString();
    EXPECT_EQ(listRows(), 2);
    QFile::setPermissions(programDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A large store from an earlier version lacks the find indexes: the start says it is making
// them while it does, then shows the records with the window that said so gone.
TEST_F(MainWindowTest, ALargeOlderStoreIsPreparedUnderAWindowThatSaysSo) {
    const QString path = programDir.filePath("Data.db");
    {
        TDM earlier;
        ASSERT_TRUE(earlier.Maincon.open(path));
        QSqlQuery q(earlier.Maincon.database());
        ASSERT_TRUE(q.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                           "INSERT INTO VaskorTemp (\"كد گله\") SELECT '7' FROM n"));
        ASSERT_TRUE(q.exec("DROP INDEX ix_VaskorTemp_find_1"));
    }
    struct Shown : QObject {
        QStringList texts;
        bool eventFilter(QObject* object, QEvent* event) override {
            if (auto* progress = qobject_cast<QProgressDialog*>(object); progress && event->type() == QEvent::Show)
                texts << progress->labelText();
            return false;
        }
    } shown;
    qApp->installEventFilter(&shown);
    create();
    EXPECT_TRUE(form->FormShow());
    qApp->removeEventFilter(&shown);
    EXPECT_EQ(shown.texts, QStringList{QStringLiteral("فايل اطلاعات براي جستجوي سريع در 20000 ركورد يك بار آماده مي شود؛ "
                                                      "لطفا چند لحظه صبر كنيد ...")});
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<QProgressDialog*>(w) && w->isVisible());
    EXPECT_TRUE(messages.boxes().isEmpty());
    EXPECT_EQ(listRows(), 20000);
}

// A legacy file that cannot be brought over is explained once; the next start has its database.
TEST_F(MainWindowTest, ARefusedLegacyFileIsReportedOnceAtStart) {
    {
        QFile mdb(programDir.filePath("Data.mdb"));
        ASSERT_TRUE(mdb.open(QIODevice::WriteOnly));
        mdb.write(test::fixtureBytes(QStringLiteral("legacy/nwind.mdb")));  // holds neither table
    }
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        messages.clear();
        create();
        EXPECT_TRUE(form->FormShow());
        EXPECT_EQ(messages.boxes().size(), start == 1 ? 1 : 0);
        EXPECT_EQ(tabs(), QStringList{QStringLiteral("همه")});
    }
}

TEST_F(MainWindowTest, HerdTabsSkipBlankCodesAndKeepBlanksInCaptions) {
    create();
    ASSERT_TRUE(form->FormShow());
    for (const QString& herd : QStringList{"12", "12", " 7 ", "", "   ", "گله ب", "12A", "A&B"}) addRecord(herd);
    form->FillTabIt();
    // Drawn exactly as stored: an "&" is no shortcut mark.
    QStringList herds = shownTabs();
    ASSERT_FALSE(herds.isEmpty());
    EXPECT_EQ(herds.takeFirst(), QStringLiteral("همه"));
    herds.sort();
    QStringList expected{" 7 ", "12", "12A", "گله ب", "A&B"};
    expected.sort();
    EXPECT_EQ(herds, expected);
    form->TabControl1->setCurrentIndex(shownTabs().indexOf("A&B"));
    EXPECT_EQ(listRows(), 1);
    EXPECT_EQ(form->chosenHerd(), QStringLiteral("A&B"));  // what batch printing narrows to
}

TEST_F(MainWindowTest, ChoosingATabFiltersAndAllShowsEverything) {
    create();
    ASSERT_TRUE(form->FormShow());
    for (const QString& herd : QStringList{"12", "12", " 7 ", "گله ب", "", "7"}) addRecord(herd);
    form->FillTabIt();
    struct Case {
        QString tab;
        int rows;
    };
    for (const Case& c : QList<Case>{{"12", 2}, {" 7 ", 1}, {"7", 1}, {"گله ب", 1}, {"همه", 6}}) {
        SCOPED_TRACE(c.tab.toStdString());
        const int index = tabs().indexOf(c.tab);
        ASSERT_GE(index, 0);
        form->TabControl1->setCurrentIndex(index);
        EXPECT_EQ(listRows(), c.rows);
        EXPECT_EQ(dm->TVascor.rowCount(), c.rows);
    }
    // A rebuild keeps the filter and the tab that shows it.
    form->TabControl1->setCurrentIndex(tabs().indexOf("12"));
    form->FillTabIt();
    EXPECT_EQ(listRows(), 2);
    EXPECT_EQ(form->TabControl1->tabText(form->TabControl1->currentIndex()), "12");
}

TEST_F(MainWindowTest, AHerdStoredInPersianAndLatinDigitsIsOneTab) {
    create();
    ASSERT_TRUE(form->FormShow());
    // As earlier versions stored whatever the keyboard typed.
    for (const QString& herd : QStringList{"1207", "۱۲۰۷", "١٢٠٧", "12۰7", "13", "گله ی", "گله ي"}) addRecord(herd);
    form->FillTabIt();
    EXPECT_EQ(tabs(), QStringList({"همه", "13", "1207", "گله ي"}));
    for (const auto& [tab, rows] : {std::pair{"1207", 4}, std::pair{"13", 1}, std::pair{"گله ي", 2}}) {
        clickTab(QString::fromUtf8(tab));
        EXPECT_EQ(listRows(), rows) << tab;
    }
}

TEST_F(MainWindowTest, FindBoxNarrowsTheTabAsOneTypesAndEscapeClearsIt) {
    create();
    form->show();
    ASSERT_TRUE(dm->TVascor.isOpen());
    const QList<std::pair<QString, QString>> records = {{"12", "980"}, {"12", "981"}, {"7", "982"}, {"12", "123"}};
    for (const auto& [herd, number] : records) {
        ASSERT_TRUE(dm->TVascor.insert());
        dm->TVascor.setValue(kHerd, herd);
        dm->TVascor.setValue(QStringLiteral("شماره ثبت"), number);
        ASSERT_TRUE(dm->TVascor.post());
    }
    form->FillTabIt();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(form->FindBox->hasFocus());
    // Typed as a Persian keyboard types: each key a Persian digit.
    auto type = [&](const QString& text) {
        for (const QChar c : text) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(form->FindBox, &key);
        }
    };
    type(QStringLiteral("۹"));
    EXPECT_EQ(listRows(), 3);
    type(QStringLiteral("۸۱"));
    EXPECT_EQ(listRows(), 1);
    form->FindBox->setText(QStringLiteral("98"));
    clickTab("12");
    EXPECT_EQ(listRows(), 2);
    // The window's commands reach it from the box, even those a text box would keep.
    int exported = 0;
    form->addOfficeCommand(QStringLiteral("خروجي اكسل"), QKeySequence(QStringLiteral("Ctrl+E")), [&] { ++exported; });
    QTest::keyClick(form->FindBox, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(exported, 1);
    QTest::keyClick(form->FindBox, Qt::Key_Escape);
    EXPECT_TRUE(form->FindBox->text().isEmpty());
    EXPECT_EQ(listRows(), 3);  // the herd's records, all of them
}

// The filter in force always matches the tab shown, and a click on the shown tab applies it.
TEST_F(MainWindowTest, AllShowsEverythingAfterTheChosenHerdVanished) {
    create();
    form->resize(800, 600);
    form->show();
    ASSERT_TRUE(dm->TVascor.isOpen());
    for (const QString& herd : QStringList{"12", "13", "14"}) addRecord(herd);
    form->FillTabIt();
    clickTab("12");
    ASSERT_EQ(listRows(), 1);
    messages.answerNext(0);
    form->dxWinXPBar1Items2Click();  // the herd's last record: its tab goes at once
    EXPECT_EQ(tabs(), (QStringList{"همه", "13", "14"}));
    EXPECT_EQ(form->TabControl1->currentIndex(), 0);
    EXPECT_EQ(listRows(), 2);

    struct Step {
        const char* click;
        int rows;
    };
    for (const Step& s : {Step{"13", 1}, Step{"14", 1}, Step{"همه", 2}, Step{"همه", 2}}) {
        SCOPED_TRACE(s.click);
        clickTab(QString::fromUtf8(s.click));
        EXPECT_EQ(listRows(), s.rows);
    }
    form->hide();
}

TEST_F(MainWindowTest, DeleteAsksAndOnlyYesDeletes) {
    create();
    ASSERT_TRUE(form->FormShow());
    form->dxWinXPBar1Items2Click();  // empty list: nothing, not even the question
    EXPECT_TRUE(messages.boxes().isEmpty());

    addRecord("1");
    RecordTable& t = dm->TVascor;
    ASSERT_TRUE(t.insert());
    t.setValue(QStringLiteral("شماره ثبت"), QStringLiteral("IR-2"));
    t.setValue(QStringLiteral("نام گوساله"), QStringLiteral("ستاره"));
    ASSERT_TRUE(t.post());
    const qint64 named = t.id();
    struct Case {
        const char* name;
        int answer;  // button index, -1 = closed through the title bar
        int rowsAfter;
    };
    for (const Case& c : {Case{"no", 1, 2}, Case{"closed", -1, 2}, Case{"yes", 0, 1}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(t.locateId(named));
        messages.clear();
        messages.answerNext(c.answer);
        form->dxWinXPBar1Items2Click();
        ASSERT_EQ(messages.boxes().size(), 1);
        EXPECT_EQ(messages.boxes()[0].caption, QStringLiteral("سوال"));
        // The record is named, and Enter keeps it.
        EXPECT_EQ(messages.boxes()[0].text, QStringLiteral("ركورد با شماره ثبت \u2068IR-2\u2069 و نام گوساله \u2068ستاره\u2069 حذف مي شود.\n"
                                                           "آيا براي حذف اطمينان داريد؟"));
        EXPECT_EQ(messages.boxes()[0].buttons.value(messages.boxes()[0].defaultButton), QStringLiteral("خير"));
        EXPECT_EQ(listRows(), c.rowsAfter);
    }
}

TEST_F(MainWindowTest, ListSelectionIsTheCurrentRecord) {
    create();
    form->resize(800, 600);
    form->show();  // showing the window runs the start-up
    ASSERT_TRUE(dm->TVascor.isOpen());
    for (int i = 0; i < 5; ++i) addRecord(QString::number(i));
    QAbstractItemModel* model = form->DBGrid1->model();
    form->DBGrid1->setCurrentIndex(model->index(3, 2));  // as a click does
    EXPECT_EQ(dm->TVascor.currentRow(), 3);
    EXPECT_EQ(dm->TVascor.value(kHerd), "3");
    ASSERT_TRUE(dm->TVascor.first());
    EXPECT_EQ(form->DBGrid1->currentIndex().row(), 0);
    // Deleting selects the next record in the list too.
    form->DBGrid1->setCurrentIndex(model->index(1, 0));
    messages.answerNext(0);
    form->dxWinXPBar1Items2Click();
    EXPECT_EQ(form->DBGrid1->currentIndex().row(), 1);
    EXPECT_EQ(dm->TVascor.value(kHerd), "2");
    form->hide();
}

TEST_F(MainWindowTest, SeveralRowsMayBeChosenWhileTheClickedOneIsTheCurrentRecord) {
    create();
    form->resize(900, 700);
    form->show();
    ASSERT_TRUE(dm->TVascor.isOpen());
    for (const char* herd : {"7", "8", "7", "8", "7"}) addRecord(QString::fromLatin1(herd));
    QList<qint64> ids;
    for (int row = 0; row < 5; ++row) ids << dm->TVascor.idAt(row);
    QAbstractItemModel* model = form->DBGrid1->model();
    auto click = [&](int row, Qt::KeyboardModifiers keys) {
        const QRect cell = form->DBGrid1->visualRect(model->index(row, 3));
        QTest::mouseClick(form->DBGrid1->viewport(), Qt::LeftButton, keys, cell.center());
    };
    const struct {
        int row;
        Qt::KeyboardModifiers keys;
        QList<int> chosen;
    } clicks[] = {
        {3, Qt::NoModifier, {3}},
        {1, Qt::ControlModifier, {1, 3}},
        {4, Qt::ControlModifier, {1, 3, 4}},
        {3, Qt::ControlModifier, {1, 4}},  // a second Ctrl click takes a row out again
        {1, Qt::NoModifier, {1}},
        {3, Qt::ShiftModifier, {1, 2, 3}},
        {2, Qt::NoModifier, {2}},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.row);
        click(c.row, c.keys);
        QList<qint64> expected;
        for (int row : c.chosen) expected << ids[row];
        EXPECT_EQ(form->chosenRecordIds(), expected);
        EXPECT_EQ(dm->TVascor.currentRow(), c.row);
    }
    // The batch print's herd is the chosen tab's; "همه" has none.
    EXPECT_EQ(form->chosenHerd(), std::nullopt);
    form->FillTabIt();
    form->TabControl1->setCurrentIndex(tabs().indexOf("8"));
    EXPECT_EQ(form->chosenHerd(), std::optional<QString>("8"));
    // Print answers Ctrl+P wherever the focus is in the window.
    int printed = 0;
    form->PrintCommand = [&] { ++printed; };
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form->DBGrid1, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printed, 1);
    form->hide();
}

TEST_F(MainWindowTest, RecordListColumnsTitlesWidthsAndColours) {
    create();
    ASSERT_TRUE(form->FormShow());
    QAbstractItemModel* model = form->DBGrid1->model();
    ASSERT_EQ(model->columnCount(), 51);
    for (int i = 0; i < 51; ++i)
        EXPECT_EQ(model->headerData(i, Qt::Horizontal).toString(), QString::fromUtf8(schema::kRecordColumns[i]));
    EXPECT_EQ(model->headerData(35, Qt::Horizontal).toString(), QStringLiteral("نوع تلقيح  1"));

    const QHeaderView* header = form->DBGrid1->horizontalHeader();
    const QList<std::pair<int, int>> widths = {{1, 56}, {2, 69}, {3, 48}, {5, 106}, {7, 50},
                                               {12, 53}, {13, 61}, {14, 92}, {15, 40}, {50, 94}};
    for (const auto& [column, pixels] : widths) EXPECT_EQ(header->sectionSize(column), pixels) << column;
    // Reloading the rows (a herd chosen, then all again) keeps the widths.
    dm->TVascor.setFilter(kHerd, "1");
    dm->TVascor.setFiltered(true);
    dm->TVascor.setFiltered(false);
    for (const auto& [column, pixels] : widths) EXPECT_EQ(header->sectionSize(column), pixels) << column;

    addRecord("1");
    const QList<std::pair<int, QColor>> colours = {
        {0, QColor("#E8FFF3")},  {5, QColor("#E8FFF3")},  {6, QColor("#FFF5EC")},  {15, QColor("#FFF5EC")},
        {16, QColor("#F2F2FF")}, {19, QColor("#F2F2FF")}, {20, QColor("#FFFFF2")}, {33, QColor("#FFFFF2")},
        {34, QColor("#E8E8FF")}, {50, QColor("#E8E8FF")},
    };
    for (const auto& [column, colour] : colours)
        EXPECT_EQ(model->data(model->index(0, column), Qt::BackgroundRole).value<QColor>(), colour) << column;
}

TEST_F(MainWindowTest, CommandBarAndContextMenu) {
    create();
    ASSERT_TRUE(form->FormShow());
    QStringList captions;
    for (QToolButton* item : form->dxWinXPBar1Items) captions << item->text();
    EXPECT_EQ(captions, QStringList({"جديد", "اصلاح", "حذف", "", "چاپ", "", "...درباره", "خروج"}));
    EXPECT_FALSE(form->dxWinXPBar1Items[3]->isEnabled());
    EXPECT_FALSE(form->dxWinXPBar1Items[5]->isEnabled());

    QStringList menu;
    for (QAction* action : form->PopupMenu1->actions()) menu << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(menu, QStringList({"جديد", "اصلاح", "حذف", "-", "چاپ"}));

    EXPECT_EQ(form->SidePanel->width(), 103);
    EXPECT_EQ(form->ClockPlace->size(), QSize(93, 143));
    EXPECT_EQ(form->Image1->size(), QSize(93, 48));

    // New runs its command, then the tabs are rebuilt so a new herd gets its tab.
    int ran = 0;
    form->NewCommand = [&] {
        ++ran;
        addRecord("55");
    };
    form->PopupMenu1->actions()[0]->trigger();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(tabs().contains("55"));
    // Edit rebuilds them too: a changed herd code gets its tab.
    form->EditCommand = [&] { addRecord("66"); };
    form->dxWinXPBar1Items[1]->click();
    EXPECT_TRUE(tabs().contains("66"));

    bool exited = false;
    form->ExitCommand = [&] { exited = true; };
    form->dxWinXPBar1Items[7]->click();
    EXPECT_TRUE(exited);
}

// A clerk works without the mouse: the record commands answer their keys (the list's own keys
// only in the list, never in the find box), Tab leaves the list for the side panel, each key is
// shown beside its caption, and F1 lists every key.
TEST_F(MainWindowTest, RecordCommandsAnswerTheirKeysAndF1ListsThemAll) {
    create();
    form->resize(900, 700);
    form->show();
    ASSERT_TRUE(dm->TVascor.isOpen());
    addRecord("7");
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    int news = 0, edits = 0, prints = 0;
    form->NewCommand = [&] { ++news; };
    form->EditCommand = [&] { ++edits; };
    form->PrintCommand = [&] { ++prints; };
    const QString deleteQuestion = QStringLiteral("ركورد با شماره ثبت (خالي) و نام گوساله (خالي) حذف مي شود.\nآيا براي حذف اطمينان داريد؟");
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool inList;  // else in the find box
        int news, edits, prints, deleteQuestions;
    } keys[] = {
        {"Insert in the list", Qt::Key_Insert, Qt::NoModifier, true, 1, 0, 0, 0},
        {"Ctrl+N in the find box", Qt::Key_N, Qt::ControlModifier, false, 1, 0, 0, 0},
        {"F2 in the find box", Qt::Key_F2, Qt::NoModifier, false, 0, 1, 0, 0},
        {"Enter in the list", Qt::Key_Return, Qt::NoModifier, true, 0, 1, 0, 0},
        {"keypad Enter in the list", Qt::Key_Enter, Qt::KeypadModifier, true, 0, 1, 0, 0},
        {"Enter in the find box", Qt::Key_Return, Qt::NoModifier, false, 0, 0, 0, 0},
        {"Delete in the list", Qt::Key_Delete, Qt::NoModifier, true, 0, 0, 0, 1},
        {"Delete in the find box", Qt::Key_Delete, Qt::NoModifier, false, 0, 0, 0, 0},
        {"Ctrl+P in the list", Qt::Key_P, Qt::ControlModifier, true, 0, 0, 1, 0},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        news = edits = prints = 0;
        messages.clear();
        messages.answerNext(1);  // "خير": the record stays
        QWidget* target = k.inList ? static_cast<QWidget*>(form->DBGrid1) : form->FindBox;
        target->setFocus();
        QTest::keyClick(target, k.key, k.modifiers);
        EXPECT_EQ(news, k.news);
        EXPECT_EQ(edits, k.edits);
        EXPECT_EQ(prints, k.prints);
        EXPECT_EQ(messages.texts().count(deleteQuestion), k.deleteQuestions);
        EXPECT_EQ(dm->TVascor.rowCount(), 1);
    }

    // Tab leaves the list for the command bar, where Space runs the command.
    form->DBGrid1->setFocus();
    news = 0;
    QTest::keyClick(form->DBGrid1, Qt::Key_Tab);
    ASSERT_TRUE(form->SidePanel->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(QApplication::focusWidget(), form->dxWinXPBar1Items[0]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(news, 1);

    const auto keyBeside = [&](int item) {
        const QLabel* key = form->dxWinXPBar1Items[item]->findChild<QLabel*>(QStringLiteral("KeyBesideCaption"));
        return key ? key->text() : QString();
    };
    EXPECT_EQ(keyBeside(0), QStringLiteral("Ins"));
    EXPECT_EQ(keyBeside(1), QStringLiteral("F2"));
    EXPECT_EQ(keyBeside(2), QStringLiteral("Del"));
    EXPECT_EQ(keyBeside(4), QStringLiteral("Ctrl+P"));
    EXPECT_EQ(form->dxWinXPBar1Items[0]->text(), QStringLiteral("جديد"));  // the caption itself stays

    QTest::keyClick(form->DBGrid1, Qt::Key_F1);
    auto* window = form->findChild<ShortcutsWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    const auto iso = [](const char* key) { return QChar(0x2068) + QString::fromLatin1(key) + QChar(0x2069); };
    const QString either = QStringLiteral(" يا ");
    const QList<ShortcutLine> expected = {
        {QStringLiteral("جديد"), iso("Ins") + either + iso("Ctrl+N")},
        {QStringLiteral("اصلاح"), iso("F2") + either + iso("Return") + either + iso("Enter")},
        {QStringLiteral("حذف"), iso("Del")},
        {QStringLiteral("چاپ"), iso("Ctrl+P")},
        {QStringLiteral("جستجو"), iso("Ctrl+F")},
        {QStringLiteral("پاك كردن جستجو"), iso("Esc")},
        {QStringLiteral("فهرست كليدها"), iso("F1")},
        // The entry form's and the picker's own.
        {QStringLiteral("فرم شناسنامه: كادر بعد (در آخرين كادر: قبول)"), iso("Return")},
        {QStringLiteral("فرم شناسنامه: انصراف"), iso("Esc")},
        {QStringLiteral("فرم شناسنامه: انتخاب پدر از كاتالوگ (در كادرهاي پدر)"), iso("F4") + either + iso("Alt+Down")},
        {QStringLiteral("كاتالوگ اسپرم: گاو بعد و قبل"), iso("Down") + either + iso("Up")},
        {QStringLiteral("كاتالوگ اسپرم: انتخاب گاو"), iso("Return")},
        {QStringLiteral("كاتالوگ اسپرم: انصراف"), iso("Esc")},
    };
    const QList<ShortcutLine> listed = window->lines();
    for (const ShortcutLine& line : expected)
        EXPECT_TRUE(listed.contains(line)) << line.command.toStdString() << ": " << line.keys.toStdString();
    form->hide();
}

TEST_F(MainWindowTest, OfficeCommandsJoinTheToolsGroupTheMenuAndTheirShortcut) {
    create();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_TRUE(form->OfficeBar->isHidden());  // no office command yet
    int ran = 0;
    QToolButton* item = form->addOfficeCommand("خروجي اكسل", QKeySequence("Ctrl+E"), [&] { ++ran; });
    form->addOfficeCommand("پشتيبان گيري", QKeySequence(), [&] { ran += 10; });
    EXPECT_FALSE(form->OfficeBar->isHidden());
    EXPECT_EQ(form->OfficeBar->findChild<QLabel*>()->text(), "ابزار");

    QStringList menu;
    for (QAction* action : form->PopupMenu1->actions()) menu << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(menu, QStringList({"جديد", "اصلاح", "حذف", "-", "چاپ", "-", "خروجي اكسل", "پشتيبان گيري"}));

    item->click();
    form->PopupMenu1->actions().last()->trigger();
    QTest::keyClick(form->DBGrid1, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(ran, 12);

    // Captions too long for the panel's width are broken between words, never cut.
    for (const char* caption : {"ركوردهاي حذف شده", "مشخصات صادر كننده", "درخواست هاي اصلاح"}) {
        QToolButton* button = form->addOfficeCommand(QString::fromUtf8(caption), QKeySequence(), [] {});
        QCoreApplication::processEvents();
        EXPECT_EQ(button->text().replace(QLatin1Char('\n'), QLatin1Char(' ')), QString::fromUtf8(caption));
        EXPECT_LE(button->sizeHint().width(), button->width()) << caption;
    }
    for (QToolButton* button : form->OfficeBar->findChildren<QToolButton*>())
        EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
    if (const QString folder = qEnvironmentVariable("ZARTAV_SCREENS"); !folder.isEmpty())
        form->SidePanel->grab().save(folder + QStringLiteral("/side-panel.png"));
}

// The store taken away under the window (another program renamed the table): the list keeps
// what it showed, the tab strip keeps the tab of the rows shown, and the user is told once.
TEST_F(MainWindowTest, AStoreThatCannotBeReadKeepsTheListAndSaysSoOnce) {
    create();
    ASSERT_TRUE(form->FormShow());
    for (const char* herd : {"12", "12", "7"}) addRecord(herd);
    form->FillTabIt();
    const QString path = programDir.filePath("Data.db");
    auto renameTable = [&](const char* from, const char* to) {
        QSqlDatabase side = QSqlDatabase::addDatabase("QSQLITE", "side");
        side.setDatabaseName(path);
        ASSERT_TRUE(side.open());
        ASSERT_TRUE(QSqlQuery(side).exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to)));
        side.close();
        side = QSqlDatabase();
        QSqlDatabase::removeDatabase("side");
    };
    renameTable("VaskorTemp", "Gone");
    messages.clear();
    for (const char* herd : {"12", "7"}) {
        form->TabControl1->setCurrentIndex(tabs().indexOf(herd));
        QCoreApplication::processEvents();
        EXPECT_EQ(listRows(), 3) << herd;
        EXPECT_EQ(form->TabControl1->currentIndex(), 0) << herd;
        EXPECT_EQ(form->DBGrid1->model()->index(2, 3).data().toString(), "7");
    }
    ASSERT_EQ(messages.boxes().size(), 1) << messages.texts().join("|").toStdString();
    EXPECT_TRUE(messages.boxes()[0].text.startsWith(QStringLiteral("اطلاعات از فايل اطلاعات زير خوانده نشد")))
        << messages.boxes()[0].text.toStdString();
    EXPECT_TRUE(messages.boxes()[0].text.contains(path));

    renameTable("Gone", "VaskorTemp");
    form->TabControl1->setCurrentIndex(tabs().indexOf("12"));
    QCoreApplication::processEvents();
    EXPECT_EQ(listRows(), 2);
    EXPECT_EQ(messages.boxes().size(), 1);
}

namespace {

// The window over a store of either engine, with a second desk saving into it.
class DeskTest : public test::StoreEngineTest {
protected:
    void SetUp() override {
        StoreEngineTest::SetUp();
        if (!store) return;
        registerPictures();
        ASSERT_TRUE(other.Maincon.open(store->address())) << other.Maincon.technicalError().toStdString();
        ASSERT_TRUE(other.TVascor.open());
        ASSERT_TRUE(store->exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
            "INSERT INTO \"VaskorTemp\" (\"ID\", \"شماره ثبت\", \"كد گله\") SELECT i, CAST(i AS TEXT), '1' FROM n")));
        if (GetParam() == test::Engine::PostgreSQL) {
            ASSERT_TRUE(store->exec("SELECT setval(pg_get_serial_sequence('\"VaskorTemp\"', 'ID'), 300)"));
        }
        other.TVascor.refresh();
        form = std::make_unique<TForm1>(dm);
        form->setStoreAddress(store->address());
        form->resize(900, 500);
        form->show();
        ASSERT_TRUE(dm.TVascor.isOpen());
        ASSERT_TRUE(QTest::qWaitFor([&] { return dm.TVascor.rowCount() == 300 && dm.worker().isIdle(); }, 5000));
    }

    void addElsewhere(const QString& herd) {
        ASSERT_TRUE(other.TVascor.insert());
        other.TVascor.setValue(QStringLiteral("كد گله"), herd);
        ASSERT_TRUE(other.TVascor.post());
    }

    bool hasTab(const QString& herd) const {
        for (int i = 0; i < form->TabControl1->count(); ++i)
            if (form->TabControl1->tabText(i) == herd) return true;
        return false;
    }

    test::MessageRecorder messages;
    TDM other;
    // As the program reads: through a worker of its own thread.
    TDM dm{StoreWorker::Mode::Threaded};
    TTools tools;
    std::unique_ptr<TForm1> form;
};

}  // namespace

// Another desk's saves and deletes reach this desk's list and tabs by themselves (within about
// a second), keeping the current record, its selection and the place the list was scrolled to;
// the list behind a record being edited here follows too, and what is typed is not disturbed.
TEST_P(DeskTest, OthersWorkArrivesAndTheListKeepsItsPlace) {
    QTableView* list = form->DBGrid1;
    ASSERT_TRUE(dm.TVascor.setCurrentRow(150));
    const qint64 current = dm.TVascor.id();
    list->scrollTo(list->model()->index(100, 0), QAbstractItemView::PositionAtTop);
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum() / 2);
    const int horizontal = list->horizontalScrollBar()->value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dm.TVascor.idAt(list->rowAt(0)) > 0; }, 2000));
    const qint64 top = dm.TVascor.idAt(list->rowAt(0));

    ASSERT_TRUE(other.TVascor.locateId(5));
    ASSERT_TRUE(other.TVascor.remove());  // a row before the current one
    addElsewhere("2");
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasTab("2") && dm.worker().isIdle(); }, 2000));
    EXPECT_EQ(dm.TVascor.rowCount(), 300);
    EXPECT_EQ(dm.TVascor.id(), current);
    EXPECT_EQ(list->currentIndex().row(), 149);
    EXPECT_EQ(dm.TVascor.idAt(list->rowAt(0)), top);
    EXPECT_EQ(list->horizontalScrollBar()->value(), horizontal);

    ASSERT_TRUE(dm.TVascor.edit());
    dm.TVascor.setValue(QStringLiteral("نام گاوداري"), QStringLiteral("typed"));
    addElsewhere("3");
    EXPECT_TRUE(QTest::qWaitFor([&] { return dm.TVascor.rowCount() == 301 && dm.worker().isIdle(); }, 2000));
    EXPECT_EQ(dm.TVascor.value(QStringLiteral("نام گاوداري")), QStringLiteral("typed"));
    EXPECT_EQ(dm.TVascor.id(), current);
    dm.TVascor.cancel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasTab("3") && dm.worker().isIdle(); }, 2000));
    EXPECT_EQ(dm.TVascor.rowCount(), 301);
    EXPECT_EQ(dm.TVascor.id(), current);
    EXPECT_TRUE(messages.boxes().isEmpty()) << messages.texts().join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, DeskTest, testing::Values(test::Engine::SQLite, test::Engine::PostgreSQL),
                         test::engineName);

// A server the desk cannot use at start: one message naming it (never its password), and the
// window opens as for a damaged file; a role that may only read shows its records read-only.
TEST_F(MainWindowTest, AServerThatCannotServeIsReportedOnceAtStart) {
    std::unique_ptr<test::TestStore> server;
    ZARTAV_REQUIRE_STORE(server, test::Engine::PostgreSQL, false);
    {
        TDM owner;
        ASSERT_TRUE(owner.Maincon.open(server->address()));
        ASSERT_TRUE(owner.TVascor.open());
        ASSERT_TRUE(owner.TVascor.insert());
        owner.TVascor.setValue(kHerd, "12");
        ASSERT_TRUE(owner.TVascor.post());
    }
    ASSERT_TRUE(test::serverAdminExec({"DO $$ BEGIN CREATE ROLE zartav_reader LOGIN; EXCEPTION WHEN duplicate_object "
                                       "OR unique_violation THEN NULL; END $$"}).isEmpty());
    ASSERT_TRUE(server->exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO zartav_reader").arg(server->schemaName())));
    ASSERT_TRUE(server->exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO zartav_reader").arg(server->schemaName())));
    const QString reader = server->addressFor("zartav_reader");
    const struct {
        const char* name;
        QString address;
        QString shown;
        const char* message;
        int rows;
        const char* lineEnd;
    } cases[] = {
        {"unreachable", "postgresql://desk:TopSecret@127.0.0.1:1/farms?connect_timeout=2",
         "postgresql://desk@127.0.0.1:1/farms?connect_timeout=2", "اتصال به سرور اطلاعات زير برقرار نشد", 0, " (باز نشد)"},
        {"read-only role", reader, StoreAddress::parse(reader)->display(), "سرور اطلاعات زير فقط خواندني است", 1,
         " (فقط خواندني)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        create();
        form->setStoreAddress(c.address);
        EXPECT_EQ(form->FormShow(), c.rows > 0);
        ASSERT_EQ(messages.boxes().size(), 1);
        const QString text = messages.boxes()[0].text;
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.message))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.shown));
        EXPECT_FALSE(text.contains("TopSecret"));
        EXPECT_FALSE(text.contains("QPSQL:")) << text.toStdString();  // the driver's wrapper is not the reason
        if (c.rows == 0) {
            EXPECT_TRUE(text.contains(QStringLiteral("در اين نشاني و درگاه سروري پاسخ نمي دهد."))) << text.toStdString();
        }
        // The title and the line under the list name the server and its database, never the password.
        const StoreAddress store = *StoreAddress::parse(c.address);
        const QString host = store.host().isEmpty() ? QStringLiteral("localhost") : store.host();
        const QString line = form->StoreLine->text();
        EXPECT_TRUE(line.startsWith(QStringLiteral("سرور اطلاعات "))) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QString::fromUtf8(c.lineEnd))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("، پايگاه ") + isolatedPath(store.database()))) << line.toStdString();
        EXPECT_TRUE(line.contains(host));
        EXPECT_EQ(form->windowTitle(), QStringLiteral("زرتاو - ") + isolatedPath(store.database() + " @ " + host));
        EXPECT_FALSE(line.contains("TopSecret") || form->windowTitle().contains("TopSecret"));
        EXPECT_EQ(listRows(), c.rows);
        EXPECT_FALSE(QFile::exists(programDir.filePath("Data.db")));
        form.reset();
        dm.reset();
        tools.reset();
        splash.reset();
    }
}

// The window's thread goes on while a store opens (across a district's link that is several
// round trips): it says which store it is opening and asks for a password itself; a failed
// open is one Farsi message and leaves a window that still works.
TEST_F(MainWindowTest, TheWindowGoesOnWhileAServerOpens) {
    std::unique_ptr<test::TestStore> server;
    ZARTAV_REQUIRE_STORE(server, test::Engine::PostgreSQL, false);
    {
        TDM owner;
        ASSERT_TRUE(owner.Maincon.open(server->address()));
    }
    const QString role = qEnvironmentVariable("ZARTAV_PG_PASSWORD_ROLE");
    ASSERT_FALSE(role.isEmpty()) << "the test server names no password role";
    const QString password = QStringLiteral("desk-Pa55 word");
    ASSERT_TRUE(test::serverAdminExec({QStringLiteral("DO $$ BEGIN CREATE ROLE %1 LOGIN; EXCEPTION WHEN duplicate_object "
                                                      "OR unique_violation THEN NULL; END $$").arg(role),
                                       QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(role, password)})
                    .isEmpty());
    ASSERT_TRUE(server->exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(server->schemaName(), role)));
    ASSERT_TRUE(server->exec(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA %1 TO %2").arg(server->schemaName(), role)));
    ASSERT_TRUE(server->exec(QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(server->schemaName(), role)));
    qputenv("PGPASSFILE", programDir.filePath("none").toUtf8());
    // Takes the link and never answers: the open waits out its connect timeout.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const struct {
        const char* name;
        QString address;
        std::optional<QString> answer;  // to the password prompt
        bool opens;
    } cases[] = {
        {"a server that never answers",
         QStringLiteral("postgresql://desk@127.0.0.1:%1/farms?connect_timeout=2").arg(silent.serverPort()), std::nullopt, false},
        {"a server that asks for a password", server->addressFor(role), password, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        create();
        form->setStoreAddress(c.address);
        if (c.answer) messages.inputNext(*c.answer);
        // The store line as the window painted it while the store opened.
        struct Painted : QObject {
            bool opening = true;
            QStringList seen;
            bool eventFilter(QObject* object, QEvent* event) override {
                if (opening && event->type() == QEvent::Paint) seen << static_cast<QLabel*>(object)->text();
                return false;
            }
        } painted;
        form->StoreLine->installEventFilter(&painted);
        form->resize(800, 600);
        form->show();  // the start-up
        painted.opening = false;
        EXPECT_EQ(dm->TVascor.isOpen(), c.opens);
        ASSERT_FALSE(painted.seen.isEmpty());
        const QString& seen = painted.seen.first();
        EXPECT_TRUE(seen.startsWith(QStringLiteral("سرور اطلاعات "))) << seen.toStdString();
        EXPECT_TRUE(seen.endsWith(QStringLiteral(" (در حال باز شدن ...)"))) << seen.toStdString();
        EXPECT_EQ(messages.inputRequests().size(), c.answer ? 1 : 0);
        if (c.opens) {
            EXPECT_TRUE(messages.boxes().isEmpty()) << messages.texts().join("|").toStdString();
            EXPECT_EQ(tabs(), QStringList{QStringLiteral("همه")});
        } else {
            ASSERT_EQ(messages.boxes().size(), 1);
            EXPECT_TRUE(messages.boxes()[0].text.startsWith(QStringLiteral("اتصال به سرور اطلاعات زير برقرار نشد")))
                << messages.boxes()[0].text.toStdString();
            EXPECT_TRUE(form->StoreLine->text().endsWith(QStringLiteral(" (باز نشد)")));
            // Still a window: New says why it cannot start, and another store opens in it.
            messages.clear();
            form->dxWinXPBar1Items0Click();
            EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("سرور اطلاعات باز نيست؛ ركوردي را نمي توان افزود.")});
            EXPECT_TRUE(form->openStore(StoreAddress::file(programDir.filePath("Data.db"))));
            EXPECT_TRUE(dm->TVascor.isOpen());
        }
        form.reset();
        dm.reset();
        tools.reset();
        splash.reset();
    }
    qunsetenv("PGPASSFILE");
}
