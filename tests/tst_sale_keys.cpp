// The sale form as an operator drives it: real key presses and mouse clicks on the shown window. Focus after
// opening, saving and "重置"; paths through the customer boxes and the lines grid; Enter in the grid; refused
// cells; the address list under the address box; the layout of the form and of the customer editor.
#include "Engines.h"
#include "TestDb.h"
#include "TypeText.h"
#include "core/Globals.h"
#include "masterdata/frmCustomer.h"
#include "mDatabase.h"
#include "platform/LinesGrid.h"
#include "platform/MsgBox.h"
#include "lines_grid_checks.h"
#include "sale_fixture.h"
#include "sales/frmSale.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using Engine = TestDb::Engine;

namespace {

SaleFixture F;

QStringList texts()
{
    QStringList out;
    for (const auto& b : MsgBox::recorded()) out << b.title + QLatin1Char('|') + b.text;
    return out;
}

QWidget* focus() { return QApplication::focusWidget(); }

QString focusName()
{
    QWidget* w = focus();
    frmSale* f = frmSale::existing();
    if (!w) return QStringLiteral("(none)");
    if (f && f->dbgDetail->isAncestorOf(w)) {
        const QModelIndex c = f->dbgDetail->currentIndex();
        return QStringLiteral("grid %1,%2%3").arg(c.row()).arg(c.column()).arg(w == f->dbgDetail ? "" : " editing");
    }
    return w->objectName();
}

QPoint currentCell(LinesGrid* g) { return QPoint(g->currentIndex().row(), g->currentIndex().column()); }

// Presses keys as the keyboard does: each goes to the widget that has the focus at that moment.
// "t:text" types text ("W" and "M" stand for the water and mineral product numbers, "~" for a blank),
// otherwise a key name.
void press(const QString& script)
{
    for (const QString& token : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QWidget* w = focus();
        QVERIFY2(w, qPrintable(QStringLiteral("no focus before ") + token));
        if (token.startsWith(QLatin1String("t:"))) {
            QString text = token.mid(2);
            if (text == QLatin1String("W")) text = QString::number(F.water);
            if (text == QLatin1String("M")) text = QString::number(F.mineral);
            text.replace(QLatin1Char('~'), QLatin1Char(' '));
            typeText(w, text);
            continue;
        }
        static const QHash<QString, Qt::Key> keys = {{"Enter", Qt::Key_Return}, {"Tab", Qt::Key_Tab},
                                                     {"Backtab", Qt::Key_Backtab}, {"Down", Qt::Key_Down},
                                                     {"Up", Qt::Key_Up},         {"Esc", Qt::Key_Escape}};
        QVERIFY2(keys.contains(token), qPrintable(token));
        QTest::keyClick(w, keys[token], token == QLatin1String("Backtab") ? Qt::ShiftModifier : Qt::NoModifier);
    }
}

// The one sale form, loaded in new mode and shown active, the focus where the opening puts it.
frmSale* openForm()
{
    frmSale* f = frmSale::instance();
    f->mActionType = 1;
    f->mCurID = 0;
    if (!f->Form_Load()) return nullptr;
    f->show();
    // The offscreen platform leaves a window hidden by the last test active in its own eyes: make it so here too.
    QApplication::setActiveWindow(f);
    if (!QTest::qWaitForWindowActive(f) || QApplication::activeWindow() != f) return nullptr;
    return f;
}

qint64 saleCount() { return countRows(Sql("select ID from Sale")); }

}  // namespace

class tst_sale_keys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        MsgBox::startRecording();
        gCurrentUserID = 1;
    }
    void init()
    {
        MsgBox::clearRecorded();
        Modal::setHandler(nullptr);
    }
    void cleanup()
    {
        if (frmSale* f = frmSale::existing()) f->hide();
    }
    void cleanupTestCase()
    {
        Modal::setHandler(nullptr);
        gConnection.reset();
        MsgBox::stopRecording();
    }

    void focusAfterOpenSaveAndReset();
    void keyboardPaths_data();
    void keyboardPaths();
    void refusedCellKeepsFocus_data();
    void refusedCellKeepsFocus();
    void refusedCellLeftByMouse();
    void refusedCellAfterCurrentMoved_data();
    void refusedCellAfterCurrentMoved();
    void addressListByKeyboard();
    void layout();
    void trailingBlankAddress_data() { addEngines(); }
    void trailingBlankAddress();
};

