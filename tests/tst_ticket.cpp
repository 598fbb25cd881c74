// The sale ticket: filled from the stored order and printed to PDF on both engines, the layout file (missing,
// malformed, short of a label), the layout editor (field menu, font, save, closing question, failed save),
// and the ways the ticket is reached (sale form, ledgers, rights).
#include "CpuTime.h"
#include "PdfText.h"
#include "TestDb.h"
#include "core/CommandState.h"
#include "core/Globals.h"
#include "mDatabase.h"
#include "platform/CommandBar.h"
#include "platform/GridPrinter.h"
#include "platform/MsgBox.h"
#include "platform/ReportDesigner.h"
#include "sale_fixture.h"
#include "sales/SaleTicket.h"
#include "sales/frmSale.h"
#include "sales/frmSaleAdmin.h"
#include "sales/frmSalePrintSetup.h"
#include "shell/WindowTable.h"
#include "shell/frmMain.h"

#include "platform/LinesGrid.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QImage>
#include <QPainter>
#include <QFontInfo>
#include <QProcess>
#include <QGraphicsView>
#include <limits>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using Engine = TestDb::Engine;
Q_DECLARE_METATYPE(TestDb::Engine)

namespace {

SaleFixture F;

Currency num(const QString& s)
{
    Currency c;
    Currency::parse(s, &c);
    return c;
}

// An open order of customer A (on 9 May 2002 unless told) with its lines ("product,price,quantity,isContainer"), stored as given.
qint64 addTicketOrder(const QString& total, qint64 sender, const QStringList& lines, const QDate& date = QDate(2002, 5, 9))
{
    const qint64 id = ExecuteInsert(
        Sql("insert into Sale(CustomerID,SenderID,UserID,TotalAmount,TotalMoney,TotalContainer,OutAmount,InMoney,"
            "InContainer,TransferFee,Detail,CreateDate,FinishFlag,StationID) values (?,?,1,3,?,0,0,0,0,0,?,?,'0',1)",
            {F.custA, sender, num(total).toVariant(), QStringLiteral("放门口"), date}));
    for (const QString& l : lines) {
        const QStringList p = l.split(QLatin1Char(','));
        ExecuteSQL(Sql("insert into Sale_Detail(SaleID,ProductID,Price,MyAmount,MyMoney,IsContainer) values (?,?,?,?,?,?)",
                       {id, p[0].toLongLong(), num(p[1]).toVariant(), num(p[2]).toVariant(),
                        (num(p[1]) * num(p[2])).toVariant(), p[3]}));
    }
    return id;
}

// The words of the printed ticket (pdftotext splits the labels at their gaps).
QStringList printedWords(const QString& pdf)
{
    const QStringList pages = PdfPages(pdf);
    return pages.join(QLatin1Char(' ')).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

QStringList boxes()
{
    QStringList out;
    for (const MsgBox::Shown& s : MsgBox::recorded()) out << s.title + QLatin1Char('|') + s.text;
    return out;
}

// Right-clicks a field of the editor's designer as the operator does.
// The layout editor loaded and on screen; false when it never showed.
bool showEditor(frmSalePrintSetup& w)
{
    w.Form_Load();
    w.show();
    return QTest::qWaitForWindowExposed(&w);
}

void rightClick(frmSalePrintSetup& w, const QString& field)
{
    const QPoint at = w.ardMain->labelViewportRect(field).center();
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, w.ardMain->viewport()->mapToGlobal(at));
    QApplication::sendEvent(w.ardMain->viewport(), &e);
}

// Drags a field's box by the offset, with the left button.
void drag(frmSalePrintSetup& w, const QString& field, const QPoint& offset)
{
    QWidget* vp = w.ardMain->viewport();
    const QPoint from = w.ardMain->labelViewportRect(field).center();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 4; ++i) {
        QMouseEvent move(QEvent::MouseMove, from + offset * i / 4, vp->mapToGlobal(from + offset * i / 4), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, from + offset);
}

// A modal handler that takes the preview window's page into a PDF file, as the window would show it, and
// counts the previews (other windows are left alone).
std::function<int(QWidget*)> previewInto(const QString& pdfFile, int* previews, bool* applicationModal = nullptr)
{
    return [=](QWidget* w) {
        auto* dlg = qobject_cast<QPrintPreviewDialog*>(w);
        if (!dlg) return 0;
        ++*previews;
        // Application-modal: the sale form counts as busy meanwhile, so an incoming call waits.
        if (applicationModal)
            *applicationModal = dlg->windowModality() == Qt::ApplicationModal && frmSale::instance()->isBusy();
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(pdfFile);
        emit dlg->paintRequested(&pdf);
        return 0;
    };
}

// The words of a PDF's first page with their boxes, in points from the page's top left corner.
struct PdfWord {
    QRectF box;
    QString text;
};
QVector<PdfWord> pdfWords(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1"), pdf,
                                          QStringLiteral("-")});
    p.waitForFinished(300000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QVector<PdfWord> out;
    for (auto m = re.globalMatch(html); m.hasNext();) {
        const auto w = m.next();
        out.push_back({QRectF(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                              QPointF(w.captured(3).toDouble(), w.captured(4).toDouble())),
                       w.captured(5)});
    }
    return out;
}

// The boxes of a layout's visible labels on the printed page, in points.
QVector<QRectF> labelBoxes(const ReportLayout& layout)
{
    const QRectF paint = layout.page.paintRect(QPageLayout::Point);
    const double height = paint.height() * 20;
    QVector<QRectF> out;
    for (const ReportLabel& l : layout.labels)
        if (l.visible)
            out << QRectF(paint.left() + l.rect.x() / 20.0, paint.top() + (layout.sectionTop(l.section, height) + l.rect.y()) / 20.0,
                          l.rect.width() / 20.0, l.rect.height() / 20.0);
    return out;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class tst_ticket : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void ticket_data();
    void ticket();
    void fillValues_data();
    void fillValues();
    void unreadableOrder();
    void noPrinter();
    void layoutFile_data();
    void layoutFile();
    void preview();
    void longTextsStayInTheirBoxes_data();
    void longTextsStayInTheirBoxes();
    void labelInkStaysInBox_data();
    void labelInkStaysInBox();
    void hostileLayoutFiles();

    void editorShowsHiddenFields();
    void editorFont();
    void editorFontPreset();
    void editorKeepsFieldsOnPage();
    void editorCloseAfterMove();
    void editorFailedSave();
    void editorPageSetupAndRights();
    void wiring();

private:
    QTemporaryDir* mDir = nullptr;
    QString mPdf;
};

