/*
 * Builds the sale ticket layout, loads it from its file and fills it from one stored order for
 * ReportRun to print or preview. The built-in layout gives each label a place, and
 * LoadSaleTicketLayout lays the file at SaleTicketPath over it. FillSaleTicket blanks the labels
 * it may leave unset, reads the Sale row and its product lines, and only then writes captions.
 * prepare joins loading and filling and shows the single failure box, so print and preview read
 * the layout file again on every call.
 */
#include "SaleTicket.h"
#include "core/Capital.h"
#include "core/mDatabase.h"
#include "platform/GridPrinter.h"
#include "platform/MsgBox.h"
#include <QApplication>
#include <QCoreApplication>
#include <QDir>

namespace {

// Empty means no redirection: SaleTicketPath then builds the default path.
QString& pathOverride()
{
    static QString path;
    return path;
}

// The section that holds every built-in label.
const QString kHeader = QStringLiteral("PageHeader");

// Labels blanked before the fill; the others are always overwritten by it.
const char* const kBlanked[] = {"txtOperator", "txtSender",   "txtDetail", "txtCustID",
                                "txtCustName", "txtCustPhone", "txtCustType", "txtStation"};
// Each name gets the ticket row number 1 to 3 appended, as in "txtPrice2".
const char* const kLineLabels[] = {"txtLine", "txtProduct", "txtUnit", "txtPrice", "txtAmount", "txtMoney"};

// A name the layout lacks is skipped without an error.
void setText(ReportLayout& layout, const QString& name, const QString& text)
{
    if (ReportLabel* l = layout.label(name)) l->caption = text;
}

// Takes a QDate, a QDateTime, or text whose first ten characters are an ISO date (yyyy-MM-dd, a
// time may follow). Anything else gives an empty text, and the numbers print without leading
// zeros.
QString dateInWords(const QVariant& v)
{
    QDate d;
    if (v.typeId() == QMetaType::QDate) d = v.toDate();
    else if (v.typeId() == QMetaType::QDateTime) d = v.toDateTime().date();
    else d = QDate::fromString(v.toString().left(10), Qt::ISODate);
    if (!d.isValid()) return QString();
    return QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
}

// The trimmed text is an index into the five words; a non-number or a value outside 0 to 4 prints
// blank. The sale form's custTypeText uses the same list.
QString custTypeWord(const QString& type)
{
    static const QStringList kWords{QStringLiteral("未开户"), QStringLiteral("已开户"), QStringLiteral("大客户"),
                                    QStringLiteral("托管户"), QStringLiteral("其它")};
    bool ok = false;
    const int t = type.trimmed().toInt(&ok);
    return ok && t >= 0 && t < kWords.size() ? kWords[t] : QString();
}

// A stored number as plain text ("12.5", "12"); blank for null.
QString numberText(const RecordSet& rs, const QString& field)
{
    return rs.isNull(field) ? QString() : rs.amount(field).toString();
}

// A query of the fill: the connection's error text instead of the helpers' box, so a failed fill is told once.
RecordSetPtr query(const Sql& sql, QString* error)
{
    if (!gConnection || !gConnection->isOpen()) {
        *error = QStringLiteral("没有打开的数据库连接。");
        return nullptr;
    }
    std::shared_ptr<RecordTable> table = gConnection->query(sql, error);
    return table ? std::make_shared<RecordSet>(std::move(table)) : nullptr;
}

// Returns false so that prepare can chain it after the fill with ||.
bool fillFailed(const QString& reason)
{
    MsgBox::Show(QStringLiteral("出现系统故障：") + reason, MsgBox::Critical, QStringLiteral("失败"));
    return false;
}

// Loads the layout and fills it; false (after the failure box) when the order cannot be read.
bool prepare(ReportLayout& layout, long saleId)
{
    layout = LoadSaleTicketLayout();
    QString error;
    // fillFailed runs only when FillSaleTicket returns false.
    return FillSaleTicket(layout, saleId, &error) || fillFailed(error);
}

}  // namespace

// The override wins whenever it is not empty.
QString SaleTicketPath()
{
    if (!pathOverride().isEmpty()) return pathOverride();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("sale.rpx"));
}

void SetSaleTicketPath(const QString& path) { pathOverride() = path; }