void tst_sale_keys::focusAfterOpenSaveAndReset()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmSale* f = openForm();
    QVERIFY(f);
    QTRY_COMPARE(focusName(), QStringLiteral("txtCustAccount"));
    QCOMPARE(currentCell(f->dbgDetail), QPoint(0, 0));

    // An order taken from the keyboard alone: account, lines, then Tab out of the grid and Enter saves.
    press("t:101 Enter t:W Tab t:2 Enter t:M Tab t:1 Enter Tab");
    QCOMPARE(focusName(), QStringLiteral("cmbSender"));
    QCOMPARE(saleCount(), 0);
    press("Enter");
    QCOMPARE(texts(), QStringList());
    QCOMPARE(saleCount(), 1);
    QCOMPARE(GetFieldByID(f->mCurID, "Sale", "CustomerID").toLongLong(), F.custA);
    QCOMPARE(GetFieldByID(f->mCurID, "Sale", "TotalAmount").toDouble(), 3.0);
    QCOMPARE(focusName(), QStringLiteral("txtCustAccount"));
    QCOMPARE(currentCell(f->dbgDetail), QPoint(0, 0));
    QCOMPARE(f->txtCustAccount->text(), QStringLiteral("101"));

    // The next order for the same customer: Enter, and the product number lands in the product cell.
    press("Enter t:M Tab");
    QCOMPARE(f->detailCell(0, 0), QString::number(F.mineral));
    QCOMPARE(f->detailCell(0, 4), QStringLiteral("1"));

    // "重置" by the mouse: the same start again.
    QTest::mouseClick(f->btnReset, Qt::LeftButton);
    QCOMPARE(focusName(), QStringLiteral("txtCustAccount"));
    QCOMPARE(currentCell(f->dbgDetail), QPoint(0, 0));
    QCOMPARE(f->detailCell(0, 0), QString());
    QCOMPARE(saleCount(), 1);
}

void tst_sale_keys::keyboardPaths_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("focus");       // where the focus ends
    QTest::addColumn<QStringList>("row1");    // product, price, quantity of row 1
    QTest::addColumn<QStringList>("row2");
    QTest::addColumn<int>("saved");

    const QStringList none = {"", "", ""};
    const QString w = QStringLiteral("W");
    QTest::newRow("account, Enter, product, Tab, quantity, Enter")
        << "t:101 Enter t:W Tab t:3 Enter" << "grid 1,0 editing" << QStringList{w, "12.5", "3"} << none << 0;
    QTest::newRow("Enter after the product goes to the quantity")
        << "t:101 Enter t:W Enter t:2 Enter" << "grid 1,0 editing" << QStringList{w, "12.5", "2"} << none << 0;
    QTest::newRow("Enter on an empty line stays in the grid and saves nothing")
        << "t:101 Enter t:W Tab t:3 Enter Enter Enter" << "grid 1,0" << QStringList{w, "12.5", "3"} << none << 0;
    QTest::newRow("Enter without typing walks the stops")
        << "t:101 Enter t:W Tab Enter Enter" << "grid 1,0" << QStringList{w, "12.5", "1"} << none << 0;
    QTest::newRow("Shift+Tab from the quantity reaches the price")
        << "t:101 Enter t:W Tab Backtab t:15 Tab t:2 Tab" << "grid 1,0 editing" << QStringList{w, "15", "2"} << none << 0;
    QTest::newRow("two lines")
        << "t:101 Enter t:W Tab t:2 Enter t:M Tab t:4 Enter" << "grid 2,0 editing" << QStringList{w, "12.5", "2"}
        << QStringList{"M", "8", "4"} << 0;
    QTest::newRow("Tab on an empty line leaves the grid")
        << "t:101 Enter t:W Tab t:2 Enter Tab" << "cmbSender" << QStringList{w, "12.5", "2"} << none << 0;
    QTest::newRow("Tab, then Enter presses the default button")
        << "t:101 Enter t:W Tab t:2 Enter Tab Enter" << "txtCustAccount" << none << none << 1;
    QTest::newRow("telephone box, Enter")
        << "Tab t:5550001 Enter t:W Tab t:1 Enter" << "grid 1,0 editing" << QStringList{w, "12.5", "1"} << none << 0;
    QTest::newRow("new address, Enter, saved by Tab to the fee and Enter")
        << "Tab Tab t:光明街8号 Enter t:M Tab t:5 Enter Tab Tab Enter" << "txtCustAccount" << none << none << 1;
}