void tst_ticket::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("pdftotext missing");
    MsgBox::startRecording();
    gCurrentUserID = 1;
}

void tst_ticket::init()
{
    delete mDir;
    mDir = new QTemporaryDir;
    mPdf = mDir->filePath(QStringLiteral("ticket.pdf"));
    SetSaleTicketPath(mDir->filePath(QStringLiteral("sale.rpx")));
    ReportRun::setOutputFileName(mPdf);
    GridPrinter::setPrinterProbe([] { return true; });
    MsgBox::startRecording();
    Modal::setHandler(nullptr);
    ResetCommandState();
}

void tst_ticket::cleanup()
{
    Modal::setHandler(nullptr);
    GridPrinter::setPrinterProbe(nullptr);
    ReportRun::setOutputFileName(QString());
    SetSaleTicketPath(QString());
}

void tst_ticket::cleanupTestCase()
{
    delete mDir;
    mDir = nullptr;
    gConnection.reset();
    MsgBox::stopRecording();
}

// The printed ticket of orders stored on each engine: present and absent words.
void tst_ticket::ticket_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("total");
    QTest::addColumn<bool>("withSender");
    QTest::addColumn<int>("waterLines");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const char* tag = e == Engine::SQLite ? "sqlite" : "pg";
        QTest::addRow("%s: two water lines, a bottle line, a delivery man", tag)
            << e << "1234.5" << true << 2
            << QStringList{"12.5", "8", "25", "￥1,234.50", "壹仟贰佰叁拾肆元伍角", "2002年5月9日", "老王", "张三",
                           "101", "幸福路1号", "放门口", "总站", "管理员"}
            << QStringList{"空桶", "30", "60", "5550001", "已开户", "12.5000", "单据编号", "大写总金额", "小写总金额"};
        QTest::addRow("%s: no delivery man", tag) << e << "20.5" << false << 1 << QStringList{"￥20.50", "贰拾元伍角"}
                                                  << QStringList{"老王", "送气员"};
        QTest::addRow("%s: unrounded total", tag) << e << "7.035" << true << 1 << QStringList{"￥7.04", "柒元肆分"}
                                                  << QStringList{"￥7.03", "柒元叁分"};
        QTest::addRow("%s: negative total", tag) << e << "-12" << true << 1 << QStringList{"￥-12.00", "负壹拾贰元"}
                                                 << QStringList{};
        QTest::addRow("%s: five lines, three printed", tag)
            << e << "187.5" << true << 5 << QStringList{"37.5", "3", "￥187.50"} << QStringList{"50", "62.5", "4"};
    }
}

void tst_ticket::ticket()
{
    QFETCH(Engine, engine);
    QFETCH(QString, total);
    QFETCH(bool, withSender);
    QFETCH(int, waterLines);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    DORVEX_USE_DB(engine);
    F = seedSaleFixture();
    QStringList lines;
    if (waterLines == 2) {
        lines << QStringLiteral("%1,12.5,2,0").arg(F.water) << QStringLiteral("%1,30,2,1").arg(F.bottle)
              << QStringLiteral("%1,8,1,0").arg(F.mineral);
    } else {
        for (int q = 1; q <= waterLines; ++q) lines << QStringLiteral("%1,12.5,%2,0").arg(F.water).arg(q);
    }
    const qint64 id = addTicketOrder(total, withSender ? F.sender : 0, lines);

    PrintSaleReport(long(id));
    QCOMPARE(boxes(), QStringList());
    QVERIFY(QFile::exists(mPdf));
    const QStringList words = printedWords(mPdf);
    QVERIFY2(words.contains(QString::number(id)), qPrintable(words.join(' ')));
    for (const QString& w : present) QVERIFY2(words.contains(w), qPrintable(w + " missing in: " + words.join(' ')));
    for (const QString& w : absent) QVERIFY2(!words.contains(w), qPrintable(w + " printed in: " + words.join(' ')));

    // Printing again reads the layout again and gives the same ticket.
    QFile::remove(mPdf);
    PrintSaleReport(long(id));
    QCOMPARE(printedWords(mPdf), words);
}

// Values of single labels after the fill, hidden ones included: the customer type words, line numbers, fonts.
void tst_ticket::fillValues_data()
{
    QTest::addColumn<int>("custType");
    QTest::addColumn<QString>("word");
    QTest::newRow("0") << 0 << "未开户";
    QTest::newRow("2") << 2 << "大客户";
    QTest::newRow("4") << 4 << "其它";
    QTest::newRow("7 leaves it blank") << 7 << "";
}

void tst_ticket::fillValues()
{
    QFETCH(int, custType);
    QFETCH(QString, word);
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    QVERIFY(ExecuteSQL(Sql("update Customer set CustType=? where ID=?", {custType, F.custA})));
    const qint64 id = addTicketOrder(QStringLiteral("0"), 0,
                                     {QStringLiteral("%1,30,1,1").arg(F.bottle), QStringLiteral("%1,12.5,1,0").arg(F.water)});
    ReportLayout layout = LoadSaleTicketLayout();
    QString error;
    QVERIFY(FillSaleTicket(layout, long(id), &error));
    QCOMPARE(layout.label("txtCustType")->caption, word);
    QCOMPARE(layout.label("txtCustPhone")->caption, QStringLiteral("5550001"));
    QCOMPARE(layout.label("txtLine1")->caption, QStringLiteral("1"));   // the bottle line takes no number
    QCOMPARE(layout.label("txtProduct1")->caption, QStringLiteral("纯净水"));
    QCOMPARE(layout.label("txtLine2")->caption, QString());
    QCOMPARE(layout.label("txtSmallTotal")->caption, QStringLiteral("￥0.00"));
    QCOMPARE(layout.label("txtBigTotal")->caption, QStringLiteral(" "));
    QCOMPARE(layout.label("txtSender")->caption, QString());
    QCOMPARE(layout.labels.size(), 31);
    for (const ReportLabel& l : layout.labels) {
        QCOMPARE(l.font.name, QStringLiteral("宋体"));
        QVERIFY(l.font.bold);
    }
    // A null column prints blank and is no failure.
    QVERIFY(ExecuteSQL(Sql("update Sale set Detail=NULL where ID=?", {id})));
    layout = LoadSaleTicketLayout();
    QVERIFY(FillSaleTicket(layout, long(id), &error));
    QCOMPARE(layout.label("txtDetail")->caption, QString());
    QCOMPARE(boxes(), QStringList());
}

