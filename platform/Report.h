#pragma once
// A small banded report: named sections (page header, detail, page footer) holding named labels placed in
// twips (1440 to the inch), each with its text, visibility and font, plus the page set-up. The layout is kept
// in an XML file of our own (".rpx"); a program fills the labels' texts and prints or previews one page.
//
// File format:
//   <Report version="1">
//     <Page width="210" height="297" orientation="portrait" left="10" top="10" right="10" bottom="10"/>  (mm)
//     <Section name="PageHeader" height="3930"/>
//     <Label name="txtSaleID" section="PageHeader" left="7228" top="142" width="1276" height="283"
//            visible="1" caption="单据编号">
//       <Font name="宋体" size="11.5" bold="0" italic="0" underline="0"/>
//     </Label>
//   </Report>
//
// A layout file comes from outside the program: it is read only up to kMaxFileBytes, and every value is checked.
// A label, section or page entry whose values are out of range is left out (the entry already there stays),
// and a label placed beyond the page is brought back onto it.
#include <QFont>
#include <QPageLayout>
#include <QRect>
#include <QString>
#include <QVector>

class QPainter;
class QPrinter;
class QWidget;

struct ReportFont {
    QString name = QStringLiteral("宋体");
    double size = 9;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    // The font to draw with: the named family with the CJK fallbacks.
    QFont toFont() const;
    bool operator==(const ReportFont& o) const;
    bool operator!=(const ReportFont& o) const { return !(*this == o); }
};

struct ReportLabel {
    QString name;
    QString section;   // the section that holds it
    QString caption;   // the text it prints
    QRect rect;        // twips, from the section's top left corner
    bool visible = true;
    ReportFont font;
};

struct ReportSection {
    QString name;
    int height = 0;    // twips
};

// Draws a label's text in its box, left-aligned and centred on the box's height, never beyond its right edge:
// a text too long is drawn smaller, down to kShrinkFloor of the font's pixel size, and what still does not fit
// is cut at the box with an ellipsis; a font taller than the box is shrunk the same way and cut at the box.
void DrawLabelText(QPainter& painter, const QRectF& box, QFont font, const QString& text);

class ReportLayout {
public:
    static constexpr double kTwipsPerInch = 1440.0;
    static constexpr double kTwipsPerMm = kTwipsPerInch / 25.4;
    // What a layout may hold: font sizes in points, paper sides and margins in millimetres.
    static constexpr double kMinFontSize = 1, kMaxFontSize = 512;
    static constexpr double kMinPaper = 10, kMaxPaper = 2000, kMaxMargin = 200;
    static constexpr int kMaxTwips = int(kMaxPaper * kTwipsPerMm);
    static constexpr qint64 kMaxFileBytes = 1 << 20;

    QVector<ReportSection> sections;
    QVector<ReportLabel> labels;
    QPageLayout page;   // paper, orientation, margins

    ReportLayout();

    ReportLabel* label(const QString& name);
    const ReportLabel* label(const QString& name) const;
    ReportSection* section(const QString& name);
    const ReportSection* section(const QString& name) const;

    // Reads a layout file over this layout: a section or label of the file replaces the one of the same
    // name here, names the file lacks keep what they have, names this layout lacks are ignored, and the
    // file's page set-up replaces this one's. A file that is missing, unreadable or not a well-formed layout
    // changes nothing and gives false with the reason, as does a file larger than kMaxFileBytes. Entries of a
    // readable file that are out of range are left out and named in *error, and the result is still true.
    bool load(const QString& path, QString* error = nullptr);
    bool fromXml(const QByteArray& xml, QString* error = nullptr);
    // Writes the layout to path atomically: on failure the old file stays as it was.
    bool save(const QString& path, QString* error = nullptr) const;
    QByteArray toXml() const;

    // Top of a section from the top of the printable area, in twips: sections stand one below the other,
    // except the page footer, which stands at the bottom of the printable area.
    double sectionTop(const QString& name, double printableHeightTwips) const;
    // Whether margins (mm) leave at least a millimetre each way on paper of that size (mm, given upright).
    static bool marginsFit(double width, double height, bool landscape, const QMarginsF& margins);
    // The width of the printable area, in twips.
    double printableWidthTwips() const;
    // The height of the printable area, in twips.
    double printableHeightTwips() const;
    // Keeps the layout on its one page: no section reaches below the printable area, and every label lies in
    // the printable width, in its section's height and in the printable height (a box larger than these is
    // shrunk). True when a section or a label had to change.
    bool keepLabelsOnPage();

    // Draws the visible labels onto a painter whose origin is the printable area's top left corner and
    // whose device has dpi dots to the inch.
    void paint(QPainter& painter, double dpi, double printableHeightTwips) const;
};

namespace ReportRun {

// Tests: when set, Print writes the page to this PDF file in place of the default printer.
void setOutputFileName(const QString& path);
QString outputFileName();

// Prints the report on the default printer without a dialog. False (and nothing printed) when no printer
// is installed or the printer cannot be used; the reason in *error.
bool Print(const ReportLayout& layout, const QString& docName, QString* error = nullptr);
// Shows the report in an application-modal preview window (through the Modal seam), maximised at 100 %,
// and returns when it closes. False, and nothing shown, when no printer is installed.
bool Preview(const ReportLayout& layout, const QString& title, QWidget* parent, QString* error = nullptr);
// Renders the page onto a printer already set up (the page layout of the report is applied first).
bool Render(const ReportLayout& layout, QPrinter* printer, QString* error = nullptr);

}  // namespace ReportRun