void tst_sale_keys::keyboardPaths()
{
    QFETCH(QString, keys);
    QFETCH(QString, focus);
    QFETCH(QStringList, row1);
    QFETCH(QStringList, row2);
    QFETCH(int, saved);
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmSale* f = openForm();
    QVERIFY(f);
    QTRY_COMPARE(focusName(), QStringLiteral("txtCustAccount"));
    press(keys);
    QCOMPARE(texts(), QStringList());
    QCOMPARE(focusName(), focus);
    auto product = [](const QString& p) {
        return p == QLatin1String("W") ? QString::number(F.water) : p == QLatin1String("M") ? QString::number(F.mineral) : p;
    };
    QCOMPARE((QStringList{f->detailCell(0, 0), f->detailCell(0, 3), f->detailCell(0, 4)}),
             (QStringList{product(row1[0]), row1[1], row1[2]}));
    QCOMPARE((QStringList{f->detailCell(1, 0), f->detailCell(1, 3), f->detailCell(1, 4)}),
             (QStringList{product(row2[0]), row2[1], row2[2]}));
    QCOMPARE(saleCount(), qint64(saved));
}

void tst_sale_keys::refusedCellKeepsFocus_data()
{
    QTest::addColumn<QString>("keys");          // after the account and Enter
    QTest::addColumn<QString>("message");
    QTest::addColumn<QPoint>("cell");           // the refused cell, still current with its editor
    QTest::addColumn<QString>("kept");          // its value
    QTest::addColumn<QString>("retry");         // keys that then get through
    QTest::addColumn<QPoint>("after");

    QTest::newRow("price 0, Tab") << "t:W Tab Backtab t:0 Tab" << "价格|商品价格必须为数字，且不能为0！" << QPoint(0, 3)
                                  << "12.5" << "t:15 Tab" << QPoint(0, 4);
    QTest::newRow("price abc, Enter") << "t:W Tab Backtab t:abc Enter" << "价格|商品价格必须为数字，且不能为0！"
                                      << QPoint(0, 3) << "12.5" << "t:9 Enter" << QPoint(0, 4);
    QTest::newRow("quantity 0, Enter") << "t:W Tab t:0 Enter" << "数量|商品数量必须为数字，且不能为0！" << QPoint(0, 4)
                                       << "1" << "t:2 Enter" << QPoint(1, 0);
    QTest::newRow("unknown product, Tab") << "t:999 Tab" << "商品编号|产品编号不存在或已被禁用，请重新输入!"
                                          << QPoint(0, 0) << "" << "t:W Tab" << QPoint(0, 4);
}

void tst_sale_keys::refusedCellKeepsFocus()
{
    QFETCH(QString, keys);
    QFETCH(QString, message);
    QFETCH(QPoint, cell);
    QFETCH(QString, kept);
    QFETCH(QString, retry);
    QFETCH(QPoint, after);
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmSale* f = openForm();
    QVERIFY(f);
    QTRY_COMPARE(focusName(), QStringLiteral("txtCustAccount"));
    press("t:101 Enter " + keys);
    QCOMPARE(texts(), QStringList{message});
    QCOMPARE(focusName(), QStringLiteral("grid %1,%2 editing").arg(cell.x()).arg(cell.y()));
    QCOMPARE(f->detailCell(cell.x(), cell.y()), kept);
    QCOMPARE(saleCount(), 0);
    MsgBox::clearRecorded();
    press(retry);
    QCOMPARE(texts(), QStringList());
    QCOMPARE(currentCell(f->dbgDetail), after);
}

// A refused value left by a click on another cell: the message, then back to the refused cell's editor.
void tst_sale_keys::refusedCellLeftByMouse()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmSale* f = openForm();
    QVERIFY(f);
    QTRY_COMPARE(focusName(), QStringLiteral("txtCustAccount"));
    press("t:101 Enter t:W Tab t:0");
    LinesGrid* g = f->dbgDetail;
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(1, 0)).center());
    QCOMPARE(texts(), QStringList{"数量|商品数量必须为数字，且不能为0！"});
    QTRY_COMPARE(focusName(), QStringLiteral("grid 0,4 editing"));
    QCOMPARE(f->detailCell(0, 4), QStringLiteral("1"));
}

// The program moves the current cell while an editor stays open on another cell (as a call filling the form
// may): Tab and a refused value work on the editor's own cell.
void tst_sale_keys::refusedCellAfterCurrentMoved_data() { refusedAfterMoveData(4); }