// An order that cannot be read (deleted meanwhile) is told once and nothing is printed or previewed.
void tst_ticket::unreadableOrder()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    int previews = 0;
    Modal::setHandler([&](QWidget*) { ++previews; return 0; });
    PrintSaleReport(4711);
    PreviewSaleReport(4711);
    QCOMPARE(previews, 0);
    QVERIFY(!QFile::exists(mPdf));
    QCOMPARE(MsgBox::recorded().size(), size_t(2));
    for (const MsgBox::Shown& s : MsgBox::recorded()) {
        QCOMPARE(s.title, QStringLiteral("失败"));
        QCOMPARE(s.icon, MsgBox::Critical);
        QVERIFY2(s.text.startsWith(QStringLiteral("出现系统故障：")) && s.text.contains(QStringLiteral("4711")),
                 qPrintable(s.text));
    }
    // A failing query is told once as well.
    MsgBox::clearRecorded();
    QVERIFY(ExecuteSQL(Sql("drop table Sale_Detail")));
    const qint64 id = addTicketOrder(QStringLiteral("1"), 0, {});
    PrintSaleReport(long(id));
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    QVERIFY(MsgBox::recorded().front().text.startsWith(QStringLiteral("出现系统故障：")));
    QVERIFY(!QFile::exists(mPdf));
}

void tst_ticket::noPrinter()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    const qint64 id = addTicketOrder(QStringLiteral("1"), 0, {});
    GridPrinter::setPrinterProbe([] { return false; });
    int previews = 0;
    Modal::setHandler([&](QWidget*) { ++previews; return 0; });
    PrintSaleReport(long(id));
    PreviewSaleReport(long(id));
    PrintSaleReport(4711);   // not even an unreadable order is reported
    QVERIFY(!QFile::exists(mPdf));
    QCOMPARE(previews, 0);
    QCOMPARE(boxes(), QStringList());
}

// Files that do not load give the built-in layout; a label a good file lacks keeps its built-in entry, and so
// does a label whose values are out of range, while the file's other labels are taken.
void tst_ticket::layoutFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("phonePrinted");
    QTest::addColumn<bool>("typePrinted");
    ReportLayout shown = SaleTicketBuiltInLayout();
    shown.label("txtCustPhone")->visible = true;
    shown.label("txtCustType")->visible = true;
    ReportLayout shortOne = shown;
    shortOne.labels.removeIf([](const ReportLabel& l) { return l.name == QLatin1String("txtSaleID"); });
    const QByteArray good = shown.toXml();
    QTest::newRow("missing") << QByteArray() << false << false;
    QTest::newRow("malformed") << good.left(good.size() / 2) << false << false;
    QTest::newRow("not a layout") << QByteArray("<?xml version=\"1.0\"?><Menu/>") << false << false;
    QByteArray badNumber = good;
    badNumber.replace("width=\"1417\"", "width=\"wide\"");   // phone and type
    QTest::newRow("a bad number") << badNumber << false << false;
    QTest::newRow("one label short") << shortOne.toXml() << true << true;
    QTest::newRow("good") << good << true << true;
    // The phone's font size out of range: that label alone is refused.
    const qsizetype phoneSize = good.indexOf("size=\"10.5\"", good.indexOf("caption=\"客户电话\""));
    QVERIFY(phoneSize > 0);
    for (const char* size : {"nan", "NaN", "inf", "-inf", "1e6", "0", "-3", "1e308"}) {
        QByteArray f = good;
        f.replace(phoneSize, 11, QByteArray("size=\"") + size + '"');
        QTest::addRow("font size %s", size) << f << false << true;
    }
    // Page sizes that overflow or leave no room are refused; the labels are still taken.
    for (const char* page : {R"(width="1e308" height="297")", R"(width="inf" height="297")", R"(width="210" height="nan")",
                             R"(width="210" height="1e9")", R"(width="-210" height="297")"}) {
        QByteArray f = good;
        f.replace(R"(width="210" height="297")", page);
        QTest::addRow("page %s", page) << f << true << true;
    }
    QByteArray margins = good;
    margins.replace(R"(left="12.7")", R"(left="120")").replace(R"(right="12.7")", R"(right="120")");
    QTest::newRow("margins wider than the paper") << margins << true << true;
    // A file larger than a layout can be is refused unread.
    QTest::newRow("too large") << good + QByteArray(int(ReportLayout::kMaxFileBytes), ' ') << false << false;
    // A label far beyond the page is brought back onto it and prints.
    QByteArray far = good;
    far.replace(R"(name="txtCustPhone" section="PageHeader" left="3969")", R"(name="txtCustPhone" section="PageHeader" left="13723")");
    QVERIFY(far != good);
    QTest::newRow("label beyond the page") << far << true << true;
    // A section taller than the page, with a label inside it but below the page.
    QByteArray tall = good;
    tall.replace(R"(<Section name="PageHeader" height="3930"/>)", R"(<Section name="PageHeader" height="113000"/>)");
    tall.replace(R"(name="txtCustPhone" section="PageHeader" left="3969" top="425")",
                 R"(name="txtCustPhone" section="PageHeader" left="3969" top="100000")");
    QVERIFY(tall.contains("height=\"113000\"") && tall.contains("top=\"100000\""));
    QTest::newRow("section taller than the page") << tall << true << true;
}