// The built-in positions and sizes are in the layout's own units; only the page header has a
// height, Detail and PageFooter are 0.
ReportLayout SaleTicketBuiltInLayout()
{
    ReportLayout layout;
    layout.sections = {{kHeader, 3930}, {QStringLiteral("Detail"), 0}, {QStringLiteral("PageFooter"), 0}};
    struct Single {
        const char* name;
        const char* caption;
        int left, top, width, height;
        bool visible;
        double size;
    };
    // Thirteen single labels; the built-in captions are placeholders that FillSaleTicket replaces
    // or blanks.
    const Single singles[] = {
        {"txtSaleID", "单据编号", 7228, 142, 1276, 283, true, 11.5},
        {"txtCustName", "客户姓名", 850, 425, 1418, 284, true, 10.5},
        {"txtCustID", "客户编号", 2551, 425, 1134, 284, true, 10.5},
        {"txtCustPhone", "客户电话", 3969, 425, 1417, 284, false, 10.5},
        {"txtCustType", "客户种类", 5811, 425, 1417, 284, false, 10.5},
        {"txtAddress", "客户地址", 850, 850, 4961, 284, true, 11.5},
        {"txtDate", "单据日期", 6945, 850, 1701, 284, true, 11.5},
        {"txtDetail", "备注", 850, 1134, 5528, 283, true, 10.5},
        {"txtBigTotal", "大写总金额", 1701, 2693, 3685, 283, true, 11.5},
        {"txtSmallTotal", "小写总金额", 7228, 2693, 1276, 283, true, 11.5},
        {"txtOperator", "操作员", 1140, 3120, 1275, 285, true, 11.5},
        {"txtSender", "送气员", 4395, 3120, 1695, 285, true, 11.5},
        {"txtStation", "所辖煤气站", 6661, 3118, 1985, 284, true, 10.5},
    };
    // Each label goes into the page header; only the font size is set here, the name and bold come
    // from FillSaleTicket.
    auto add = [&](const QString& name, const QString& caption, QRect rect, bool visible, double size) {
        ReportLabel l;
        l.name = name;
        l.section = kHeader;
        l.caption = caption;
        l.rect = rect;
        l.visible = visible;
        l.font.size = size;
        layout.labels.push_back(l);
    };
    // Names are ASCII, while the captions are UTF-8 text in char literals and are decoded as such.
    for (const Single& s : singles)
        add(QString::fromLatin1(s.name), QString::fromUtf8(s.caption), QRect(s.left, s.top, s.width, s.height), s.visible,
            s.size);
    const char* const lineCaptions[] = {"序号", "品名", "单位", "单价", "数量", "金额"};
    const int lefts[] = {855, 1980, 4815, 5805, 6810, 7935};
    const int widths[] = {855, 2550, 705, 855, 855, 1140};
    const int tops[] = {1560, 1890, 2265};
    // Three ticket rows of six labels: 18, which with the thirteen singles makes 31. Row n sits at
    // tops[n-1], each label 285 high.
    for (int n = 1; n <= 3; ++n)
        for (int c = 0; c < 6; ++c)
            add(QString::fromLatin1(kLineLabels[c]) + QString::number(n), QString::fromUtf8(lineCaptions[c]) + QString::number(n),
                QRect(lefts[c], tops[n - 1], widths[c], 285), true, 11.5);
    return layout;
}

ReportLayout LoadSaleTicketLayout()
{
    ReportLayout layout = SaleTicketBuiltInLayout();
    // The file is read anew on every call.
    layout.load(SaleTicketPath());   // a file that does not load leaves the built-in layout
    return layout;
}