void tst_sale_keys::refusedCellAfterCurrentMoved()
{
    QFETCH(RefusedAfterMove, c);
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmSale* f = openForm();
    QVERIFY(f);
    QTRY_COMPARE(focusName(), QStringLiteral("txtCustAccount"));
    press("t:101 Enter t:W Tab Esc");
    checkRefusedAfterMove(f->dbgDetail, c, F.water);
}

// Down in the address box looks up what was typed, then the list under the box takes the focus; Up, Down
// and Enter choose there. The list lies over the form: the grid and the window keep their size and place.
void tst_sale_keys::addressListByKeyboard()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    addTestCustomer(QStringLiteral("光明路5号"), QStringLiteral("5557777"), 401);
    addTestCustomer(QStringLiteral("光明路6号"), QStringLiteral("5556666"), 402);
    SetSysValue("SearchAddress", "1");
    frmSale* f = openForm();
    QVERIFY(f);
    const QRect gridBefore = f->dbgDetail->geometry();
    const QSize formBefore = f->size();
    AddressList* l = f->dtlCustomer;

    press("Tab Tab t:光明");
    QCOMPARE(focusName(), QStringLiteral("txtCustAddress"));
    QVERIFY(l->isVisible());
    QCOMPARE(l->count(), 2);
    const QPoint under = f->txtCustAddress->mapTo(l->parentWidget(), QPoint(0, f->txtCustAddress->height()));
    QCOMPARE(l->geometry().topLeft(), under);
    QCOMPARE(l->width(), f->txtCustAddress->width());
    QCOMPARE(f->dbgDetail->geometry(), gridBefore);
    QCOMPARE(f->size(), formBefore);
    press("Esc");   // closes the list, not the form
    QVERIFY(!l->isVisible());
    QVERIFY(f->isVisible());
    press("t:路");
    QVERIFY(l->isVisible());

    press("Down");
    QCOMPARE(focusName(), QStringLiteral("dtlCustomer"));
    QVERIFY(l->isVisible());
    QCOMPARE(l->currentRow(), 0);
    QCOMPARE(f->txtCustAccount->text(), QString());   // "光明" itself is nobody's address
    press("Down");
    QCOMPARE(l->currentRow(), 1);
    press("Down Up");
    QCOMPARE(l->currentRow(), 0);
    const QString picked = l->text(0);
    press("Enter");
    QVERIFY(!l->isVisible());
    QCOMPARE(f->txtCustAddress->text(), picked);
    QCOMPARE(f->txtCustAccount->text(), picked == QStringLiteral("光明路5号") ? QStringLiteral("401") : QStringLiteral("402"));
    QCOMPARE(focusName(), QStringLiteral("grid 0,0"));
    QCOMPARE(f->dbgDetail->geometry(), gridBefore);

    // Esc in the list goes back to the address box; the form stays open.
    QTest::mouseClick(f->txtCustAddress, Qt::LeftButton);
    QCOMPARE(focusName(), QStringLiteral("txtCustAddress"));
    f->txtCustAddress->selectAll();
    press("t:光明路 Down");
    QCOMPARE(focusName(), QStringLiteral("dtlCustomer"));
    press("Esc");
    QVERIFY(f->isVisible());
    QVERIFY(!l->isVisible());
    QCOMPARE(focusName(), QStringLiteral("txtCustAddress"));

    // Down on an address that is a customer's: the lookup of the leave handler fills the customer first.
    f->txtCustAddress->selectAll();
    press("t:光明路6号 Down");
    QCOMPARE(f->txtCustAccount->text(), QStringLiteral("402"));
    QCOMPARE(focusName(), QStringLiteral("dtlCustomer"));
    QCOMPARE(f->size(), formBefore);
}

