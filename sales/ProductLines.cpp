/*
 * Ties a lines grid to sale products through six columns: code, name, unit, price, quantity and
 * money. It checks each edit before the grid accepts it, recomputes the money afterwards, and
 * reads the lines back as values and totals. The constructor installs callbacks on the grid and
 * the destructor removes them. SetUp shapes the grid and loads the drop-down of active products. A
 * typed code fills its line from the Product table.
 */
#include "ProductLines.h"

#include "core/InputCheck.h"
#include "core/mDatabase.h"
#include "platform/LinesGrid.h"
#include "platform/MsgBox.h"
#include <QToolTip>
#include <limits>

namespace {
// Prices beyond this cannot be multiplied by a line quantity within the stored amount's range.
const Currency kMaxPrice = Currency::fromInt(1000000000);

void refuse(const QString& text, const QString& title) { MsgBox::Show(text, MsgBox::Critical, title); }

// The product key a code names: a whole number within the key's range, typed without a fraction.
bool productKey(const QString& code, qint64* id)
{
    return ParseKey(code, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), id);
}
}  // namespace

ProductLines::ProductLines(LinesGrid* grid, QuantityRange range, std::function<void()> changed)
    : mGrid(grid), mRange(std::move(range))
{
    // The lambda captures this, which is why the destructor clears it.
    mGrid->beforeColUpdate = [this](int row, int col, const QString& text) { return BeforeColUpdate(row, col, text); };
    mGrid->formatText = &ProductLines::FormatText;
    // The connection is kept so the destructor can cut it. Because mGrid is the context object,
    // the connection also ends if the grid is destroyed first.
    mAfterUpdate = QObject::connect(mGrid, &LinesGrid::afterColUpdate, mGrid,
                                    [this, changed = std::move(changed)](int row, int) {
                                        AfterColUpdate(row);
                                        // Called after the money is recomputed, so the caller sees
                                        // the new amount. An empty function is skipped.
                                        if (changed) changed();
                                    });
}

ProductLines::~ProductLines()
{
    // The grid may outlive the lines while its form is torn down.
    QObject::disconnect(mAfterUpdate);
    mGrid->beforeColUpdate = nullptr;
    mGrid->formatText = nullptr;
}

void ProductLines::SetUp(int rows)
{
    mGrid->setShape(rows, ArrayColumns, ShownColumns);
    mGrid->setColumn(ColCode, QStringLiteral("产品编号"), true, 70);
    mGrid->setColumn(ColName, QStringLiteral("名称"), false, 150);
    mGrid->setColumn(ColUnit, QStringLiteral("规格"), false, 70);
    mGrid->setColumn(ColPrice, QStringLiteral("单价"), true, 80);
    mGrid->setColumn(ColQuantity, QStringLiteral("数量"), true, 70);
    mGrid->setColumn(ColMoney, QStringLiteral("金额"), false, 100);
    // The name, unit and money columns take the tooltip background colour.
    const QColor tip = QToolTip::palette().color(QPalette::ToolTipBase);
    for (int c : {ColName, ColUnit, ColMoney}) mGrid->setColumnBackground(c, tip);
    for (int c : {ColPrice, ColMoney}) mGrid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    mGrid->setCustomDisplay(ColMoney, true);

    QVector<QStringList> products;
    // Lists only products with Status '1', ordered by ID. If the query fails, the drop-down stays
    // empty.
    if (RecordSetPtr rs = OpenRecordset(Sql("Select * from Product where Status='1' order by ID")))
        for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
            products.push_back({rs->text(QStringLiteral("ID")), rs->text(QStringLiteral("Name")),
                                rs->text(QStringLiteral("Unit")), rs->amount(QStringLiteral("Price")).toString()});
    mGrid->setDropDown(ColCode,
                       {QStringLiteral("产品编号"), QStringLiteral("产品名称"), QStringLiteral("单位"), QStringLiteral("价格")},
                       products);
}