void tst_ticket::layoutFile()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, phonePrinted);
    QFETCH(bool, typePrinted);
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    const qint64 id = addTicketOrder(QStringLiteral("1"), 0, {});
    if (!file.isEmpty()) {
        QFile f(SaleTicketPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    PrintSaleReport(long(id));
    QCOMPARE(boxes(), QStringList());
    const QStringList words = printedWords(mPdf);
    QVERIFY(words.contains(QString::number(id)));
    QVERIFY(words.contains(QStringLiteral("幸福路1号")));
    QCOMPARE(words.contains(QStringLiteral("5550001")), phonePrinted);
    QCOMPARE(words.contains(QStringLiteral("已开户")), typePrinted);
    // Whatever the file held, every label stands on the page and its size is one a layout may have.
    const ReportLayout layout = LoadSaleTicketLayout();
    const QSizeF paper = layout.page.fullRect(QPageLayout::Millimeter).size();
    QVERIFY(paper.width() <= ReportLayout::kMaxPaper && paper.height() <= ReportLayout::kMaxPaper);
    const double pageHeight = layout.printableHeightTwips();
    for (const ReportLabel& l : layout.labels) {
        QVERIFY2(l.rect.left() >= 0 && l.rect.right() < layout.printableWidthTwips(), qPrintable(l.name));
        const double top = layout.sectionTop(l.section, pageHeight) + l.rect.top();
        QVERIFY2(top >= 0 && top + l.rect.height() <= pageHeight, qPrintable(l.name));
        QVERIFY(l.font.size >= ReportLayout::kMinFontSize && l.font.size <= ReportLayout::kMaxFontSize);
    }
}

// Whatever the text's length and the font's size, no ink falls outside the label's box; a text that fits is
// drawn at its own size.
void tst_ticket::labelInkStaysInBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("whole");   // drawn at its size, uncut
    QTest::newRow("fits") << QStringLiteral("幸福路1号") << 11.5 << true;
    QTest::newRow("43 characters") << QString(43, QChar(0x5E78)) << 11.5 << false;
    QTest::newRow("latin, long") << QStringLiteral("Qgjpy").repeated(30) << 11.5 << false;
    QTest::newRow("tall font") << QStringLiteral("幸福路1号") << 40.0 << false;
    QTest::newRow("tall and long") << QString(60, QChar(0x5E78)) << 72.0 << false;
}