void tst_sale_keys::layout()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    const qint64 rich = addTestCustomer(QStringLiteral("富路1号"), QString(), 501);
    ExecuteSQL(Sql("insert into Sale(CustomerID,TotalAmount,TotalMoney,TotalContainer,InMoney,CreateDate) "
                   "values (?,123456,123456.75,7,0,?)",
                   {rich, QDate(2026, 1, 2)}));
    frmSale* f = openForm();
    QVERIFY(f);
    const Qt::WindowFlags flags = f->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(f->minimumSize(), f->maximumSize());
    // Centred (a window manager adds its frame a little later: a few pixels either way).
    const QRect screen = f->screen()->availableGeometry();
    QTRY_VERIFY(qAbs(f->frameGeometry().center().x() - screen.center().x()) <= 16);
    QTRY_VERIFY(qAbs(f->frameGeometry().center().y() - screen.center().y()) <= 16);

    LinesGrid* g = f->dbgDetail;
    QVERIFY(g->rowViewportPosition(2) + g->rowHeight(2) <= g->viewport()->height());   // all three rows shown
    press("t:501 Enter");
    for (QLineEdit* b : {f->txtHistoryAmount, f->txtHistoryMoney, f->txtHistoryContainerBalance,
                         f->txtHistoryMoneyBalance, f->txtHistoryTimes}) {
        const int room = b->contentsRect().width() - 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4;
        QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) <= room, qPrintable(b->objectName() + ": " + b->text()));
    }
    QCOMPARE(f->txtHistoryMoney->text(), QStringLiteral("123456.75"));

    // The customer editor: fixed size, no minimise or maximise, centred on the form.
    QRect editorFrame;
    bool editorFixed = false;
    Qt::WindowFlags editorFlags;
    Modal::setHandler([&](QWidget* w) {
        w->show();
        editorFrame = w->frameGeometry();
        editorFixed = w->minimumSize() == w->maximumSize();
        editorFlags = w->windowFlags();
        return 0;
    });
    QTest::mouseClick(f->btnAddCustomer, Qt::LeftButton);
    QVERIFY(editorFixed);
    QVERIFY(!(editorFlags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(qAbs(editorFrame.center().x() - f->frameGeometry().center().x()) <= 16);
    QVERIFY(qAbs(editorFrame.center().y() - f->frameGeometry().center().y()) <= 16);
}

// An address typed with blanks at its ends is one address with the same one without them: through "新开户",
// through the save, and against a customer stored with a blank before addresses were normalised.
void tst_sale_keys::trailingBlankAddress()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    F = seedSaleFixture();
    // Stored so by an earlier version; stays as it is.
    const qint64 old = addTestCustomer(QStringLiteral("人民路3号 "), QStringLiteral("5553333"), 301);
    frmSale* f = openForm();
    QVERIFY(f);
    QTRY_COMPARE(focusName(), QStringLiteral("txtCustAccount"));

    // "新开户" with a trailing blank in the address.
    press("Tab t:5554444 Tab t:建设路7号\u3000~");
    QCOMPARE(f->txtCustAddress->text(), QStringLiteral("建设路7号\u3000 "));
    Modal::setHandler([](QWidget* w) {
        auto* editor = qobject_cast<frmCustomer*>(w);
        if (!editor) return 0;
        w->show();
        QTest::mouseClick(editor->btnSave, Qt::LeftButton);
        QTest::mouseClick(editor->btnExit, Qt::LeftButton);
        return 0;
    });
    QTest::mouseClick(f->btnAddCustomer, Qt::LeftButton);
    const qint64 created = GetCustomerIDByAccount(f->txtCustAccount->text());
    QVERIFY(created > 0);
    QCOMPARE(GetFieldByID(created, "Customer", "Address"), QStringLiteral("建设路7号"));
    QCOMPARE(f->txtCustAddress->text(), QStringLiteral("建设路7号"));
    f->txtCustAddress->setText(QStringLiteral(" 建设路7号  "));   // typed again, blanks and all
    f->txtCustAddress->setFocus();
    press("Enter t:M Tab t:2 Enter Tab Enter");
    QCOMPARE(texts(), QStringList());
    QCOMPARE(saleCount(), 1);
    QCOMPARE(GetFieldByID(f->mCurID, "Sale", "CustomerID").toLongLong(), created);

    // The customer stored with a blank is found by the address without it, and keeps its row.
    f->txtCustAccount->clear();
    press("Tab Tab t:人民路3号 Tab");
    QCOMPARE(f->txtCustAccount->text(), QStringLiteral("301"));
    f->txtCustAddress->setText(QStringLiteral("人民路3号"));
    f->txtCustAddress->setFocus();
    press("Enter t:M Tab t:1 Enter Tab Enter");
    QCOMPARE(texts(), QStringList());
    QCOMPARE(saleCount(), 2);
    QCOMPARE(GetFieldByID(f->mCurID, "Sale", "CustomerID").toLongLong(), old);
    QCOMPARE(GetFieldByID(old, "Customer", "Address"), QStringLiteral("人民路3号 "));
    QCOMPARE(countRows(Sql("select ID from Customer where Address like ?", {QStringLiteral("%人民路3号%")})), 1);
    QCOMPARE(countRows(Sql("select ID from Customer where Address like ?", {QStringLiteral("%建设路7号%")})), 1);
}

QTEST_MAIN(tst_sale_keys)
#include "tst_sale_keys.moc"