bool FillSaleTicket(ReportLayout& layout, long saleId, QString* error)
{
    // Labels filled only when a value exists would otherwise print their placeholder captions; the
    // labels not blanked here (ID, address, date, totals) are always set below.
    for (const char* name : kBlanked) setText(layout, QString::fromLatin1(name), QString());
    for (int n = 1; n <= 3; ++n)
        for (const char* name : kLineLabels) setText(layout, QString::fromLatin1(name) + QString::number(n), QString());
    // Overrides whatever font name and weight the layout file gives.
    for (ReportLabel& l : layout.labels) {
        l.font.name = QStringLiteral("宋体");
        l.font.bold = true;
    }

    // On a failed query query() has already written the reason into error.
    RecordSetPtr sale = query(Sql("select * from Sale where ID=?", {qint64(saleId)}), error);
    if (!sale) return false;
    if (sale->isEOF()) {
        *error = QStringLiteral("找不到编号为%1的销售单据，它可能已被删除。").arg(saleId);
        return false;
    }
    // The lines are read before anything is filled, so a failure leaves nothing half done.
    RecordSetPtr lines =
        query(Sql("select * from Sale_Detail where IsContainer='0' and SaleID=?", {qint64(saleId)}), error);
    if (!lines) return false;

    setText(layout, QStringLiteral("txtSaleID"), numberText(*sale, QStringLiteral("ID")));
    setText(layout, QStringLiteral("txtDetail"), sale->text(QStringLiteral("Detail")));
    // Null for a null column or a missing row, so the label keeps the blank set at the start.
    auto lookup = [&](const char* column, const QString& table) -> RecordSetPtr {
        if (sale->isNull(QLatin1String(column))) return nullptr;
        RecordSetPtr row = GetRowByID(sale->toInt(QLatin1String(column)), table);
        return row && !row->isEOF() ? row : nullptr;
    };
    if (RecordSetPtr station = lookup("StationID", QStringLiteral("Station")))
        setText(layout, QStringLiteral("txtStation"), station->text(QStringLiteral("Name")));
    RecordSetPtr customer = lookup("CustomerID", QStringLiteral("Customer"));
    if (customer) {
        setText(layout, QStringLiteral("txtCustID"), customer->text(QStringLiteral("Account")));
        setText(layout, QStringLiteral("txtCustName"), customer->text(QStringLiteral("Name")));
        setText(layout, QStringLiteral("txtCustPhone"), customer->text(QStringLiteral("Phone")));
        setText(layout, QStringLiteral("txtCustType"), custTypeWord(customer->text(QStringLiteral("CustType"))));
    }
    // The address is set in both cases, blank without a customer.
    setText(layout, QStringLiteral("txtAddress"), customer ? customer->text(QStringLiteral("Address")) : QString());
    setText(layout, QStringLiteral("txtDate"), dateInWords(sale->value(QStringLiteral("CreateDate"))));
    if (RecordSetPtr user = lookup("UserID", QStringLiteral("SysUser")))
        setText(layout, QStringLiteral("txtOperator"), user->text(QStringLiteral("Name")));
    // SenderID 0 means no delivery man, so no look-up is made.
    if (sale->toInt(QStringLiteral("SenderID")) != 0)
        if (RecordSetPtr sender = lookup("SenderID", QStringLiteral("Sender")))
            setText(layout, QStringLiteral("txtSender"), sender->text(QStringLiteral("Name")));

    // One rounded total serves both labels, so the figures and the capitals agree.
    const Currency total = sale->amount(QStringLiteral("TotalMoney")).rounded(2);
    setText(layout, QStringLiteral("txtSmallTotal"), QStringLiteral("￥") + total.toFixed(2, true));
    setText(layout, QStringLiteral("txtBigTotal"), MoneyToCapital(total));

    int n = 0;
    // At most three lines print; n numbers them from 1, and any further lines are not shown.
    for (lines->MoveFirst(); !lines->isEOF() && n < 3; lines->MoveNext()) {
        const QString k = QString::number(++n);
        setText(layout, QStringLiteral("txtLine") + k, k);
        // A missing or deleted product leaves its name and unit blank while price, quantity and
        // money still print.
        if (!lines->isNull(QStringLiteral("ProductID"))) {
            RecordSetPtr product = GetRowByID(lines->toInt(QStringLiteral("ProductID")), QStringLiteral("Product"));
            if (product && !product->isEOF()) {
                setText(layout, QStringLiteral("txtProduct") + k, product->text(QStringLiteral("Name")));
                setText(layout, QStringLiteral("txtUnit") + k, product->text(QStringLiteral("Unit")));
            }
        }
        setText(layout, QStringLiteral("txtPrice") + k, numberText(*lines, QStringLiteral("Price")));
        setText(layout, QStringLiteral("txtAmount") + k, numberText(*lines, QStringLiteral("MyAmount")));
        setText(layout, QStringLiteral("txtMoney") + k, numberText(*lines, QStringLiteral("MyMoney")));
    }
    return true;
}

void PrintSaleReport(long saleId)
{
    // Without a printer nothing is loaded or read.
    if (!GridPrinter::printerAvailable()) return;
    ReportLayout layout;
    if (!prepare(layout, saleId)) return;
    // The job is named after the sale ID.
    ReportRun::Print(layout, QStringLiteral("销售单据%1").arg(saleId));
}

void PreviewSaleReport(long saleId)
{
    if (!GridPrinter::printerAvailable()) return;
    ReportLayout layout;
    if (!prepare(layout, saleId)) return;
    // The preview opens over whatever window is active.
    ReportRun::Preview(layout, QStringLiteral("打印预览"), QApplication::activeWindow());
}