void tst_ticket::labelInkStaysInBox()
{
    QFETCH(QString, text);
    QFETCH(double, points);
    QFETCH(bool, whole);
    // The address box, at 300 dots to the inch, as the ticket prints it.
    const double k = 300.0 / 1440;
    const QRectF box(40, 40, 4961 * k, 284 * k);
    QImage image(QSize(int(box.right()) + 200, int(box.bottom()) + 200), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    ReportFont font;
    font.size = points;
    QFont f = font.toFont();
    f.setPixelSize(qRound(points * 300 / 72));
    DrawLabelText(p, box, f, text);
    p.end();
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200) ink |= QRect(x, y, 1, 1);
    QVERIFY(!ink.isEmpty());
    QVERIFY2(ink.left() >= std::floor(box.left()) && ink.right() <= std::ceil(box.right()) &&
                 ink.top() >= std::floor(box.top()) && ink.bottom() <= std::ceil(box.bottom()),
             qPrintable(QStringLiteral("ink %1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
    if (whole) QVERIFY(ink.width() > QFontMetricsF(f).horizontalAdvance(text) * 0.9);
}

// A huge file costs no time and no memory at the print; what the editor saves always reads back whole.
void tst_ticket::hostileLayoutFiles()
{
    {
        QFile f(SaleTicketPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(SaleTicketBuiltInLayout().toXml().replace("</Report>", ""));
        QVERIFY(f.resize(300LL * 1024 * 1024));   // sparse: no disk taken
    }
    // Refused unread: reading and parsing 300 MB would take this thread seconds of processor time.
    const qint64 before = ThreadCpuMs();
    const ReportLayout big = LoadSaleTicketLayout();
    QVERIFY2(ThreadCpuMs() - before < 500, qPrintable(QString::number(ThreadCpuMs() - before)));
    QCOMPARE(big.toXml(), SaleTicketBuiltInLayout().toXml());
    QString error;
    ReportLayout probe = SaleTicketBuiltInLayout();
    QVERIFY(!probe.load(SaleTicketPath(), &error));
    QVERIFY(!error.isEmpty());
    QFile::remove(SaleTicketPath());

    // The editor takes only sizes a file may hold, and what it saves loads without a refused entry.
    frmSalePrintSetup w;
    w.Form_Load();
    ReportFont font = w.ardMain->labelFont(QStringLiteral("txtSaleID"));
    const struct {
        const char* field;
        double size, kept;
    } sizes[] = {{"txtSaleID", 1e6, ReportLayout::kMaxFontSize},
                 {"txtDate", std::numeric_limits<double>::quiet_NaN(), 9},
                 {"txtAddress", 0.2, ReportLayout::kMinFontSize},
                 {"txtDetail", 11.5, 11.5}};
    for (const auto& c : sizes) {
        font.size = c.size;
        w.ardMain->setLabelFont(QLatin1String(c.field), font);
        QCOMPARE(w.ardMain->labelFont(QLatin1String(c.field)).size, c.kept);
    }
    QVERIFY(w.SaveTicketLayout());
    ReportLayout saved = SaleTicketBuiltInLayout();
    error = QStringLiteral("x");
    QVERIFY(saved.load(SaleTicketPath(), &error));
    QCOMPARE(error, QString());
    QCOMPARE(saved.toXml(), w.ardMain->report().toXml());
    w.ardMain->setModified(false);

    // Every page the page set-up can give reads back, the largest and the smallest included.
    const struct {
        QSizeF size;
        QPageLayout::Orientation orientation;
        double margin;
    } pages[] = {{{2000, 2000}, QPageLayout::Landscape, 200}, {{10, 10}, QPageLayout::Portrait, 4},
                 {{148, 210}, QPageLayout::Landscape, 0}, {{215.9, 279.4}, QPageLayout::Portrait, 25.4}};
    for (const auto& p : pages) {
        ReportLayout layout = SaleTicketBuiltInLayout();
        layout.page = QPageLayout(QPageSize(p.size, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch), p.orientation,
                                  QMarginsF(p.margin, p.margin, p.margin, p.margin), QPageLayout::Millimeter);
        ReportLayout back = SaleTicketBuiltInLayout();
        QVERIFY(back.fromXml(layout.toXml(), &error));
        QCOMPARE(error, QString());
        QCOMPARE(back.page.pageSize().size(QPageSize::Millimeter), layout.page.pageSize().size(QPageSize::Millimeter));
        QCOMPARE(back.page.orientation(), p.orientation);
    }
}

// Texts longer than their labels are drawn smaller and then cut at the box: nothing prints over a neighbour.
void tst_ticket::longTextsStayInTheirBoxes_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("as stored") << 0;
    QTest::newRow("43 characters") << 43;
    QTest::newRow("200 characters") << 200;
}

void tst_ticket::longTextsStayInTheirBoxes()
{
    QFETCH(int, length);
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    auto longText = [](const QString& piece, int n) {
        QString s;
        while (s.size() < n) s += piece;
        return s.left(n);
    };
    if (length > 0) {
        QVERIFY(ExecuteSQL(Sql("update Customer set Address=?, Name=? where ID=?",
                               {longText(QStringLiteral("幸福路8号"), length), longText(QStringLiteral("张"), length / 2), F.custA})));
        QVERIFY(ExecuteSQL(Sql("update Product set Name=? where ID=?", {longText(QStringLiteral("天然矿泉水"), 20), F.water})));
    }
    const qint64 id = addTicketOrder(QStringLiteral("123456.5"), F.sender, {QStringLiteral("%1,12.5,2,0").arg(F.water)});
    PrintSaleReport(long(id));
    QCOMPARE(boxes(), QStringList());
    ReportLayout layout = LoadSaleTicketLayout();
    QString error;
    QVERIFY(FillSaleTicket(layout, long(id), &error));
    const QVector<QRectF> labels = labelBoxes(layout);
    const QVector<PdfWord> words = pdfWords(mPdf);
    QVERIFY(words.size() > 10);
    // Every word stands within the one label box its middle is in.
    for (const PdfWord& w : words) {
        const auto in = std::find_if(labels.begin(), labels.end(), [&](const QRectF& b) { return b.contains(w.box.center()); });
        QVERIFY2(in != labels.end(), qPrintable(w.text));
        QVERIFY2(w.box.left() >= in->left() - 0.5 && w.box.right() <= in->right() + 0.5,
                 qPrintable(QStringLiteral("%1: %2..%3 beyond %4..%5").arg(w.text).arg(w.box.left()).arg(w.box.right())
                                .arg(in->left()).arg(in->right())));
    }
    const QString all = printedWords(mPdf).join(QLatin1Char(' '));
    QVERIFY2(all.contains(length > 0 ? QStringLiteral("幸福路8号幸福路") : QStringLiteral("幸福路1号")), qPrintable(all));
    QVERIFY(all.contains(QStringLiteral("2002年5月9日")));
}

// The preview shows the stored order, application-modal.
void tst_ticket::preview()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    const qint64 id = addTicketOrder(QStringLiteral("25"), 0, {QStringLiteral("%1,12.5,2,0").arg(F.water)});
    const QString shown = mDir->filePath(QStringLiteral("preview.pdf"));
    bool modal = false;
    int previews = 0;
    Modal::setHandler(previewInto(shown, &previews, &modal));
    bool maximised = false;
    double zoom = 0;
    Modal::setHandler([&, paint = previewInto(shown, &previews, &modal)](QWidget* w) {
        if (auto* dlg = qobject_cast<QPrintPreviewDialog*>(w)) {
            maximised = dlg->windowState() & Qt::WindowMaximized;
            if (auto* pw = dlg->findChild<QPrintPreviewWidget*>()) zoom = pw->zoomFactor();
        }
        return paint(w);
    });
    PreviewSaleReport(long(id));
    QCOMPARE(previews, 1);
    QVERIFY(modal);
    QVERIFY(maximised);   // readable at once, as the lists' previews open
    QCOMPARE(zoom, 1.0);
    QVERIFY(!QFile::exists(mPdf));   // nothing printed
    const QStringList words = printedWords(shown);
    QVERIFY(words.contains(QStringLiteral("￥25.00")));
    QVERIFY(words.contains(QStringLiteral("纯净水")));
}

// Phone and type, hidden in the built-in layout, print after the editor has shown them and saved.
void tst_ticket::editorShowsHiddenFields()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    const qint64 id = addTicketOrder(QStringLiteral("1"), 0, {});
    frmSalePrintSetup w;
    QVERIFY(showEditor(w));
    QCOMPARE(w.size(), QSize(658, 369 + w.acbMain->Band(QStringLiteral("barMenu"))->height()));

    // Right-click beside every field: no menu.
    const QPoint empty(w.ardMain->viewport()->width() - 5, w.ardMain->viewport()->height() - 5);
    QContextMenuEvent e(QContextMenuEvent::Mouse, empty, w.ardMain->viewport()->mapToGlobal(empty));
    QApplication::sendEvent(w.ardMain->viewport(), &e);
    QVERIFY(!w.mnuDo->isVisible());

    for (const QString& field : {QStringLiteral("txtCustPhone"), QStringLiteral("txtCustType")}) {
        rightClick(w, field);
        QTRY_VERIFY(w.mnuDo->isVisible());
        QCOMPARE(w.mCurControl, field);
        QVERIFY(!w.popIfPrint->isChecked());
        w.mnuDo->hide();
        w.popIfPrint->trigger();
        rightClick(w, field);
        QTRY_VERIFY(w.mnuDo->isVisible());
        QVERIFY(w.popIfPrint->isChecked());
        w.mnuDo->hide();
    }
    // Twice on the same field leaves it as before.
    rightClick(w, QStringLiteral("txtSaleID"));
    w.mnuDo->hide();
    w.popIfPrint->trigger();
    w.popIfPrint->trigger();
    QVERIFY(w.ardMain->labelVisible(QStringLiteral("txtSaleID")));

    QVERIFY(w.acbMain->Click(QStringLiteral("barMenu"), QStringLiteral("tlSave")));
    QCOMPARE(boxes(), QStringList());   // nothing shown on success
    w.close();                          // saved: no question
    QCOMPARE(boxes(), QStringList());

    PrintSaleReport(long(id));
    const QStringList words = printedWords(mPdf);
    QVERIFY2(words.contains(QStringLiteral("5550001")), qPrintable(words.join(' ')));
    QVERIFY(words.contains(QStringLiteral("已开户")));
    QVERIFY(words.contains(QString::number(id)));
}

// 黑体 14 italic in the font dialog prints 宋体 bold 14 italic; bold from the dialog is not taken over.
void tst_ticket::editorFont()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    const qint64 id = addTicketOrder(QStringLiteral("1"), 0, {});
    frmSalePrintSetup w;
    w.Form_Load();
    w.show();
    // 黑体 where the machine has it; else a family with an italic face, which the dialog can offer.
    QString heiti;
    for (const QString& family : QStringList{QStringLiteral("黑体"), QStringLiteral("SimHei")} + QFontDatabase::families())
        for (const QString& style : QFontDatabase::styles(family))
            if (heiti.isEmpty() && QFontDatabase::italic(family, style)) heiti = family;
    if (heiti.isEmpty()) QSKIP("no font with an italic face");
    QFont preset;
    Modal::setHandler([&](QWidget* win) {
        auto* dlg = qobject_cast<QFontDialog*>(win);
        if (!dlg) return 0;
        preset = dlg->currentFont();
        QFont f(heiti);
        f.setPointSizeF(14);
        f.setItalic(true);
        f.setBold(true);
        f.setUnderline(false);
        dlg->setCurrentFont(f);
        return int(QDialog::Accepted);
    });
    ReportFont start = w.ardMain->labelFont(QStringLiteral("txtAddress"));
    start.size = 16;
    start.underline = true;
    w.ardMain->setLabelFont(QStringLiteral("txtAddress"), start);
    rightClick(w, QStringLiteral("txtAddress"));
    w.mnuDo->hide();
    w.popFont->trigger();
    QCOMPARE(preset.pointSizeF(), 16.0);   // the dialog opens with the field's font
    QVERIFY(preset.underline());
    QVERIFY(!preset.italic());
    const ReportFont chosen = w.ardMain->labelFont(QStringLiteral("txtAddress"));
    QCOMPARE(chosen.name, heiti);
    QCOMPARE(chosen.size, 14.0);
    QVERIFY(chosen.italic);
    QVERIFY(!chosen.underline);
    QVERIFY(!chosen.bold);

    // A cancelled dialog changes nothing.
    Modal::setHandler([](QWidget*) { return int(QDialog::Rejected); });
    rightClick(w, QStringLiteral("txtDate"));
    w.mnuDo->hide();
    w.popFont->trigger();
    QCOMPARE(w.ardMain->labelFont(QStringLiteral("txtDate")), SaleTicketBuiltInLayout().label("txtDate")->font);

    QVERIFY(w.SaveTicketLayout());
    ReportLayout layout = LoadSaleTicketLayout();
    QString error;
    QVERIFY(FillSaleTicket(layout, long(id), &error));
    const ReportFont printed = layout.label("txtAddress")->font;
    QCOMPARE(printed.name, QStringLiteral("宋体"));
    QVERIFY(printed.bold);
    QVERIFY(printed.italic);
    QCOMPARE(printed.size, 14.0);
}