bool ProductLines::FillProductInfoByID(int row, const QString& code)
{
    // A blank code clears the name through the money but leaves the code cell itself alone.
    if (code.trimmed().isEmpty()) {
        for (int c = ColName; c <= ColMoney; ++c) mGrid->setCell(row, c, QString());
        return true;
    }
    qint64 productId = 0;
    // A code that is not a whole number in range fails here. A missing or disabled product fails
    // at the lookup below.
    if (!productKey(code, &productId)) return false;
    RecordSetPtr rs = OpenRecordset(Sql("select * from Product where Status='1' and ID=?", {productId}));
    if (!rs || rs->isEOF()) return false;
    const QString price = rs->amount(QStringLiteral("Price")).toString();
    mGrid->setCell(row, ColName, rs->text(QStringLiteral("Name")));
    mGrid->setCell(row, ColUnit, rs->text(QStringLiteral("Unit")));
    mGrid->setCell(row, ColPrice, price);
    // The quantity is reset to 1, so the money starts equal to the price.
    mGrid->setCell(row, ColQuantity, QStringLiteral("1"));
    mGrid->setCell(row, ColMoney, price);
    return true;
}

bool ProductLines::BeforeColUpdate(int row, int col, const QString& text)
{
    switch (col) {
    case ColCode:
        // A blank code clears the whole line, including the code cell.
        if (text.trimmed().isEmpty()) {
            for (int c = ColCode; c <= ColMoney; ++c) mGrid->setCell(row, c, QString());
            return true;
        }
        if (FillProductInfoByID(row, text)) return true;
        refuse(QStringLiteral("产品编号不存在或已被禁用，请重新输入!"), QStringLiteral("商品编号"));
        return false;
    case ColPrice: {
        Currency v;
        // Zero is refused. Negative prices pass if they lie within ±kMaxPrice; for example, -5 is
        // accepted.
        if (!ParseNumber(text, &v) || v.isZero()) {
            refuse(QStringLiteral("商品价格必须为数字，且不能为0！"), QStringLiteral("价格"));
            return false;
        }
        if (v > kMaxPrice || v < -kMaxPrice) {
            refuse(QStringLiteral("商品价格超出允许范围！"), QStringLiteral("价格"));
            return false;
        }
        return true;
    }
    case ColQuantity: {
        Currency v;
        if (!ParseNumber(text, &v) || v.isZero()) {
            refuse(QStringLiteral("商品数量必须为数字，且不能为0！"), QStringLiteral("数量"));
            return false;
        }
        // The parsed value is reduced to a whole quantity before the range test, the same
        // reduction that Lines() applies.
        const qint64 q = WholeQuantity(v);
        if (q < mRange.min || q > mRange.max) {
            refuse(mRange.message, QStringLiteral("数量"));
            return false;
        }
        return true;
    }
    default: return true;
    }
}

void ProductLines::AfterColUpdate(int row)
{
    // Lines without a code keep whatever money cell they have.
    if (mGrid->cell(row, ColCode).trimmed().isEmpty()) return;
    // For example, a quantity of 3 at a price of 12.50 gives 37.50.
    mGrid->setCell(row, ColMoney,
                   (NumberValue(mGrid->cell(row, ColQuantity)) * NumberValue(mGrid->cell(row, ColPrice))).toString());
}

QString ProductLines::FormatMoney(const QString& value)
{
    const Currency v = NumberValue(value);
    // Zero or negative amounts show as "0", without the currency sign.
    if (v <= Currency()) return QStringLiteral("0");
    QString text = v.toFixed(2, true);
    // For example, 0.50 becomes ".50" and then "￥.50".
    if (text.startsWith(QLatin1String("0."))) text.remove(0, 1);   // no digit before the point: ￥.50
    return QStringLiteral("￥") + text;
}

std::vector<ProductLines::Line> ProductLines::Lines() const
{
    std::vector<Line> lines;
    // Rows with a blank code are skipped, but each Line keeps its grid row in row.
    for (int r = 0; r < mGrid->rows(); ++r) {
        const QString code = mGrid->cell(r, ColCode).trimmed();
        if (code.isEmpty()) continue;
        Line l;
        l.row = r;
        // The code is parsed again here, and the result of the parse is not checked.
        productKey(code, &l.productId);
        l.price = NumberValue(mGrid->cell(r, ColPrice));
        l.quantity = NumberValue(mGrid->cell(r, ColQuantity));
        l.wholeQuantity = WholeQuantity(l.quantity);
        l.money = NumberValue(mGrid->cell(r, ColMoney));
        lines.push_back(l);
    }
    return lines;
}

ProductLines::Totals ProductLines::Sum() const
{
    Totals t;
    // anyLine becomes true when any row has a code.
    for (const Line& l : Lines()) {
        t.anyLine = true;
        t.quantity += l.wholeQuantity;
        // Adds up the money cells as shown rather than recomputing price times quantity; the
        // quantity total uses the whole quantities.
        t.money += l.money;
    }
    return t;
}
