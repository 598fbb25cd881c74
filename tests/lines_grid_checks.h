#pragma once
// The order-lines grids of the sale form and the stock editor share one grid: the cases both must pass when the
// program moves the current cell while an editor stays open on another cell.
#include "platform/LinesGrid.h"
#include "platform/MsgBox.h"

#include <QApplication>
#include <QtTest>

struct RefusedAfterMove {
    int editCol = 0;        // the cell whose editor is open (row 0)
    int currentCol = 0;     // the column the program made current meanwhile
    QString typed;          // refused there
    QString message;        // "title|text" of the refusal
    QString kept;           // the cell's value, kept ("W": the water product's number)
    QString retry;          // accepted ("W" as above)
    QPoint after;           // the current cell once the retry's Tab is done
};
Q_DECLARE_METATYPE(RefusedAfterMove)

// Editors of plain cells and of the drop-down column, each with another column current. productNext: the column
// Tab goes to from the product (the forms differ in their tab stops).
inline void refusedAfterMoveData(int productNext)
{
    QTest::addColumn<RefusedAfterMove>("c");
    QTest::newRow("quantity, current on the product")
        << RefusedAfterMove{4, 0, "0", "数量|商品数量必须为数字，且不能为0！", "1", "2", QPoint(1, 0)};
    QTest::newRow("price, current on the product")
        << RefusedAfterMove{3, 0, "abc", "价格|商品价格必须为数字，且不能为0！", "12.5", "9", QPoint(0, 4)};
    QTest::newRow("product, current on the price")
        << RefusedAfterMove{0, 3, "999", "商品编号|产品编号不存在或已被禁用，请重新输入!", "W", "W", QPoint(0, productNext)};
    QTest::newRow("product, current on the quantity")
        << RefusedAfterMove{0, 4, "999", "商品编号|产品编号不存在或已被禁用，请重新输入!", "W", "W", QPoint(0, productNext)};
}

// On a shown grid whose row 0 holds the water product: the editor opens on c.editCol while c.currentCol is
// current; the refused value and Tab stay in the editor's own cell, current again, its value kept; the retry and
// Tab go on from there.
inline void checkRefusedAfterMove(LinesGrid* g, const RefusedAfterMove& c, qint64 water)
{
    const QString w = QString::number(water);
    auto text = [&](const QString& t) { return t == QLatin1String("W") ? w : t; };
    auto typeAndTab = [](const QString& t) {
        QWidget* editor = QApplication::focusWidget();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, t);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    };
    auto editing = [g] { return g->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != g; };
    MsgBox::clearRecorded();
    g->setFocus();
    g->setCurrentCell(0, c.currentCol);
    g->edit(g->model()->index(0, c.editCol));
    QVERIFY(editing());
    QCOMPARE(g->currentIndex().column(), c.currentCol);
    typeAndTab(c.typed);
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    QCOMPARE(MsgBox::recorded()[0].title + QLatin1Char('|') + MsgBox::recorded()[0].text, c.message);
    QCOMPARE(g->currentIndex(), g->model()->index(0, c.editCol));
    QVERIFY(editing());   // its editor, still open
    QCOMPARE(g->cell(0, c.editCol), text(c.kept));
    MsgBox::clearRecorded();
    typeAndTab(text(c.retry));
    QVERIFY(MsgBox::recorded().empty());
    QCOMPARE(QPoint(g->currentIndex().row(), g->currentIndex().column()), c.after);
    QCOMPARE(g->cell(0, 0), w);
}