// The font dialog opens on the field's own font: the family it prints in, its size, bold as printed; OK
// without a change keeps the font as it was, 11.5 pt included.
void tst_ticket::editorFontPreset()
{
    frmSalePrintSetup w;
    QVERIFY(showEditor(w));
    const ReportFont before = w.ardMain->labelFont(QStringLiteral("txtSaleID"));
    QCOMPARE(before.size, 11.5);
    QFont preset;
    Modal::setHandler([&](QWidget* win) {
        auto* dlg = qobject_cast<QFontDialog*>(win);
        if (!dlg) return 0;
        preset = dlg->currentFont();
        return int(QDialog::Accepted);
    });
    rightClick(w, QStringLiteral("txtSaleID"));
    w.mnuDo->hide();
    w.popFont->trigger();
    QCOMPARE(preset.family(), QFontInfo(before.toFont()).family());
    QVERIFY(preset.family() != QFontInfo(QFont()).family() || QFontInfo(before.toFont()).family() == QFontInfo(QFont()).family());
    QCOMPARE(preset.pointSize(), 12);   // the dialog offers whole sizes: the nearest
    QVERIFY(preset.bold());
    QCOMPARE(w.ardMain->labelFont(QStringLiteral("txtSaleID")), before);
    w.ardMain->setModified(false);
}

// A field cannot be dragged off the page; a stored one beyond it opens on the page and prints.
void tst_ticket::editorKeepsFieldsOnPage()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    const qint64 id = addTicketOrder(QStringLiteral("1"), 0, {});
    frmSalePrintSetup w;
    QVERIFY(showEditor(w));
    const double pageWidth = w.ardMain->report().printableWidthTwips();
    for (const QPoint& offset : {QPoint(3000, 0), QPoint(-3000, 0), QPoint(0, 3000), QPoint(0, -3000)}) {
        drag(w, QStringLiteral("txtDate"), offset);
        const QRect r = w.ardMain->report().label("txtDate")->rect;
        QVERIFY2(r.left() >= 0 && r.right() < pageWidth && r.top() >= 0 && r.bottom() < 3930,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
    }
    drag(w, QStringLiteral("txtDate"), QPoint(3000, 0));
    QCOMPARE(w.ardMain->report().label("txtDate")->rect.right() + 1, int(pageWidth));
    // Still under the mouse: a right-click finds it.
    rightClick(w, QStringLiteral("txtDate"));
    QTRY_VERIFY(w.mnuDo->isVisible());
    QCOMPARE(w.mCurControl, QStringLiteral("txtDate"));
    w.mnuDo->hide();
    w.ardMain->setModified(false);
    w.close();

    ReportLayout stored = SaleTicketBuiltInLayout();
    stored.label("txtDate")->rect.moveLeft(13723);
    stored.label("txtSaleID")->rect.moveTop(-5000);
    stored.label("txtCustPhone")->visible = true;
    QVERIFY(stored.save(SaleTicketPath()));
    // A section taller than the page, holding a field below the page (written by hand: the program never
    // writes such a file).
    QByteArray tall = fileBytes(SaleTicketPath());
    tall.replace(R"(<Section name="PageHeader" height="3930"/>)", R"(<Section name="PageHeader" height="113000"/>)");
    tall.replace(R"(name="txtCustPhone" section="PageHeader" left="3969" top="425")",
                 R"(name="txtCustPhone" section="PageHeader" left="3969" top="100000")");
    {
        QFile f(SaleTicketPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(tall);
    }
    QVERIFY(fileBytes(SaleTicketPath()).contains("left=\"13723\""));
    QVERIFY(fileBytes(SaleTicketPath()).contains("top=\"100000\""));
    frmSalePrintSetup again;
    again.Form_Load();
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    const QRect date = again.ardMain->report().label("txtDate")->rect;
    QVERIFY(date.left() >= 0 && date.right() < pageWidth);
    QCOMPARE(again.ardMain->report().label("txtSaleID")->rect.top(), 0);
    // The designer shows it where the view reaches: inside the scene, and scrolled to, on the viewport.
    const QRect shown = again.ardMain->labelViewportRect(QStringLiteral("txtDate"));
    again.ardMain->ensureVisible(again.ardMain->mapToScene(shown).boundingRect());
    QVERIFY(again.ardMain->viewport()->rect().intersects(again.ardMain->labelViewportRect(QStringLiteral("txtDate"))));
    // Saved, every field stands on the printable page, the one below the page included.
    QVERIFY(again.SaveTicketLayout());
    again.ardMain->setModified(false);
    again.close();
    QVERIFY(!fileBytes(SaleTicketPath()).contains("top=\"100000\""));
    ReportLayout saved = SaleTicketBuiltInLayout();
    QVERIFY(saved.load(SaleTicketPath()));
    const double pageHeight = saved.printableHeightTwips();
    for (const ReportLabel& l : saved.labels) {
        const double top = saved.sectionTop(l.section, pageHeight) + l.rect.top();
        QVERIFY2(top >= 0 && top + l.rect.height() <= pageHeight && l.rect.right() < saved.printableWidthTwips(),
                 qPrintable(l.name));
    }
    QVERIFY(saved.label("txtCustPhone")->visible);
    PrintSaleReport(long(id));
    const QStringList words = printedWords(mPdf);
    QVERIFY(words.contains(QStringLiteral("2002年5月9日")));
    QVERIFY(words.contains(QStringLiteral("5550001")));
}

// Closing after a move asks; No keeps the file, Yes saves the moved field.
void tst_ticket::editorCloseAfterMove()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    const QByteArray before = SaleTicketBuiltInLayout().toXml();
    {
        QFile f(SaleTicketPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    for (MsgBox::Result answer : {MsgBox::IdNo, MsgBox::IdYes}) {
        MsgBox::startRecording([answer](const MsgBox::Shown&) { return answer; });
        frmSalePrintSetup w;
        QVERIFY(showEditor(w));
        const QRect was = w.ardMain->report().label("txtSaleID")->rect;
        drag(w, QStringLiteral("txtSaleID"), QPoint(-30, 20));
        const QRect moved = w.ardMain->report().label("txtSaleID")->rect;
        QVERIFY(moved.x() < was.x() && moved.y() > was.y());
        QCOMPARE(moved.size(), was.size());
        QVERIFY(w.close());
        QCOMPARE(boxes(), QStringList{QStringLiteral("保存|你已经修改了单据的打印格式，要保存吗？")});
        QCOMPARE(MsgBox::recorded().front().buttons, MsgBox::YesNo);
        QCOMPARE(MsgBox::recorded().front().icon, MsgBox::Question);
        if (answer == MsgBox::IdNo) {
            QCOMPARE(fileBytes(SaleTicketPath()), before);
        } else {
            ReportLayout saved = SaleTicketBuiltInLayout();
            QVERIFY(saved.load(SaleTicketPath()));
            QCOMPARE(saved.label("txtSaleID")->rect, moved);
        }
    }

    // Resizing by the lower right corner; a window without changes closes without asking.
    MsgBox::startRecording();
    frmSalePrintSetup w;
    QVERIFY(showEditor(w));
    QVERIFY(w.close());
    QCOMPARE(boxes(), QStringList());

    // Esc closes through the same question.
    w.Form_Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.ardMain->setLabelVisible(QStringLiteral("txtDate"), false);
    MsgBox::startRecording([](const MsgBox::Shown&) { return MsgBox::IdNo; });
    QTest::keyClick(w.ardMain, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QCOMPARE(boxes(), QStringList{QStringLiteral("保存|你已经修改了单据的打印格式，要保存吗？")});
    MsgBox::startRecording();

    w.Form_Load();
    w.show();
    const QRect box = w.ardMain->labelViewportRect(QStringLiteral("txtDate"));
    QWidget* vp = w.ardMain->viewport();
    const QPoint corner = box.bottomRight() - QPoint(1, 1);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, corner);
    QMouseEvent move(QEvent::MouseMove, corner + QPoint(40, 10), vp->mapToGlobal(corner + QPoint(40, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, corner + QPoint(40, 10));
    const ReportLabel* date = SaleTicketBuiltInLayout().label("txtDate");
    const QRect resized = w.ardMain->report().label("txtDate")->rect;
    QCOMPARE(resized.topLeft(), date->rect.topLeft());
    QVERIFY(resized.width() > date->rect.width() + 400);
    QVERIFY(w.ardMain->isModified());
    w.ardMain->setModified(false);
    w.close();
}

// A save that cannot write keeps the old file, says so, and the editor stays open.
void tst_ticket::editorFailedSave()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    const QString folder = mDir->filePath(QStringLiteral("ro"));
    QVERIFY(QDir().mkpath(folder));
    SetSaleTicketPath(folder + QStringLiteral("/sale.rpx"));
    const QByteArray before = SaleTicketBuiltInLayout().toXml();
    {
        QFile f(SaleTicketPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The administrator writes into any folder: a file-size limit makes the write fail for him as well.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (geteuid() == 0) {
        rlimit small = old;
        small.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    MsgBox::startRecording([](const MsgBox::Shown&) { return MsgBox::IdYes; });
    frmSalePrintSetup w;
    w.Form_Load();
    w.show();
    w.ardMain->setLabelVisible(QStringLiteral("txtCustPhone"), true);
    const bool saved = w.SaveTicketLayout();
    const bool closed = w.close();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QVERIFY(!saved);
    QVERIFY(!closed);
    QVERIFY(w.isVisible());
    QCOMPARE(fileBytes(SaleTicketPath()), before);
    const QStringList b = boxes();
    QCOMPARE(b.size(), 3);   // the failed save, the question, the failed save again
    QVERIFY(b[0].startsWith(QStringLiteral("失败|保存单据打印格式失败：")));
    QCOMPARE(b[1], QStringLiteral("保存|你已经修改了单据的打印格式，要保存吗？"));
    QCOMPARE(b[2], b[0]);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("sale.rpx")});   // no leftovers
    w.ardMain->setModified(false);
    w.close();
}

// The page set-up needs no printer and is saved with the layout; the editor needs the system right.
void tst_ticket::editorPageSetupAndRights()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    GridPrinter::setPrinterProbe([] { return false; });
    frmSalePrintSetup w;
    w.Form_Load();
    w.show();
    bool asked = false;
    Modal::setHandler([&](QWidget* win) {
        auto* dlg = qobject_cast<QDialog*>(win);
        if (!dlg || win->objectName() != QLatin1String("dlgPageSetup")) return 0;
        asked = true;
        auto* paper = win->findChild<QComboBox*>(QStringLiteral("cmbPaper"));
        paper->setCurrentIndex(paper->findText(QPageSize::name(QPageSize::A5)));
        auto* orientation = win->findChild<QComboBox*>(QStringLiteral("cmbOrientation"));
        orientation->setCurrentIndex(1);
        win->findChild<QDoubleSpinBox*>(QStringLiteral("txtLeft"))->setValue(5);
        return int(QDialog::Accepted);
    });
    QVERIFY(w.acbMain->Click(QStringLiteral("barMenu"), QStringLiteral("tlPageSetup")));
    QVERIFY(asked);
    QVERIFY(w.ardMain->isModified());
    QVERIFY(w.SaveTicketLayout());
    w.close();
    const ReportLayout saved = LoadSaleTicketLayout();
    QCOMPARE(saved.page.pageSize().id(), QPageSize::A5);
    QCOMPARE(saved.page.orientation(), QPageLayout::Landscape);
    QCOMPARE(saved.page.margins(QPageLayout::Millimeter).left(), 5.0);

    // Opened without the system right: refused, nothing shown.
    QVERIFY(ExecuteSQL(Sql("update SysUser set rolestring='01111111' where ID=1")));
    ApplyUserRights(1);
    int opened = 0;
    Modal::setHandler([&](QWidget*) { ++opened; return 0; });
    ShowSalePrintSetup();
    QCOMPARE(opened, 0);
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    QCOMPARE(MsgBox::recorded().front().title, QStringLiteral("错误"));
    ResetCommandState();
    MsgBox::clearRecorded();
    ShowSalePrintSetup();
    QCOMPARE(opened, 1);
    QCOMPARE(boxes(), QStringList());
}

// The ticket from the sale form, the ledgers and the main window, as the hooks of the main window wire it.
void tst_ticket::wiring()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    InstallHooks();

    // "保存并打印" of a new order prints that order.
    frmSale* f = frmSale::instance();
    f->mActionType = 1;
    f->mCurID = 0;
    QVERIFY(f->Form_Load());
    QVERIFY(f->dbgDetail->enterCell(0, 0, QString::number(F.water)));
    QVERIFY(f->dbgDetail->enterCell(0, 4, QStringLiteral("3")));
    f->txtCustAddress->setText(QStringLiteral("幸福路1号"));
    f->btnSavePrint->click();
    const long id = f->mCurID;
    QVERIFY(id > 0);
    QStringList words = printedWords(mPdf);
    QVERIFY2(words.contains(QString::number(id)) && words.contains(QStringLiteral("￥37.50")), qPrintable(words.join(' ')));
    QFile::remove(mPdf);

    // "打印预览" of an order being changed shows the stored lines, not the edited ones.
    const QString shown = mDir->filePath(QStringLiteral("preview.pdf"));
    int previews = 0;
    Modal::setHandler(previewInto(shown, &previews));
    f->mActionType = 2;
    f->mCurID = id;
    QVERIFY(f->Form_Load());
    QVERIFY(f->dbgDetail->enterCell(0, 4, QStringLiteral("5")));
    f->btnPreview->click();
    QCOMPARE(previews, 1);
    words = printedWords(shown);
    QVERIFY2(words.contains(QStringLiteral("￥37.50")) && !words.contains(QStringLiteral("￥62.50")), qPrintable(words.join(' ')));
    f->reject();
    Modal::setHandler(nullptr);

    // The ledgers' PrintSale prints the selected order.
    const qint64 other = addTicketOrder(QStringLiteral("99"), 0, {}, QDate::currentDate());
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    frmSaleAdmin* ledger = frmSaleAdmin::instance();
    ledger->Form_Load();
    bool selected = false;
    for (int r = 0; r < ledger->dbgMain->rowCount() && !selected; ++r)
        if (ledger->dbgMain->text(r, 0) == QString::number(other)) selected = ledger->dbgMain->setBookmark(r);
    QVERIFY(selected);
    QVERIFY(QMetaObject::invokeMethod(ledger, "PrintSale"));
    words = printedWords(mPdf);
    QVERIFY(words.contains(QString::number(other)) && words.contains(QStringLiteral("￥99.00")));
    QCOMPARE(boxes(), QStringList());

    // "打印设置" and the main window's tlSalePrintSetup open the editor, and only with the system right.
    QStringList opened;
    Modal::setHandler([&](QWidget* w) { opened << w->objectName(); return 0; });
    f->btnPrintSetup->click();
    frmMain::instance()->acbMain_ToolClick(QStringLiteral("tlSalePrintSetup"));
    QCOMPARE(opened, QStringList({QStringLiteral("frmSalePrintSetup"), QStringLiteral("frmSalePrintSetup")}));
    QVERIFY(ExecuteSQL(Sql("update SysUser set rolestring='01111111' where ID=1")));
    ApplyUserRights(1);
    opened.clear();
    f->btnPrintSetup->click();
    frmMain::instance()->acbMain_ToolClick(QStringLiteral("tlSalePrintSetup"));
    QCOMPARE(opened, QStringList());
    QCOMPARE(boxes(), QStringList(2, QStringLiteral("错误|您没有执行此项操作的权限！")));
    ResetCommandState();
}

QTEST_MAIN(tst_ticket)
#include "tst_ticket.moc"
